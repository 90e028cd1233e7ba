/*
 * Drives the Keyence vision controller through the shared socket manager. Each command connects to
 * m_IPAddrStr on kPort, sends the text with its zero byte, waits kAnswerMs, optionally reads up to
 * kReplyMax bytes, and closes. Catch triggers with "T1", parses the reply with ParseCatchReply and
 * treats a zero point as nothing found. The light and screen commands follow the same pattern. The
 * only special setting is m_IPAddrStr, declared under section "DaHenCCD".
 */
#include "motion/camerakeyence.h"

#include "core/logmgr.h"
#include "core/paramdecl.h"
#include "marking/socketmgr.h"
#include "platform/system/clock.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>

// Created during static initialisation and never deleted here.
CCameraKeyence* g_pCameraKeyence = new CCameraKeyence;

namespace {

// The command with its terminating zero byte.
int SendWithZero(const std::string& cmd) { return g_pSocketMgr->Send(cmd.c_str(), static_cast<int>(cmd.size()) + 1); }

// A leading decimal number of the field ("12.5mm" gives 12.5); false when the field starts with none.
bool LeadingNumber(const std::string& field, double& value)
{
    // Example " -12.5mm": spaces skipped (i 1), sign passed (j 2), digits and dots up to 'm' (j
    // 7), so strtod reads "-12.5".
    size_t i = 0;
    while (i < field.size() && field[i] == ' ')
        i++;
    size_t j = i;
    if (j < field.size() && (field[j] == '+' || field[j] == '-'))
        j++;
    const size_t digits = j;
    while (j < field.size() && (std::isdigit(static_cast<unsigned char>(field[j])) || field[j] == '.'))
        j++;
    // Only spaces and a sign, or text starting with a letter, is not a number.
    if (j == digits)
        return false;
    value = std::strtod(field.substr(i, j - i).c_str(), nullptr);
    // Overflow to infinity is refused.
    return std::isfinite(value);
}

}  // namespace

void CCameraKeyence::DeclareSpecialParams(CParamDecls& decls)
{
    decls.Section("DaHenCCD");
    decls.Add("m_IPAddrStr", m_IPAddrStr, "CCD 主机IP 地址", "CCD 主机的IP 地址，用来和电脑通信", 3).Report();
}

CPropertyGridProperty* CCameraKeyence::CreatePropertyGroup() { return CreateCameraGroup(); }

void CCameraKeyence::WriteSettingsReport(std::ostream& os)
{
    // The base common section first, then this camera's own.
    CCamera::WriteSettingsReport(os);
    WriteDeclaredReport(os, "CCameraKeyence", SpecialParams());
}

// Example: m_Coord (100,50) with an 8 x 6 field gives (104,47).
Dbxy CCameraKeyence::GetCoord() { return {m_Coord.x + m_Size.w / 2, m_Coord.y - m_Size.h / 2}; }

std::string CCameraKeyence::Exchange(const std::string& cmd)
{
    // An empty command still waits and reads whatever the controller sends.
    if (!cmd.empty())
        SendWithZero(cmd);
    GetClock().SleepMs(kAnswerMs);
    char buf[kReplyMax];
    const int n = g_pSocketMgr->Receive(buf, kReplyMax);
    // A failed or empty receive gives an empty string, which ParseCatchReply refuses for want of a
    // comma.
    return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
}

bool CCameraKeyence::Catch(Dbxy& pt)
{
    // An unreachable controller is not found, without a log line.
    if (!g_pSocketMgr->Connect(m_IPAddrStr, kPort))
        return false;
    const std::string reply = Exchange("T1\r");
    GetLog().Log("CCameraKeyence::Catch reply = " + reply, 0);
    // Closed before parsing, so each trigger uses its own connection.
    g_pSocketMgr->Close();
    Dbxy found;
    if (!ParseCatchReply(reply, found) || IsZeroPt(found.x, found.y))
        return false;
    pt = found;
    return true;
}

bool CCameraKeyence::ParseCatchReply(const std::string& reply, Dbxy& pt)
{
    // A comma also guarantees the reply is not empty, so reply[0] below is valid.
    const size_t comma = reply.find(',');
    if (comma == std::string::npos)
        return false;
    const bool bMarked = reply[0] == 'T' || (reply.size() > 1 && reply[1] == '1');
    if (!bMarked)
        return false;
    double values[2];
    size_t start = comma + 1;
    // Example "T1,12.5,3.0,0.98": fields "12.5" and "3.0" give (12.5,3.0); further fields are
    // ignored.
    for (double& value : values) {
        // Past the end means the reply stopped before the y field; a start exactly at the end
        // yields an empty field, which LeadingNumber refuses.
        if (start > reply.size())
            return false;
        // The last field runs to the end of the reply when no further comma follows.
        const size_t end = std::min(reply.find(',', start), reply.size());
        if (!LeadingNumber(reply.substr(start, end - start), value))
            return false;
        start = end + 1;
    }
    pt = {values[0], values[1]};
    return true;
}

bool CCameraKeyence::SendCmd(const std::string& cmd)
{
    if (!g_pSocketMgr->Connect(m_IPAddrStr, kPort))
        return false;
    // The send result is not checked: true means only that the connection opened.
    SendWithZero(cmd);
    GetClock().SleepMs(kAnswerMs);
    g_pSocketMgr->Close();
    return true;
}

bool CCameraKeyence::LightOn() { return SendCmd("CLV,2,100\r"); }

bool CCameraKeyence::LightOff() { return SendCmd("CLV,2,0\r"); }

bool CCameraKeyence::ChangeCCDScreen(int id)
{
    if (!g_pSocketMgr->Connect(m_IPAddrStr, kPort))
        return false;
    std::string cmd;
    // Other ids leave cmd empty; Exchange then only waits and reads, and the result is still true.
    if (id == 1 || id == 2) {
        GetLog().Log("ChangeCCDScreen id = " + std::to_string(id), 0);
        cmd = id == 1 ? "VW,0,1\r" : "VW,0,2\r";
    }
    const std::string reply = Exchange(cmd);
    GetLog().Log("ChangeCCDScreen reply = " + reply, 0);
    g_pSocketMgr->Close();
    return true;
}
