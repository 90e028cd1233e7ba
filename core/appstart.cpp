/*
 * Runs the modules' start in a fixed order, and runs the program's single exit. StopModules lets
 * only its first caller through, then joins the workers. When any worker outlives the timeout,
 * EndWithWorkersLeft ends the process without running destructors.
 */
#include "core/appstart.h"

#include "core/appexit.h"
#include "core/authoritymgr.h"
#include "core/coreservices.h"
#include "core/logmgr.h"
#include "core/modulemgr.h"
#include "core/workerthreads.h"

#include <atomic>
#include <cstdlib>
#include <string>
#include <vector>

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
    static std::atomic<bool> s_bStopped{false};
    // exchange returns the old value, so when two callers race only the first one goes on.
    if (s_bStopped.exchange(true))
        return;
    g_ModuleDeviceMgr.OnExitAll();
    const std::vector<std::string> left = GetWorkerThreads().JoinAll(kThreadJoinTimeoutMs);
    if (!left.empty())
        EndWithWorkersLeft(left);
}

void EndWithWorkersLeft(const std::vector<std::string>& names)
{
    {
        // The scope lets this thread still log and reach the card while the exit flag silences
        // every other thread.
        CAppExitScope exitWork;
        for (const std::string& name : names)
            GetLog().Log("工作线程未在退出时限内结束: " + name, 1);
        GetCoreServices().HoldLaserOffToProcessEnd();
    }
    // Returning would destroy the modules and globals under the running worker.
    std::_Exit(kWorkerLeftExitCode);
}
