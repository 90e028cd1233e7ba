#pragma once
// The program's two module registries and their registration order: the one place that names the modules
// of every subsystem.

// Hands both registries their module lists, and installs the drawing services the objects reach through
// hooks (hatch fill; the font list built at the end of the start); called once before the modules start.
void InstallModuleLists();
