#include "objects/tracestep.h"

namespace {

TraceStepFunc g_TraceStepFunc = nullptr;

} // namespace

void SetTraceStepFunc(TraceStepFunc func)
{
    g_TraceStepFunc = func;
}

void TraceStep()
{
    if (g_TraceStepFunc)
        g_TraceStepFunc();
}
