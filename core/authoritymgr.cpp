#include "core/authoritymgr.h"

#include "core/propertie.h"
#include "core/tipmsg.h"

CAuthorityMgr* g_pAuthorityMgr = new CAuthorityMgr;

std::string CAuthorityMgr::GetLevelName(int level)
{
    switch (level) {
    case 1: return "操作员";
    case 2: return "管理员";
    case 3: return "厂家";
    default: return "未登录";
    }
}

bool CAuthorityMgr::HasRight(int level, bool bShowMsg)
{
    if (m_CurLevel >= level)
        return true;
    if (bShowMsg)
        CTipMsg().ShowMsg("需要[" + GetLevelName(level) + "]权限!", true);
    return false;
}

void CAuthorityMgr::Logout()
{
    m_CurLevel = 0;
    m_CurUserName.clear();
}

CPropertyGridProperty* CAuthorityMgr::CreatePropertyGroup()
{
    auto* pGroup = new CPropertyGridProperty("程序权限");
    AddParam(pGroup, g_DevicePropertieMap, this, "AuthorityMgr", "m_AutoFactory", m_AutoFactory, "厂家权限",
             "打开软件时自动获得厂家权限,调试用", 3);
    return pGroup;
}
