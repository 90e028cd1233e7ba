#include "core/apppriority.h"

#include "core/logmgr.h"
#include "core/paramdecl.h"

#include <sys/resource.h>

CAppPriorityMgr* g_pAppPriorityMgr = new CAppPriorityMgr;

// The highest nice level stands in for the real-time priority class: it needs the right to raise priority,
// and a refusal is reported as a failed result line.
bool RaiseProcessPriority() { return setpriority(PRIO_PROCESS, 0, -20) == 0; }

void CAppPriorityMgr::Init()
{
    if (!m_bGetHighestPriority)
        return;
    const std::string text = "[result] [进程获取系统最高优先级OK]";
    if (RaiseProcessPriority())
        GetLog().Log(text + "成功", 0);
    else
        GetLog().Log(text + "失败", 1);
}

void CAppPriorityMgr::DeclareParams(CParamDecls& decls)
{
    decls.Section("AppPriority");
    decls.Add("m_bGetHighestPriority", m_bGetHighestPriority, "最高优先级",
              "是否将程序优先级提升致系统最高级别，设置后需要重启软件", 3)
        .Report();
}

CPropertyGridProperty* CAppPriorityMgr::CreatePropertyGroup()
{
    return CreateDeclaredGroup(*this, "程序优先级", g_DevicePropertieMap);
}

void CAppPriorityMgr::WriteSettingsReport(std::ostream& os)
{
    WriteDeclaredReport(os, "CAppPriorityMgr", DeclaredParams(*this));
}
