#include "core/appstart.h"

#include "core/authoritymgr.h"
#include "core/modulemgr.h"
#include "core/workerthreads.h"

#include <utility>

namespace {
StartDoneHook g_StartDoneHook = nullptr;
}

StartDoneHook SetStartDoneHook(StartDoneHook hook) { return std::exchange(g_StartDoneHook, hook); }

void StartModules()
{
    g_pAuthorityMgr->SetCurLevel(3);
    g_ModuleDrawMgr.Startup();
    g_ModuleDeviceMgr.Startup();
    g_ModuleDrawMgr.CollectAllParams();
    g_ModuleDeviceMgr.CollectAllParams();
    if (!g_pAuthorityMgr->IsAutoFactory())
        g_pAuthorityMgr->Logout();
    if (g_StartDoneHook)
        g_StartDoneHook();
}

void StopModules()
{
    g_ModuleDeviceMgr.OnExitAll();
    GetWorkerThreads().JoinAll(kThreadJoinTimeoutMs);
}
