#include "core/appstart.h"

#include "core/authoritymgr.h"
#include "core/coreservices.h"
#include "core/modulemgr.h"
#include "core/workerthreads.h"


void StartModules()
{
    g_pAuthorityMgr->SetCurLevel(3);
    g_ModuleDrawMgr.Startup();
    g_ModuleDeviceMgr.Startup();
    g_ModuleDrawMgr.CollectAllParams();
    g_ModuleDeviceMgr.CollectAllParams();
    if (!g_pAuthorityMgr->IsAutoFactory())
        g_pAuthorityMgr->Logout();
    GetCoreServices().OnStartDone();
}

void StopModules()
{
    g_ModuleDeviceMgr.OnExitAll();
    GetWorkerThreads().JoinAll(kThreadJoinTimeoutMs);
}
