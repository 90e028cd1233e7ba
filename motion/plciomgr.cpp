/*
 * Maps function names to PLC port texts and talks to the PLC over a serial port that each command
 * opens and closes for itself. Init fills both tables only while the function is in use. SetOutput
 * looks the name up in the output table and resends its command until a trimmed reply equals "OK".
 * ReadInput takes a port text directly, not a name, and polls until the PLC answers.
 */
#include "motion/plciomgr.h"

#include "core/filemgr.h"
#include "core/logmgr.h"
#include "core/paramdecl.h"
#include "marking/commportclass.h"
#include "platform/system/clock.h"

CPlcIOMgr* g_pPlcIOMgr = new CPlcIOMgr;

namespace {

constexpr int kOutputStepMs = 50;
constexpr int kInputStepMs = 300;
constexpr int kAfterCloseMs = 200;

// Strips trailing spaces, tabs, CR and LF, so "OK\r\n" compares equal to "OK"; an all-blank reply
// becomes empty.
std::string TrimLineEnd(std::string text)
{
    const size_t end = text.find_last_not_of(" \t\r\n");
    text.erase(end == std::string::npos ? 0 : end + 1);
    return text;
}

void ClosePort(CCommPortMgr& port)
{
    port.Close();
    // Every close made through here waits 200 ms before returning; ReadInput's early answers close
    // without this wait.
    GetClock().SleepMs(kAfterCloseMs);
}

}  // namespace

void CPlcIOMgr::Init()
{
    if (!m_bUse)
        return;
    CFileMgr fileMgr;
    ReadCtrlContentFile(m_OutTable, fileMgr.GetFullFilePath("\\Parameter\\PlcIOMgr\\PlcIO_Out.txt"));
    ReadCtrlContentFile(m_InTable, fileMgr.GetFullFilePath("\\Parameter\\PlcIOMgr\\PlcIO_In.txt"));
}

// The report names the members without captions and lists the baud rate before the port.
void CPlcIOMgr::DeclareParams(CParamDecls& decls)
{
    decls.Section("PlcIOMgr");
    decls.SetReportStyle(REPORT_NAME_VALUE);
    decls.Add("m_bUse", m_bUse, "是否使用", "是否使用PLC I/O控制功能(重启软件后生效)", 3).Report().ReportAt(0);
    decls.Add("m_bShowLog", m_bShowLog, "显示日志", "是否显示日志信息", 3).Report().ReportAt(1);
    decls.Add("m_ComPort", m_ComPort, "通信串口", "通信用串口号", 3).Report().ReportAt(3);
    decls.Add("m_BaudRate", m_BaudRate, "波特率", "串口通信用波特率", 3).Report().ReportAt(2);
    decls.ReportOnly("", "m_ExcuteTimes", m_ExcuteTimes).ReportAt(4);
}

CPropertyGridProperty* CPlcIOMgr::CreatePropertyGroup()
{
    return CreateDeclaredGroup(*this, "PLC I/O", g_DevicePropertieMap);
}

void CPlcIOMgr::WriteSettingsReport(std::ostream& os)
{
    WriteDeclaredReport(os, "CPlcIOMgr", DeclaredParams(*this));
    // The output table is data of its own file, not a parameter: one line per entry.
    for (const CPlcIOPar& par : m_OutTable)
        os << "[Out CtrlContent] = " << par.m_CtrlContent << "[Out CtrlPort] = " << par.m_Port << "\r\n";
}

void CPlcIOMgr::ReadCtrlContentFile(std::vector<CPlcIOPar>& table, const std::string& path)
{
    GetLog().Log("Fuc---->ReadCtrlContentFile : " + path, 0);
    table.clear();
    std::vector<std::string> lines;
    CFileMgr().ReadFileLines(path, lines);
    for (size_t i = 0; i < lines.size(); i++) {
        // Odd lines are port texts paired with the line before them: "Door" then "Y3" gives
        // {m_Port "Y3", m_CtrlContent "Door"}. The clear above makes a reread replace the table.
        const bool bPortLine = i % 2 == 1;
        if (bPortLine)
            table.push_back({lines[i], lines[i - 1]});
        if (m_bShowLog)
            GetLog().Log((bPortLine ? "[port] = " : "[CtrlContent] = ") + lines[i], 0);
    }
}

std::string CPlcIOMgr::FindPortNum(const std::string& name, const std::vector<CPlcIOPar>& table)
{
    if (!m_bUse)
        return "";
    // The first match wins, so a later entry with the same name is never reached.
    for (const CPlcIOPar& par : table) {
        if (par.m_CtrlContent == name)
            return par.m_Port;
    }
    if (m_bShowLog)
        GetLog().Log("Err---->not find plc port num of : " + name, 1);
    return "";
}

bool CPlcIOMgr::SetOutput(const std::string& name, bool bOn)
{
    const std::string portText = FindPortNum(name, m_OutTable);
    if (portText.empty())
        return false;
    CCommPortMgr port;
    if (!port.Open(m_ComPort, m_BaudRate))
        return false;
    // The budget is set to 200 ms on every call. With sends at 50, 100 and 150 ms, the loop sends
    // at most three times.
    m_ExcuteTimes = 200;
    // For example, bOn with port text "Y3" sends "A000000Y3\r\n".
    const std::string cmd = (bOn ? "A000000" : "B000000") + portText + "\r\n";
    bool bOk = false;
    for (int elapsed = kOutputStepMs; elapsed < m_ExcuteTimes && !bOk; elapsed += kOutputStepMs) {
        port.WriteString(cmd);
        GetClock().SleepMs(kOutputStepMs);
        bOk = TrimLineEnd(port.ReadString()) == "OK";
    }
    ClosePort(port);
    return bOk;
}

bool CPlcIOMgr::ReadInput(const std::string& portText, int timeoutMs)
{
    if (portText.empty())
        return false;
    CCommPortMgr port;
    if (!port.Open(m_ComPort, m_BaudRate))
        return false;
    const std::string query = "C000000" + portText + "\r\n";
    const std::string onAnswer = "C100000" + portText;
    // The loop starts at 0 and steps by 300 ms, so a 1000 ms time-out sends at 0, 300, 600 and 900
    // ms. A time-out of zero or less sends nothing and returns false.
    for (int elapsed = 0; elapsed < timeoutMs; elapsed += kInputStepMs) {
        port.WriteString(query);
        GetClock().SleepMs(kInputStepMs);
        const std::string reply = port.ReadString();
        // The on answer is checked first. A reply that only echoes the query line ends the wait as
        // off, without running out the time-out.
        if (reply.find(onAnswer) != std::string::npos) {
            port.Close();
            return true;
        }
        if (reply.find(query) != std::string::npos) {
            port.Close();
            return false;
        }
    }
    ClosePort(port);
    return false;
}
