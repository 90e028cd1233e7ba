#pragma once
// Process-priority module: on request, raises the program's scheduling priority at start.
#include "core/module.h"

class CAppPriorityMgr : public CModule {
public:
    void Init() override;
    void DeclareParams(CParamDecls& decls) override;
    CPropertyGridProperty* CreatePropertyGroup() override;
    int GetModuleId() override { return 10; }
    void WriteSettingsReport(std::ostream& os) override;

    bool m_bGetHighestPriority = false;  // takes effect at the next start
};

extern CAppPriorityMgr* g_pAppPriorityMgr;

// Raises the priority of this process as far as the system allows; false when refused.
bool RaiseProcessPriority();
