/*
 * Holds the installed services in an atomic pointer and hands out a static default object while
 * none is installed; the default alarm logs only when raised, never when cleared.
 */
#include "flows/flowsservices.h"

#include "core/logmgr.h"

#include <atomic>

namespace {

CFlowsServices g_DefaultServices;
std::atomic<CFlowsServices*> g_pServices{nullptr};

}  // namespace

void CFlowsServices::SetTrack1Alarm(bool bOn)
{
    if (bOn)
        GetLog().Log("轨道1 报警", 1);
}

void SetFlowsServices(CFlowsServices* pServices) { g_pServices = pServices; }

CFlowsServices& GetFlowsServices()
{
    CFlowsServices* p = g_pServices.load();
    return p ? *p : g_DefaultServices;
}
