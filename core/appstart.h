#pragma once
// Start and stop of the modules, shared by the desktop program and headless runs.
#include <string>
#include <vector>

// Factory level while the modules register, load their parameters and start (drawing manager first), then
// the complete save lists, then logout unless the rights module keeps factory level, then the core services'
// OnStartDone.
void StartModules();
// The program's exit, once a process: sets the exit flag, stops the device modules, waits for their worker
// threads to see it, then joins the worker threads, each within kThreadJoinTimeoutMs of the clock. A later call
// returns at once (the exit that a window's close ran during a pane's run is the program's one exit).
// NOTE: a worker still running then ends the process (EndWithWorkersLeft).
void StopModules();
// The workers named are still running as the process ends: each is logged ("[Error]工作线程未在退出时限内结束:
// <name>"), the card's laser output goes off and stays off, and the process ends with kWorkerLeftExitCode,
// destroying nothing: the workers may still use any module or global object.
[[noreturn]] void EndWithWorkersLeft(const std::vector<std::string>& names);
constexpr int kThreadJoinTimeoutMs = 2000;
// How long the exit waits for a device that a worker holds (the PCI card's lock) before it goes on without it.
constexpr int kDeviceLockTimeoutMs = 1000;
constexpr int kWorkerLeftExitCode = 3;
