#pragma once
// Users and rights: the current level and user name; every command, panel action and parameter page asks
// HasRight whether the current level suffices.
#include "core/module.h"

#include <string>

class CAuthorityMgr : public CModule {
public:
    CPropertyGridProperty* CreatePropertyGroup() override;
    int GetModuleId() override { return 27; }

    // Level names: 1 "操作员", 2 "管理员", 3 "厂家", anything else "未登录".
    static std::string GetLevelName(int level);
    // False when the current level is below `level`; with bShowMsg the operator is told the level needed.
    bool HasRight(int level, bool bShowMsg);
    bool IsLogin() const { return m_CurLevel != 0; }
    int GetCurLevel() const { return m_CurLevel; }
    void SetCurLevel(int level) { m_CurLevel = level; }
    void Logout();
    bool IsAutoFactory() const { return m_AutoFactory; }
    std::string GetCurLevelName() const { return GetLevelName(m_CurLevel); }
    std::string GetCurUserName() const { return m_CurUserName; }

    bool m_AutoFactory = false;  // keep factory level after start-up (for commissioning)

protected:
    int m_CurLevel = 1;
    std::string m_CurUserName;
};

extern CAuthorityMgr* g_pAuthorityMgr;
