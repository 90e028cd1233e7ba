/*
 * Keeps one installed trace-step callback and calls it; when none is installed, TraceStep does
 * nothing.
 */
#include "objects/tracestep.h"

#include <utility>

namespace {

TraceStepFunc g_TraceStepFunc = nullptr;

} // namespace

TraceStepFunc SetTraceStepFunc(TraceStepFunc func)
{
    return std::exchange(g_TraceStepFunc, func);
}

void TraceStep()
{
    if (g_TraceStepFunc)
        g_TraceStepFunc();
}
