#include "flows/workcmd.h"

#include "platform/system/clock.h"

namespace {

WorkCmdList g_WorkCmdList;

void SleepIfAny(int ms)
{
    if (ms > 0)
        GetClock().SleepMs(ms);
}

}  // namespace

bool CWorkCmd::Run(bool bStop)
{
    if (bStop && m_bSkipOnStop)
        return true;
    SleepIfAny(m_DelayBefore);
    WriteLog();
    Execute();
    SleepIfAny(m_DelayAfter);
    return true;
}

WorkCmdList& GetWorkCmdList() { return g_WorkCmdList; }

void AddWorkCmd(WorkCmdList& list, CWorkCmd* pCmd) { list.push_back(Sptr<CWorkCmd>(pCmd)); }
