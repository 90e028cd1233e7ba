#pragma once
// The per-point step of a simulated marking trace. Point lists call TraceStep after every point they draw;
// the trace-simulation module installs its step at start-up. Without one the step does nothing.
using TraceStepFunc = void (*)();

// nullptr removes the step. Returns the step installed before.
TraceStepFunc SetTraceStepFunc(TraceStepFunc func);
void TraceStep();
