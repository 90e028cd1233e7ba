/*
 * Drives the CH365 I/O card through a loaded table of library entries. Init resets both output
 * shadows, sets up the nanosecond timer, loads the library, opens the card and drives the laser
 * output to its off level. An output write changes one bit in a shadow byte and then writes the
 * whole latch. An input read fetches one bank's byte and picks out the bit, applying the port's
 * inverted flag. Port operations check m_bInit, which only OpenCard sets.
 */
#include "motion/pcich365mgr.h"

#include "core/appstart.h"
#include "core/exceptionmsg.h"
#include "core/logmgr.h"
#include "marking/mirror.h"
#include "motion/pciportmgr.h"
#include "platform/ch365/ch365registers.h"
#include "platform/ch365/emergencyoff.h"
#include "platform/ch365/latchshadows.h"
#include "platform/system/monotonic.h"

#include <ctime>

CPciCh365Mgr* g_pPciCh365Mgr = new CPciCh365Mgr;

namespace {

constexpr int kLaserPort = 7;

// The library file Init loads; SetLibraryName only takes effect if it is called before Init.
std::string g_LibraryName = "libCH365DLL.so";

// The laser output is off at the high level when the galvo settings invert it. Read by a fatal signal's handler
// too: a flag's read, no lock.
bool IsLaserOffHigh() { return g_pMirror->GetLaserSwitch(); }

}  // namespace

void CPciCh365Mgr::SetLibraryName(const std::string& name) { g_LibraryName = name; }

CPciCh365Mgr::CPciCh365Mgr() = default;

void CPciCh365Mgr::Init()
{
    m_bInit = false;
    // Both shadows start at 0, so the first bit writes build the latch from all outputs off.
    CCh365LatchShadows::Set(ECh365Latch::Low, 0);
    CCh365LatchShadows::Set(ECh365Latch::High, 0);
    InitTimer();
    if (!LoadLib())
        return;
    // If the card does not open, m_bInit stays false and CloseLaserPort's write throws inside its
    // own catch, so the only result is a log line.
    OpenCard();
    CloseLaserPort();
}

void CPciCh365Mgr::OnExit()
{
    // Waits up to kDeviceLockTimeoutMs for the card; IsHeld tells whether the lock was obtained.
    const CCh365CardLock card(kDeviceLockTimeoutMs);
    SwitchLaserOffAtExit(card.IsHeld());
}

void CPciCh365Mgr::InitTimer()
{
    timespec res{};
    m_bTimer = clock_getres(CLOCK_MONOTONIC, &res) == 0;
    // Monotonic time counts in nanoseconds, so the frequency is 1e9 per second; a value of 0 makes
    // WaitMicroseconds return at once.
    m_Freq = m_bTimer ? 1000000000 : 0;
    if (m_bTimer)
        GetLog().Log("获取高精度计时器频率成功");
    else
        GetLog().Log("获取高精度计时器频率失败", 1);
}

bool CPciCh365Mgr::LoadLib()
{
    // bFound tells a missing library file apart from one whose entries could not be resolved.
    bool bFound = false;
    m_pLib = CCh365Bus::Load(g_LibraryName, bFound);
    if (!bFound)
        GetLog().Log("pci 卡动态链接库CH365DLL.DLL 读取失败", 1);
    else if (!m_pLib)
        GetLog().Log("CH365DLL.DLL 函数提取失败", 1);
    return m_pLib != nullptr;
}

bool CPciCh365Mgr::OpenCard()
{
    m_hDevice = Bus().Open();
    if (m_hDevice == -1) {
        GetLog().Log("未发现ch365 pci 卡", 1);
        return false;
    }
    Bus().SetPage(ch365reg::kIdlePage);
    m_bInit = true;
    // From now on a fatal signal or a terminate switches the laser output off before the process ends.
    CCh365EmergencyOff::Arm(*m_pLib, ECh365Latch::Low, kLaserPort, IsLaserOffHigh);
    GetLog().Log("ch 365 pci 初始化成功");
    return true;
}

void CPciCh365Mgr::CheckInit() const
{
    if (!m_bInit)
        throw CExceptionMsg("PCI 卡未初始化");
}

int CPciCh365Mgr::GetOutPortState(bool bFirstBank) const
{
    return CCh365LatchShadows::Get(bFirstBank ? ECh365Latch::Low : ECh365Latch::High);
}

bool CPciCh365Mgr::ReadIoByte(uint32_t address, uint8_t& byte)
{
    return m_bInit && Bus().ReadBus(address, byte);
}

void CPciCh365Mgr::WriteIoByte(uint32_t address, uint8_t byte)
{
    if (m_bInit)
        Bus().WriteBus(address, byte);
}

void CPciCh365Mgr::WriteBankBit(int port, bool bOn)
{
    bool bLow = port < 8;
    // Port 10 maps to the high latch, bit 2; ports 0-7 use the low latch with the same bit number.
    int bit = bLow ? port : port - 8;
    CCh365LatchShadows::Update(
        bLow ? ECh365Latch::Low : ECh365Latch::High,
        [&](uint8_t shadow) { return uint8_t(bOn ? SetBitOn(shadow, bit) : SetBitOff(shadow, bit)); },
        [&](uint8_t value) { Bus().Write(bLow ? ch365reg::kOutputsLow : ch365reg::kOutputsHigh, value); });
}

void CPciCh365Mgr::WritePortBit(CPciPort port, bool bOn)
{
    CheckInit();
    if (port.m_Port < 0)
        return;
    WriteBankBit(port.m_Port, port.m_bRev ? !bOn : bOn);
}

bool CPciCh365Mgr::ReadPortBit(CPciPort port, bool bCheck)
{
    if (bCheck)
        CheckInit();
    if (port.m_Port < 0 || !m_bInit)
        return false;
    // A failed read comes back empty and is reported here as off.
    return TryReadPortBit(port).value_or(false);
}

std::optional<bool> CPciCh365Mgr::TryReadPortBit(CPciPort port)
{
    CheckInit();
    // Port -1 returns an engaged false, not an empty value, so an unassigned limit reads as
    // released rather than unreadable.
    if (port.m_Port < 0)
        return false;
    bool bLow = port.m_Port < 8;
    uint8_t byte = 0;
    if (!ReadIoByte(bLow ? ch365reg::kInputsLow : ch365reg::kInputsHigh, byte)) {
        if (!m_bReadFailLogged)
            GetLog().Log("CPciCh365Mgr: input read failed", 1);
        // The flag is never cleared, so only the first read failure is logged.
        m_bReadFailLogged = true;
        return std::nullopt;
    }
    bool bOn = IsBitOn(byte, bLow ? port.m_Port : port.m_Port - 8);
    return port.m_bRev ? !bOn : bOn;
}

void CPciCh365Mgr::PulsePortBit(CPciPort port, int us)
{
    CheckInit();
    if (port.m_Port < 0)
        return;
    // A pulse lasts twice `us`: for us = 30 that is 30 µs high, then 30 µs low.
    WriteBankBit(port.m_Port, true);
    WaitMicroseconds(uint32_t(us));
    WriteBankBit(port.m_Port, false);
    WaitMicroseconds(uint32_t(us));
}

void CPciCh365Mgr::WaitMicroseconds(uint32_t us)
{
    if (!m_bTimer || us == 0)
        return;
    // With m_Freq at 1e9, a wait of 30 µs moves the deadline 30000 ns ahead; the loop spins on the
    // calling thread.
    int64_t target = MonotonicNs() + int64_t(us) * m_Freq / 1000000;
    while (MonotonicNs() < target) {
    }
}

void CPciCh365Mgr::CloseLaserPort()
{
    GetLog().LogValue("关闭端口", "PortNum", kLaserPort);
    try {
        // The level written is the laser's off level through an uninverted port, so the galvo
        // setting alone decides it.
        WritePortBit(CPciPort{kLaserPort, false}, IsLaserOffHigh());
    } catch (const CExceptionMsg& e) {
        GetLog().Log("Func : CloseLaserPort---->" + e.GetMsg(), 1);
    }
}

void CPciCh365Mgr::SwitchLaserOffAtExit(bool bCardHeld)
{
    if (!m_bInit)
        return;
    if (bCardHeld) {
        CloseLaserPort();
        return;
    }
    GetLog().Log("Exit: the PCI card is held by a worker; its laser output is switched off without the card lock", 1);
    CCh365EmergencyOff::SwitchOff();
}

void CPciCh365Mgr::IniOutPortState()
{
    GetLog().Log("IniOutPortState", 2);
    if (!g_pPciPortMgr)
        return;
    int low = g_pPciPortMgr->GetOutPortDefaultStateL();
    int high = g_pPciPortMgr->GetOutPortDefaultStateH();
    // Only bits set in the defaults are switched on and cleared bits are left alone; for example,
    // low = 5 turns on outputs 0 and 2. WritePortBit throws here if the card is not open.
    for (int n = 0; n < 8; ++n)
        if (IsBitOn(uint8_t(low), n))
            WritePortBit(CPciPort{n, false}, true);
    for (int n = 0; n < 8; ++n)
        if (IsBitOn(uint8_t(high), n))
            WritePortBit(CPciPort{n + 8, false}, true);
}
