/*
 * Drives an external laser source of one of two kinds chosen by m_LaserKind. Kind 0
 * (Spectra-Physics) takes text commands over a serial port opened afresh for each exchange. Kind 1
 * (Innolase) takes binary frames over the port Init keeps open. Work start pushes current and
 * frequency to the source, exit can switch it off, a status thread reads the Innolase values back,
 * and a sleep timer zeroes its current after an idle time. m_SpectraMutex serialises text
 * exchanges and m_InnolaseMutex binary frames, so worker threads and work start never interleave
 * bytes on a port.
 */
#include "marking/laserdevicemgr.h"

#include "core/appexit.h"
#include "core/exceptionmsg.h"
#include "core/geometry.h"
#include "core/logmgr.h"
#include "core/numbertext.h"
#include "core/paramdecl.h"
#include "core/tipmsg.h"
#include "core/workerthreads.h"
#include "platform/system/clock.h"

#include <cmath>
#include <cstdio>
#include <limits>

CLaserDeviceMgr* g_pLaserDeviceMgr = new CLaserDeviceMgr;

namespace {

constexpr int kSpectraBaud = 9600;
constexpr int64_t kSpectraCmdDelayMs = 200;
// How long the emission off waits for an exchange of the module that holds the source's port (a work start
// sends four commands), and how often it looks.
constexpr int64_t kPortBusyWaitMs = 3000;
constexpr int64_t kPortBusyLookMs = 20;
constexpr int64_t kInnolaseReplyMs = 100;
constexpr int64_t kStatusPollMs = 200;
constexpr int64_t kSleepTimerPollMs = 600;
const char* const kPortFailText = "激光器串口通信失败";
const char* const kEmissionFailText = "激光器emission 打开失败";

uint8_t InnolaseRegister(int type)
{
    switch (type) {
    case 1: return 0x81;
    case 2: return 0x70;
    case 3: return 0xA4;
    case 4: return 0xC1;
    default: return 0x00;
    }
}

// Example: "1\r\n" becomes "1", and text of only whitespace becomes empty.
std::string TrimLineEnd(std::string text)
{
    size_t end = text.find_last_not_of(" \t\r\n");
    text.erase(end == std::string::npos ? 0 : end + 1);
    return text;
}

// During exit, failures are reported by return value only, so shutdown code is never interrupted
// by a throw.
void ThrowUnlessExiting(bool bThrow, const std::string& text)
{
    if (bThrow && !g_bAppExit)
        throw CExceptionMsg(text);
}

}  // namespace

// Scale from engineering value to the 16-bit word. Example: type 1 at 12.5 gives word 125, and a
// reply word of 300 for type 2 reads back as 3.0.
double GetInnolaseScale(int type)
{
    switch (type) {
    case 1: return 10.0;
    case 2: return 100.0;
    default: return 1.0;
    }
}

// The frame is built as header bytes, data, a one-byte sum of every earlier byte modulo 256, then
// CR. Type 4 carries a single fixed data byte in place of the value.
bool BuildInnolaseFrame(int type, bool bWrite, double value, std::vector<uint8_t>& frame)
{
    frame = {0xFF, 0x00, static_cast<uint8_t>(type == 4 ? 8 : 9), 0x00, static_cast<uint8_t>(type),
             static_cast<uint8_t>(bWrite ? 0x57 : 0x47), 0x00, InnolaseRegister(type)};
    if (type == 4) {
        frame.push_back(0x01);
    } else {
        const double word = std::trunc(value * GetInnolaseScale(type));
        // The negated test also rejects NaN. Example: type 2 with 700 scales to 70000 and is
        // refused with the frame cleared, so nothing partial can be sent.
        if (!(word >= 0.0 && word <= 65535.0)) {
            frame.clear();
            return false;
        }
        const auto w = static_cast<uint16_t>(word);
        frame.push_back(static_cast<uint8_t>(w >> 8));
        frame.push_back(static_cast<uint8_t>(w & 0xFF));
    }
    uint8_t sum = 0;
    for (uint8_t b : frame)
        sum = static_cast<uint8_t>(sum + b);
    frame.push_back(sum);
    frame.push_back(0x0D);
    return true;
}

// Read-back values start as NaN, meaning unknown, so no comparison treats them as matching a set
// value.
CLaserDeviceMgr::CLaserDeviceMgr()
    : m_RealCurrent(std::numeric_limits<double>::quiet_NaN()),
      m_RealFrequency(std::numeric_limits<double>::quiet_NaN())
{
}

void CLaserDeviceMgr::Init()
{
    // Only the binary source keeps a port open. The text source opens its own port per exchange,
    // so nothing is opened for it here.
    if (m_LaserKind == 1 && !m_Port.Open(m_Com, m_ComBaudrate))
        GetLog().Log("激光器串口打开失败!", 0);
}

bool CLaserDeviceMgr::SetFrequency(int fre)
{
    // An out-of-range frequency is logged with the allowed bounds and leaves m_Fre unchanged.
    if (!kFreRange.Contains(fre)) {
        GetLog().Log("激光频率超出范围(" + kFreRange.GetBoundsText() + " kHz), 未设置: " + std::to_string(fre), 1);
        return false;
    }
    m_Fre = fre;
    return true;
}

void CLaserDeviceMgr::DeclareParams(CParamDecls& decls)
{
    decls.Section("SpectraPhysicsLaser");
    decls.Add("m_bUse", m_bUse, "是否使用", "是否使用激光器外控功能", 3).Report();
    decls.Add("m_bExitAppCloseLaser", m_bExitAppCloseLaser, "退出时关闭", "退出软件时自动关闭激光", 3);
    decls.Add("m_Com", m_Com, "通信串口", "激光器和PC 通信使用的串口编号", 3).Report("串口号");
    decls.Add("m_ComBaudrate", m_ComBaudrate, "通信波特率", "激光器串口通信波特率", 3);
    decls.Add("m_Diode", m_Diode, "激光功率", "激光器功率", 3);
    decls.Add("m_Fre", m_Fre, "激光频率", "激光器的频率(hz)", 3).Range(kFreRange);
    decls.Add("m_LaserSleepTimeMinutes", m_LaserSleepTimeMinutes, "休眠计时",
              "加工完成后开始计时这个时间后激光器进入休眠状态(分钟)", 3);
}

CPropertyGridProperty* CLaserDeviceMgr::CreatePropertyGroup()
{
    return CreateDeclaredGroup(*this, "激光器", g_DevicePropertieMap);
}

void CLaserDeviceMgr::WriteSettingsReport(std::ostream& os)
{
    WriteDeclaredReport(os, "CLaserDeviceMgr", DeclaredParams(*this));
}

// Work start passes true, so a source that cannot be set stops the run by exception.
void CLaserDeviceMgr::OnWorkStart() { SetParToLaser(true); }

void CLaserDeviceMgr::OnExit()
{
    if (!m_bExitAppCloseLaser)
        return;
    // A failed switch-off is shown to the user, naming the source kind and port.
    const bool bOff = m_LaserKind == 1 ? TurnOffInnolase() : TurnOffEmission();
    if (bOff)
        return;
    const std::string text = std::string("退出时激光器关闭失败: ") + (m_LaserKind == 1 ? "Innolase" : "Spectra-Physics") +
                             " COM" + std::to_string(m_Com);
    CTipMsg().ShowMsg(text, true);
}

void CLaserDeviceMgr::SetParToLaser(bool bThrow)
{
    if (!m_bUse)
        return;
    // Kinds other than 0 and 1 send nothing.
    if (m_LaserKind == 0)
        SetParToLaserSpectraPhysics();
    else if (m_LaserKind == 1)
        SetParToLaserInnolase(bThrow);
}

bool CLaserDeviceMgr::SendSpectraCmd(CCommPortMgr& port, const std::string& cmd)
{
    // Every command ends with CR LF. A short write counts as failure, and each sent command is
    // followed by a 200 ms pause before the next exchange.
    const std::string line = cmd + "\r\n";
    if (port.WriteString(line) != static_cast<int>(line.size())) {
        GetLog().Log(PortFailText("Spectra-Physics") + " 写入失败: " + cmd, 1);
        return false;
    }
    GetClock().SleepMs(kSpectraCmdDelayMs);
    return true;
}

std::string CLaserDeviceMgr::SourceText(const char* text, const char* source) const
{
    return std::string(text) + ": " + source + " COM" + std::to_string(m_Com);
}

std::string CLaserDeviceMgr::PortFailText(const char* source) const { return SourceText(kPortFailText, source); }

bool CLaserDeviceMgr::OpenSpectraPort(CCommPortMgr& port)
{
    if (port.Open(m_Com, kSpectraBaud))
        return true;
    GetLog().Log(PortFailText("Spectra-Physics"), 0);
    return false;
}

void CLaserDeviceMgr::SetParToLaserSpectraPhysics()
{
    GetLog().Log("func ; CLaserDeviceMgr---->SetParToLaserSpectraPhysics", 0);
    std::lock_guard lock(m_SpectraMutex);
    // Once the exit began, only its own emission off goes to the source.
    if (IsExitSilenced())
        return;
    // A source that cannot be reached or does not answer has not switched its emission on: the run must not
    // cut.
    CCommPortMgr port;
    // Failure to open the port throws, because a run must not start with the source in an unknown
    // state.
    if (!OpenSpectraPort(port))
        throw CExceptionMsg(PortFailText("Spectra-Physics"));
    try {
        SendSpectraSetUp(port);
    } catch (const CExceptionMsg&) {
        // The source may have taken the ON: a failed set-up must not leave the emission on until the exit.
        SendSpectraCmd(port, "OFF");
        throw;
    }
}

void CLaserDeviceMgr::SendSpectraSetUp(CCommPortMgr& port)
{
    const auto send = [this, &port](const std::string& cmd) {
        if (!SendSpectraCmd(port, cmd))
            throw CExceptionMsg(PortFailText("Spectra-Physics"));
    };
    send("ON");
    send("?D");
    // The source ends its answer with CR LF; "0" means the emission did not come on.
    const std::string emission = TrimLineEnd(port.ReadString());
    if (emission.empty()) {
        GetLog().Log(PortFailText("Spectra-Physics") + " 无应答", 1);
        throw CExceptionMsg(PortFailText("Spectra-Physics"));
    }
    if (emission == "0")
        throw CExceptionMsg(SourceText(kEmissionFailText, "Spectra-Physics"));
    // Example: m_Diode 50 gives "C:" followed by 3.9 as formatted by DoubleToStr, and m_Fre 100
    // gives "Q:100000". The 64-bit product keeps large frequencies from overflowing.
    send("C:" + DoubleToStr(m_Diode * 7.8 * 0.01));
    send("Q:" + std::to_string(static_cast<int64_t>(m_Fre) * 1000));
}

bool CLaserDeviceMgr::TurnOffEmission()
{
    std::unique_lock lock(m_SpectraMutex, std::defer_lock);
    // try_lock is retried every 20 ms for up to 3000 ms, so an OFF at exit waits out a work
    // start's four commands but never blocks forever on a stuck exchange.
    if (!WaitUntil([&lock] { return lock.try_lock(); }, kPortBusyLookMs, kPortBusyWaitMs)) {
        GetLog().Log(PortFailText("Spectra-Physics") + " 占用中", 1);
        return false;
    }
    CCommPortMgr port;
    if (!OpenSpectraPort(port))
        return false;
    const bool bSent = SendSpectraCmd(port, "OFF");
    port.Close();
    return bSent;
}

void CLaserDeviceMgr::TurnOnEmission()
{
    GetLog().Log("func ; CLaserDeviceMgr---->TurnOnEmission", 0);
    std::lock_guard lock(m_SpectraMutex);
    CCommPortMgr port;
    if (!OpenSpectraPort(port))
        return;
    SendSpectraCmd(port, "ON");
    port.Close();
}

std::string CLaserDeviceMgr::GetFault()
{
    std::lock_guard lock(m_SpectraMutex);
    CCommPortMgr port;
    // On a port failure, fixed text is returned in place of the source's answer. The reply is
    // returned untrimmed.
    if (!port.Open(m_Com, kSpectraBaud))
        return "串口通信失败";
    SendSpectraCmd(port, "?F");
    return port.ReadString();
}

std::string CLaserDeviceMgr::GetWarmUpTime()
{
    std::lock_guard lock(m_SpectraMutex);
    CCommPortMgr port;
    if (!port.Open(m_Com, kSpectraBaud))
        return "0";
    SendSpectraCmd(port, "WARMUPTIME?");
    return port.ReadString();
}

bool CLaserDeviceMgr::SendInnolaseFrame(int type, bool bWrite, double value, bool bThrow)
{
    // Each failure path throws only when bThrow is set and the program is not exiting, and it
    // always returns false.
    if (!m_Port.IsOpen()) {
        ThrowUnlessExiting(bThrow, PortFailText("Innolase"));
        return false;
    }
    std::vector<uint8_t> frame;
    if (!BuildInnolaseFrame(type, bWrite, value, frame)) {
        char text[160];
        std::snprintf(text, sizeof text, "激光器参数超出范围: 类型 %d, 值 %lf", type, value);
        GetLog().Log(text, 1);
        ThrowUnlessExiting(bThrow, text);
        return false;
    }
    if (m_Port.Write(frame.data(), static_cast<int>(frame.size())) != static_cast<int>(frame.size())) {
        GetLog().Log(PortFailText("Innolase") + " 写入失败", 1);
        ThrowUnlessExiting(bThrow, PortFailText("Innolase"));
        return false;
    }
    return true;
}

double CLaserDeviceMgr::InnolaseCmd(int type, bool bWrite, double value, bool bThrow)
{
    std::lock_guard<std::mutex> lock(m_InnolaseMutex);
    // Writes, and reads whose frame could not be sent, return 0.0 without touching the port's
    // input. A read sends 0.0 as its value.
    if (!SendInnolaseFrame(type, bWrite, bWrite ? value : 0.0, bThrow) || bWrite)
        return 0.0;
    GetClock().SleepMs(kInnolaseReplyMs);
    char reply[256] = {};
    m_Port.ReadStringToBuf(reply, sizeof reply);
    // The answer word is bytes 8 and 9, high byte first, read from a zeroed buffer. Example: 0x01,
    // 0x2C gives 300.
    const unsigned word = static_cast<uint8_t>(reply[8]) * 256u + static_cast<uint8_t>(reply[9]);
    return word / GetInnolaseScale(type);
}

bool CLaserDeviceMgr::TurnOffInnolase()
{
    std::lock_guard<std::mutex> lock(m_InnolaseMutex);
    // Current 0 is sent without throwing, so it works during exit.
    return SendInnolaseFrame(INNOLASE_CURRENT, true, 0.0, false);
}

bool CLaserDeviceMgr::SendInnolaseSetPoints(bool bThrow)
{
    std::lock_guard<std::mutex> lock(m_InnolaseMutex);
    // Once the exit began, its current 0 is the last value the source gets.
    if (IsExitSilenced())
        return false;
    // Both frames are attempted even when the first fails, so a frequency can still reach the
    // source.
    const bool bCurrent = SendInnolaseFrame(INNOLASE_CURRENT, true, m_Diode, bThrow);
    const bool bFre = SendInnolaseFrame(INNOLASE_FREQUENCY, true, m_Fre, bThrow);
    return bCurrent && bFre;
}

void CLaserDeviceMgr::SetParToLaserInnolase(bool bThrow)
{
    GetLog().Log("func ; CLaserDeviceMgr---->SetParToLaserInnolase", 0);
    // Nothing is sent when the last known values already equal the settings.
    if (IsEqual(m_RealCurrent, m_Diode) && IsEqual(m_RealFrequency, m_Fre)) {
        GetLog().Log("par not change", 0);
        return;
    }
    // The set-points are sent twice, 100 ms apart. The values count as known only if both rounds
    // succeeded.
    bool bSent = SendInnolaseSetPoints(bThrow);
    GetClock().SleepMs(kInnolaseReplyMs);
    bSent = SendInnolaseSetPoints(bThrow) && bSent;
    // Only values the source was sent count as known; a closed port leaves them unknown, so the next call
    // sends again.
    if (bSent) {
        m_RealCurrent = m_Diode;
        m_RealFrequency = m_Fre;
    }
}

void CLaserDeviceMgr::ReadBackPar()
{
    if (g_bAppExit)
        return;
    // A failed read yields 0.0, not NaN, so CheckParSet then compares against zero.
    m_RealCurrent = InnolaseCmd(INNOLASE_CURRENT, false, 0.0, false);
    m_RealFrequency = InnolaseCmd(INNOLASE_FREQUENCY, false, 0.0, false);
}

void CLaserDeviceMgr::CheckParSet(double setCurrent, double setFre, bool bCheck)
{
    ReadBackPar();
    GetLog().Log("检查532 的参数是否设置成功", 0);
    char text[200];
    std::snprintf(text, sizeof text, "GetPower = %lf,SetPower = %lf", m_RealCurrent.load(), setCurrent);
    GetLog().Log(text, 0);
    std::snprintf(text, sizeof text, "GetFre = %lf,SetFre = %lf", m_RealFrequency.load(), setFre);
    GetLog().Log(text, 0);
    // An unknown read-back (NaN) counts as differing.
    const bool bCurrentOk = std::fabs(m_RealCurrent - setCurrent) <= 0.1;
    const bool bFreOk = std::fabs(m_RealFrequency - setFre) <= 0.1;
    if (bCheck && !(bCurrentOk && bFreOk))
        throw CExceptionMsg("532 绿光激光器参数设定失败!");
}

void CLaserDeviceMgr::StartStatusThread()
{
    // exchange makes only the first call start the thread. Later calls return at once.
    if (m_bStatusThreadStarted.exchange(true))
        return;
    GetWorkerThreads().Start("CLaserDeviceMgr status", [this] {
        while (!g_bAppExit) {
            GetClock().SleepMs(kStatusPollMs);
            ReadBackPar();
        }
    });
}

void CLaserDeviceMgr::StartSleepTimer()
{
    // Each start bumps the generation, so loops from earlier starts see a mismatch and end within
    // one 600 ms poll.
    const unsigned generation = ++m_SleepGeneration;
    {
        std::lock_guard<std::mutex> lock(m_SleepMutex);
        // Minutes become seconds: 5 minutes starts a 300-second countdown.
        m_SleepTime.StartCountdown(m_LaserSleepTimeMinutes * 60.0);
    }
    m_bSleepStop = false;
    GetWorkerThreads().Start("CLaserDeviceMgr sleep timer", [this, generation] { SleepTimerLoop(generation); });
}

// Ends on exit, on a stop request, or when a later start took over.
void CLaserDeviceMgr::SleepTimerLoop(unsigned generation)
{
    while (true) {
        GetClock().SleepMs(kSleepTimerPollMs);
        // The checks run after each sleep, so a stop or a newer start takes effect at most 600 ms
        // late.
        if (g_bAppExit || m_bSleepStop || m_SleepGeneration != generation)
            return;
        std::unique_lock<std::mutex> lock(m_SleepMutex);
        if (m_SleepTime.IsCountdownOver()) {
            // The lock is released before the port exchange, so GetSleepRemainText is not held up
            // by the serial wait. Only the binary source gets current 0 when the time runs out.
            lock.unlock();
            if (m_LaserKind == 1)
                InnolaseCmd(INNOLASE_CURRENT, true, 0.0, false);
            return;
        }
        // The remaining-time text is refreshed under the same mutex that GetSleepRemainText reads
        // with.
        m_SleepTime.GetRemainText(m_SleepRemain);
    }
}

std::string CLaserDeviceMgr::GetSleepRemainText() const
{
    std::lock_guard<std::mutex> lock(m_SleepMutex);
    return m_SleepRemain;
}
