/*
 * Drives each registry's modules through one sequence. RegisterModules fills m_Modules,
 * LoadAllParams builds and drops every module's property group so its parameters are read, and
 * InitAllModules starts the modules; the pane pages rebuild groups on demand. Every loop follows
 * registration order. The device registry puts the log module first and publishes it in g_pLogMgr.
 * DeleteAllModules clears g_pLogMgr before deleting, so GetLog then falls back to its inert
 * instance.
 */
#include "core/modulemgr.h"

#include "core/appexit.h"
#include "core/coreservices.h"
#include "core/logmgr.h"
#include "platform/system/clock.h"
#include "core/propertie.h"
#include "core/propertygrid.h"

// Defined together, device manager first: at process end the drawing manager is destroyed first.
CModuleDeviceMgr g_ModuleDeviceMgr;
CModuleDrawMgr g_ModuleDrawMgr;

CModuleMgr::~CModuleMgr() { DeleteAllModules(); }

void CModuleMgr::RegisterModules()
{
    // Each list entry is called once, and the registry takes the module it returns.
    for (const std::function<CModule*()>& module : m_ModuleList)
        AddModule(module());
}

void CModuleDeviceMgr::RegisterModules()
{
    g_pLogMgr = new CLogMgr;
    AddModule(g_pLogMgr);
    CModuleMgr::RegisterModules();
}

void CModuleMgr::Startup()
{
    RegisterModules();
    // Parameters load before Init, so each module starts with its saved values.
    LoadAllParams();
    InitAllModules();
    ShowPropertyPage(0);
}

void CModuleMgr::LoadAllParams()
{
    // Deleting a null group does nothing, so modules without parameters need no check.
    for (CModule* pModule : m_Modules)
        delete pModule->CreatePropertyGroup();
}

void CModuleMgr::CollectAllParams()
{
    g_DevicePropertieMap.SetCollectMode(true);
    g_DrawPropertieMap.SetCollectMode(true);
    LoadAllParams();
    g_DevicePropertieMap.SetCollectMode(false);
    g_DrawPropertieMap.SetCollectMode(false);
}

void CModuleMgr::InitAllModules()
{
    for (CModule* pModule : m_Modules)
        pModule->Init();
}

void CModuleMgr::AddPropertyGroups(const std::set<int>& ids, CPropertyPageSink* pPane)
{
    for (CModule* pModule : m_Modules) {
        // Matching is by id. Because the loop runs over the modules, groups come in registration
        // order whatever order the set holds.
        if (!ids.count(pModule->GetModuleId()))
            continue;
        CPropertyGridProperty* pGroup = pModule->CreatePropertyGroup();
        if (!pGroup)
            continue;
        if (pPane)
            pPane->AddPropertyGroup(pGroup);
        else
            delete pGroup;
    }
}

bool CModuleMgr::LoadModuleBlock(TaggedValueBlock& block)
{
    // Tag 3 holds the module id; a missing tag or an unknown id gives false without touching the
    // block.
    int idx = block.FindTag(3);
    if (idx < 0)
        return false;
    CModule* pModule = FindModule(block.GetInt(idx));
    if (pModule == nullptr)
        return false;
    pModule->LoadFromDocument(block);
    return true;
}

CModule* CModuleMgr::FindModule(int id) const
{
    for (CModule* pModule : m_Modules)
        if (pModule->GetModuleId() == id)
            return pModule;
    return nullptr;
}

void CModuleMgr::WriteSettingsReport(std::ostream* pStream)
{
    if (!pStream)
        return;
    for (CModule* pModule : m_Modules)
        pModule->WriteSettingsReport(*pStream);
}

void CModuleMgr::DrawAll(CDrawContext* pDC)
{
    for (CModule* pModule : m_Modules)
        pModule->DrawOverlay(pDC);
}

void CModuleMgr::OnWorkStartAll()
{
    for (CModule* pModule : m_Modules)
        pModule->OnWorkStart();
}

void CModuleMgr::OnWorkEndAll()
{
    for (CModule* pModule : m_Modules)
        pModule->OnWorkEnd();
}

void CModuleMgr::OnExitAll()
{
    // The flag first: it stops the running work, and no worker sends anything after the modules' exit frames;
    // the exit itself still logs them and shows its messages. The modules make the machine safe (the laser
    // off first of all) once the work has ended, or its time is up.
    g_bAppExit = true;
    {
        CAppExitScope exitWork;
        // A timeout is only logged: OnExit still runs for every module.
        if (!GetCoreServices().WaitWorkEnd(kWorkEndTimeoutMs))
            GetLog().Log("Exit: the running work has not ended in time", 1);
        for (CModule* pModule : m_Modules)
            pModule->OnExit();
    }
    // The sleep comes after the exit scope has closed, giving worker threads time to see
    // g_bAppExit.
    GetClock().SleepMs(2000);
}

void CModuleMgr::DeleteAllModules()
{
    for (CModule*& pModule : m_Modules) {
        if (pModule == g_pLogMgr)
            g_pLogMgr = nullptr;
        delete pModule;
        // Entries stay in the vector as nulls, so a second call deletes only nulls.
        pModule = nullptr;
    }
}

void CModuleMgr::ShowPageOf(const std::vector<CPropertyPageDef>& pages, int page)
{
    // Out-of-range pages add no groups, and device page 0 has an empty id set. Example: device
    // page 7 shows ids 2, 10, 27, 11, 4 and 45, the log module among them.
    if (page < 0 || page >= static_cast<int>(pages.size()))
        return;
    AddPropertyGroups(pages[page].m_ModuleIds, m_pPane);
}

const std::vector<CPropertyPageDef>& CModuleDeviceMgr::GetPages()
{
    static const std::vector<CPropertyPageDef> pages = {
        {"无", {}},
        {"PCI 控制卡", {5}},
        {"PCI1245运动 控制卡", {47}},
        {"电机马达", {8}},
        {"XY 平台", {6}},
        {"硬件属性", {17, 9, 23, 31, 44, 46, 34}},
        {"加工管理", {29}},
        {"其他属性", {2, 10, 27, 11, 4, 45}},
        {"特殊设备属性", {48}},
        {"常用流程控制", {43}},
    };
    return pages;
}

void CModuleDeviceMgr::ShowPropertyPage(int page) { ShowPageOf(GetPages(), page); }

const std::vector<CPropertyPageDef>& CModuleDrawMgr::GetPages()
{
    static const std::vector<CPropertyPageDef> pages = {
        {"图形属性", {3}},
        {"显示属性", {1, 14, 15, 20, 22}},
    };
    return pages;
}

void CModuleDrawMgr::ShowPropertyPage(int page) { ShowPageOf(GetPages(), page); }
