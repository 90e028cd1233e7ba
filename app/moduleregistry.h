#pragma once
// The program's two module registries and their registration order: the one place that names the modules
// of every subsystem.

// Hands both registries their module lists; called once before the modules start (after
// InstallProgramServices).
void InstallModuleLists();
