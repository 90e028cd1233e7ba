#pragma once
// Wires the work flows into the layers below them: the cut speed of every marking job, the common flows'
// part of the mark areas' services, the laser's auto focus, and the motion modules' jogs and command lines,
// which run as work runs of the command runner. Called once before the modules start.
void InstallFlowsWiring();
