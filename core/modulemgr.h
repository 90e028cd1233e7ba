#pragma once
// Module registries. Each holds its modules in registration order (which is the order of Init, OnExit,
// overlays and reports) and owns them once registered.
#include "core/module.h"

#include <functional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

class CDrawContext;
class CPropertyPageSink;

// One parameter page of a property pane: its caption in the page selector and the module ids it shows.
struct CPropertyPageDef {
    std::string m_Caption;
    std::set<int> m_ModuleIds;
};

// The modules a registry registers, in registration order: each entry gives one module (made by its own
// library). The program's composition root hands each registry its list before the start.
using ModuleList = std::vector<std::function<CModule*()>>;

class CModuleMgr {
public:
    CModuleMgr() = default;
    CModuleMgr(const CModuleMgr&) = delete;
    CModuleMgr& operator=(const CModuleMgr&) = delete;
    virtual ~CModuleMgr();

    virtual void ShowPropertyPage(int page) { (void)page; }
    // Registers the modules of the list set with SetModuleList, in its order.
    virtual void RegisterModules();
    void SetModuleList(ModuleList list) { m_ModuleList = std::move(list); }
    const ModuleList& GetModuleList() const { return m_ModuleList; }

    void Startup();
    void LoadAllParams();
    void CollectAllParams();
    void InitAllModules();
    // Groups of the modules whose id is in the set, in registration order, handed to the pane (or built
    // and dropped when there is no pane, which still loads their parameters).
    void AddPropertyGroups(const std::set<int>& ids, CPropertyPageSink* pPane);
    // Hands the block to the first module whose id it carries (tag 3); false when none has it.
    bool LoadModuleBlock(TaggedValueBlock& block);
    // The first module of this id, or null.
    CModule* FindModule(int id) const;
    void WriteSettingsReport(std::ostream* pStream);
    void DrawAll(CDrawContext* pDC);
    void OnWorkStartAll();
    void OnWorkEndAll();
    // Sets g_bAppExit, which stops the running work, waits (at most kWorkEndTimeoutMs of the clock) for the work
    // to end (CCoreServices::WaitWorkEnd), calls OnExit of every module as the exit's own work (its lines are
    // logged, its messages shown; core/appexit.h), then waits 2000 ms for worker threads to see the flag.
    void OnExitAll();
    static constexpr int kWorkEndTimeoutMs = 5000;
    void DeleteAllModules();

    void AddModule(CModule* pModule) { m_Modules.push_back(pModule); }
    const std::vector<CModule*>& GetModules() const { return m_Modules; }
    // The pane that shows this registry's pages (null: none, e.g. headless).
    void SetPropertyPane(CPropertyPageSink* pPane) { m_pPane = pPane; }

protected:
    // Shows the page of `pages`; any other number gives an empty page.
    void ShowPageOf(const std::vector<CPropertyPageDef>& pages, int page);

    std::vector<CModule*> m_Modules;
    CPropertyPageSink* m_pPane = nullptr;

private:
    ModuleList m_ModuleList;
};

class CModuleDeviceMgr : public CModuleMgr {
public:
    void ShowPropertyPage(int page) override;
    // Creates the log module first (no module logs before it exists), then registers the list.
    void RegisterModules() override;
    static const std::vector<CPropertyPageDef>& GetPages();
};

class CModuleDrawMgr : public CModuleMgr {
public:
    void ShowPropertyPage(int page) override;
    static const std::vector<CPropertyPageDef>& GetPages();
};

extern CModuleDeviceMgr g_ModuleDeviceMgr;
extern CModuleDrawMgr g_ModuleDrawMgr;
