/*
 * Runs one command as its delay before, log line, work and delay after; gives a fallback step name
 * from the object's dynamic type; and keeps the one global list that commands are appended to as
 * shared pointers.
 */
#include "flows/workcmd.h"

#include "platform/system/clock.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <typeinfo>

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

std::string CWorkCmd::GetStepName() const
{
    const char* pMangled = typeid(*this).name();
    int status = -1;
    std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(pMangled, nullptr, nullptr, &status),
                                                      std::free);
    // When demangling fails (status not 0), the raw mangled name is used; the unique_ptr frees the
    // demangled buffer with free either way.
    const std::string name = status == 0 ? demangled.get() : pMangled;
    const size_t colons = name.rfind("::");
    // Only the part after the last "::" is kept, e.g. "ns::CWorkCmdMsg" gives "CWorkCmdMsg".
    return colons == std::string::npos ? name : name.substr(colons + 2);
}

WorkCmdList& GetWorkCmdList() { return g_WorkCmdList; }

void AddWorkCmd(WorkCmdList& list, CWorkCmd* pCmd) { list.push_back(Sptr<CWorkCmd>(pCmd)); }
