/*
 * Named-port I/O commands: each Execute looks its port name up in the global port table and then
 * reads or writes that bit on the global CH365 card. A missing port table, an unknown name or a
 * missing card throws before any bit is touched.
 */
#include "flows/workcmdport.h"

#include "core/exceptionmsg.h"
#include "core/logmgr.h"
#include "marking/laser.h"
#include "motion/pcich365mgr.h"
#include "motion/pciportmgr.h"
#include "platform/system/clock.h"

const char* const kLaserPortName = "激光";

namespace {

// The input check polls at this step. Its time-out is counted in these steps, not measured.
constexpr int kCheckStepMs = 50;

// The port of that name; none (port -1): the text thrown.
CPciPort FindPort(const std::string& name, const std::string& failure)
{
    CPciPort port = g_pPciPortMgr ? g_pPciPortMgr->GetPort(name) : CPciPort{};
    // An index below 0 marks a name the table does not know. The caller's failure text is appended
    // to that name.
    if (port.m_Port < 0)
        throw CExceptionMsg(name + failure);
    return port;
}

CPciCh365Mgr& Card()
{
    if (!g_pPciCh365Mgr)
        throw CExceptionMsg("PCI 卡未初始化");
    return *g_pPciCh365Mgr;
}

}  // namespace

bool CWorkCmdPciPortCheck::ReadPort()
{
    return Card().ReadPortBit(FindPort(m_PortName, "端口检查ERR"), true);
}

bool CWorkCmdPciPortCheck::Execute()
{
    bool bOn = ReadPort();
    // Example with a time-out of 120: readings are taken at the start, after 50 ms and after 100
    // ms. The third sleep brings elapsed to 150 >= 120 and leaves without reading, so the 100 ms
    // reading decides the result.
    for (int elapsed = kCheckStepMs; bOn != m_bExpectOn && m_TimeOut > 0; elapsed += kCheckStepMs) {
        if (IsWorkStopRequested())
            throw CWorkStop();
        GetClock().SleepMs(kCheckStepMs);
        if (elapsed >= m_TimeOut)
            break;
        bOn = ReadPort();
    }
    if (bOn != m_bExpectOn)
        throw CExceptionMsg(m_PortName + "端口检查ERR");
    return true;
}

void CWorkCmdPciPortCheck::WriteLog() { GetLog().Log("[WorkCmd][检查端口][" + m_PortName + "]"); }

std::string CWorkCmdPciPortCheck::GetStepName() const { return "检查端口" + m_PortName; }

bool CWorkCmdPciPortSwitch::Execute()
{
    if (GetLog().IsDebug()) {
        GetClock().SleepMs(GetLog().GetDebugCmdDelay());
        return true;
    }
    CPciPort port = FindPort(m_PortName, "端口不存在");
    Card().WritePortBit(port, m_bOpen);
    // Any port but the laser output is done once its bit is written.
    if (m_PortName != kLaserPortName)
        return true;
    // The laser bookkeeping follows the written bit even when no laser object exists.
    NoteWorkLaser(m_bOpen);
    if (g_pLaser) {
        if (m_bOpen)
            g_pLaser->OnLaserOpen();
        else
            g_pLaser->OnLaserClose();
    }
    return true;
}

void CWorkCmdPciPortSwitch::WriteLog() { GetLog().Log("[WorkCmd][" + GetStepName() + "]"); }

std::string CWorkCmdPciPortSwitch::GetStepName() const { return (m_bOpen ? "开" : "关") + m_PortName; }
