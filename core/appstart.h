#pragma once
// Start and stop of the modules, shared by the desktop program and headless runs.

// Factory level while the modules register, load their parameters and start (drawing manager first), then
// the complete save lists, then logout unless the rights module keeps factory level, then the core services'
// OnStartDone.
void StartModules();
// Sets the exit flag, stops the device modules, waits for their worker threads to see it, then joins the
// worker threads (a thread still running kThreadJoinTimeoutMs later is detached and reported).
void StopModules();
constexpr int kThreadJoinTimeoutMs = 2000;
