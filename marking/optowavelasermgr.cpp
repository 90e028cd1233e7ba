/*
 * Drives a laser over a serial port. Init opens the port at 9600 baud. Every command is written
 * with CRLF and followed by a pause, and a query reads one reply after that pause. The current and
 * frequency are declared as parameters and also stored in the document after the module-id record.
 * InitLaser sends the start commands, reads the status from the reported currents, and then sends
 * the parameters. GetPowerFromTable picks a value from a text table by the row nearest the
 * current.
 */
#include "marking/optowavelasermgr.h"

#include "core/filemgr.h"
#include "core/logmgr.h"
#include "core/paramdecl.h"
#include "core/tipmsg.h"
#include "marking/laserdevicemgr.h"
#include "platform/system/clock.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

COptoWaveLaserMgr* g_pOptoWaveLaserMgr = new COptoWaveLaserMgr;

namespace {

constexpr int kBaud = 9600;
// GetStatus reports running only when the set and actual currents differ by less than this.
constexpr double kRunningBand = 2.0;  // A

struct CStatusInfo {
    const char* m_Text;
    COLORREF m_Color;
};

// The table is indexed directly by the status number, and IsStatus guards that index. COLORREF is
// 0x00BBGGRR, so these colours are red, yellow and green.
constexpr CStatusInfo kStatusInfo[] = {
    {"串口未连接", 0x0000FF}, {"未连接", 0x0000FF}, {"未初始化", 0x00FFFF},
    {"待机中", 0x00FFFF},     {"启动中", 0x00FFFF}, {"运行中", 0x00FF00},
};

bool IsStatus(int status) { return status >= 0 && status < static_cast<int>(std::size(kStatusInfo)); }

}  // namespace

// SendCmd and GetStatus check IsOpen. If the port did not open, commands do nothing and the status
// is OPTOWAVE_NO_PORT.
void COptoWaveLaserMgr::Init() { m_Port.Open(m_Com, kBaud); }

void COptoWaveLaserMgr::DeclareParams(CParamDecls& decls)
{
    decls.Section("OptoWaveLaserMgr");
    decls.Add("m_Com", m_Com, "通信串口", "激光器和PC 通信使用的串口编号", 3).Report("串口号");
    decls.Add("m_PowerCurr", m_PowerCurr, "电流", "激光电流值(单位:A)", 3);
    decls.Add("m_Fre", m_Fre, "频率", "激光频率(单位:kHz)", 3).Range(CLaserDeviceMgr::kFreRange);
    decls.Add("m_SendDelay", m_SendDelay, "指令延时", "发送给激光器的指令延时(单位:ms)", 3);
    decls.Add("m_CurrUpTime", m_CurrUpTime, "电流上升时间", "激光器初始化时电流上升等待时间(秒)", 3);
}

CPropertyGridProperty* COptoWaveLaserMgr::CreatePropertyGroup()
{
    return CreateDeclaredGroup(*this, "OptoWave 激光器", g_DevicePropertieMap);
}

void COptoWaveLaserMgr::WriteSettingsReport(std::ostream& os)
{
    WriteDeclaredReport(os, "COptoWaveLaserMgr", DeclaredParams(*this));
}

void COptoWaveLaserMgr::SaveToDocument(std::vector<TaggedValue>& values)
{
    // LoadFromDocument reads these two values by position, right after the module-id record. Their
    // order here must therefore stay current first, then frequency.
    values.emplace_back(0, m_PowerCurr);
    values.emplace_back(0, m_Fre);
}

// The current and the frequency follow the module-id record; a block without them keeps the values.
void COptoWaveLaserMgr::LoadFromDocument(TaggedValueBlock& block)
{
    const int idIdx = block.FindTag(TAG_MODULE_ID);
    // Both values must lie at or before the block's end index.
    if (idIdx < 0 || idIdx + 2 > block.GetEndIdx())
        return;
    const TaggedValue& power = block.GetValue(idIdx + 1);
    const TaggedValue& fre = block.GetValue(idIdx + 2);
    if (power.m_Kind != TaggedValue::KIND_DOUBLE || fre.m_Kind != TaggedValue::KIND_INT ||
        !CLaserDeviceMgr::kFreRange.Contains(fre.m_Int)) {
        GetLog().Log("COptoWaveLaserMgr: 文件中的电流和频率记录无效", 1);
        return;
    }
    m_PowerCurr = power.m_Double;
    m_Fre = fre.m_Int;
}

void COptoWaveLaserMgr::SendCmd(const std::string& cmd)
{
    if (!m_Port.IsOpen())
        return;
    // Queries also wait the full m_SendDelay before reading.
    m_Port.WriteString(cmd + "\r\n");
    GetClock().SleepMs(m_SendDelay);
}

std::string COptoWaveLaserMgr::Query(const std::string& cmd)
{
    SendCmd(cmd);
    return m_Port.ReadString();
}

void COptoWaveLaserMgr::LaserOn()
{
    // Each command is followed by the send delay, so this sequence takes at least 5 × m_SendDelay
    // ms.
    for (const char* cmd : {"MCH", "QSW=1", "SHT=1", "EXT=1", "EXT=0"})
        SendCmd(cmd);
}

void COptoWaveLaserMgr::LaserOff()
{
    GetLog().Log("532 激光器关闭", 0);
    for (const char* cmd : {"MCH", "QSW=0", "SHT=0", "DIO=0"})
        SendCmd(cmd);
}

void COptoWaveLaserMgr::SetPar()
{
    // kHz are sent as Hz, so 10 gives "PRF=10000". The int64 cast keeps the multiplication from
    // overflowing.
    SendCmd("PRF=" + std::to_string(static_cast<int64_t>(m_Fre) * 1000));
    // Tenths of an ampere, truncated; a current that no integer holds is not sent.
    const double tenths = std::trunc(m_PowerCurr * 10.0);
    // This single test rejects NaN, infinity and any value beyond int. For example, 12.37 A is
    // sent as "IDI=123".
    if (!(std::fabs(tenths) < 2147483648.0)) {
        GetLog().Log("532 激光器电流值无效", 1);
        return;
    }
    SendCmd("IDI=" + std::to_string(static_cast<int>(tenths)));
}

void COptoWaveLaserMgr::DiodeOn(bool bOn) { SendCmd(bOn ? "DIO=1" : "DIO=0"); }

int COptoWaveLaserMgr::GetStatus()
{
    if (!m_Port.IsOpen())
        return OPTOWAVE_NO_PORT;
    // The currents in the replies are in tenths of an ampere. A reply starting with "LOC" is
    // reported as local before any number is read.
    const std::string reply = Query("?IDI");
    if (reply.empty())
        return OPTOWAVE_NO_ANSWER;
    if (reply.compare(0, 3, "LOC") == 0)
        return OPTOWAVE_LOCAL;
    const float actual = static_cast<float>(TextToDouble(reply) / 10.0);
    if (std::fabs(actual) <= 0.00001f)
        return OPTOWAVE_STANDBY;
    const double set = TextToDouble(Query("?IDS")) / 10.0;
    // For example, an actual current of 12.0 A and a set current of 13.5 A differ by 1.5, so the
    // status is running. A set current of 15 A gives starting.
    return std::fabs(set - actual) < kRunningBand ? OPTOWAVE_RUNNING : OPTOWAVE_STARTING;
}

// An unknown status gives empty text and colour 0.
std::string COptoWaveLaserMgr::GetStatusText(int status) { return IsStatus(status) ? kStatusInfo[status].m_Text : ""; }

COLORREF COptoWaveLaserMgr::GetStatusColor(int status) { return IsStatus(status) ? kStatusInfo[status].m_Color : 0; }

bool COptoWaveLaserMgr::InitLaser()
{
    GetLog().Log("532 激光器初始化Start", 0);
    // LaserOn is sent before the status is read. For a local or standby laser, the diode is then
    // switched on and the call waits m_CurrUpTime seconds, so 5 means 5000 ms. Any other status
    // only resends the parameters.
    LaserOn();
    switch (GetStatus()) {
    case OPTOWAVE_NO_PORT:
        CTipMsg().ShowMsg("激光器串口打开失败!");
        return false;
    case OPTOWAVE_NO_ANSWER:
        CTipMsg().ShowMsg("激光器连接失败!");
        return false;
    case OPTOWAVE_LOCAL:
    case OPTOWAVE_STANDBY:
        SetPar();
        DiodeOn(true);
        GetClock().SleepMs(static_cast<int64_t>(m_CurrUpTime) * 1000);
        return true;
    default:
        SetPar();
        return true;
    }
}

double COptoWaveLaserMgr::GetPowerFromTable()
{
    CFileMgr fileMgr;
    std::vector<std::vector<double>> rows;
    fileMgr.ReadDoubleTable(fileMgr.GetFullFilePath("\\Parameter\\OptoWaveLaserMgr\\OptoWavePower.txt"), rows);
    double result = 1.0;
    double bestDiff = 0.0;
    // bFound makes the first row of three numbers the starting match. With no such row, the result
    // is 1.0.
    bool bFound = false;
    for (const std::vector<double>& row : rows) {
        if (row.size() != 3)
            continue;
        const double diff = m_PowerCurr - row[0];
        // The search starts at the first row of three numbers; ties keep the earlier row.
        if (!bFound || std::fabs(bestDiff) > std::fabs(diff)) {
            bestDiff = diff;
            result = row[2];
            bFound = true;
        }
    }
    return result;
}
