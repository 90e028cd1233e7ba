#include "motion/pcich365mgr.h"

#include "core/exceptionmsg.h"
#include "core/logmgr.h"
#include "motion/motionhooks.h"
#include "motion/pciportmgr.h"
#include "platform/ch365/latchshadows.h"

#include <dlfcn.h>

#include <ctime>

CPciCh365Mgr* g_pPciCh365Mgr = new CPciCh365Mgr;

namespace {

constexpr uint32_t kOutLowAddr = 222;
constexpr uint32_t kOutHighAddr = 221;
constexpr uint32_t kInLowAddr = 31;
constexpr uint32_t kInHighAddr = 223;
constexpr int kLaserPort = 7;

std::string g_LibraryName = "libCH365DLL.so";

int64_t CounterNow()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

}  // namespace

void CPciCh365Mgr::SetLibraryName(const std::string& name) { g_LibraryName = name; }

CPciCh365Mgr::CPciCh365Mgr() = default;

void CPciCh365Mgr::Init()
{
    m_bInit = false;
    CCh365LatchShadows::Set(ECh365Latch::Low, 0);
    CCh365LatchShadows::Set(ECh365Latch::High, 0);
    InitTimer();
    if (!LoadLib())
        return;
    OpenCard();
    CloseLaserPort();
}

void CPciCh365Mgr::InitTimer()
{
    timespec res{};
    m_bTimer = clock_getres(CLOCK_MONOTONIC, &res) == 0;
    m_Freq = m_bTimer ? 1000000000 : 0;
    if (m_bTimer)
        GetLog().Log("获取高精度计时器频率成功");
    else
        GetLog().Log("获取高精度计时器频率失败", 1);
}

bool CPciCh365Mgr::LoadLib()
{
    if (!m_hLib)
        m_hLib = dlopen(g_LibraryName.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!m_hLib) {
        GetLog().Log("pci 卡动态链接库CH365DLL.DLL 读取失败", 1);
        return false;
    }
    m_pOpen = reinterpret_cast<PFN_CH365mOpenDevice>(dlsym(m_hLib, "CH365mOpenDevice"));
    m_pRead = reinterpret_cast<PFN_CH365mReadIoByte>(dlsym(m_hLib, "CH365mReadIoByte"));
    m_pSetA15 = reinterpret_cast<PFN_CH365mSetA15_A8>(dlsym(m_hLib, "CH365mSetA15_A8"));
    m_pWrite = reinterpret_cast<PFN_CH365mWriteIoByte>(dlsym(m_hLib, "CH365mWriteIoByte"));
    m_pClose = reinterpret_cast<PFN_CH365mCloseDevice>(dlsym(m_hLib, "CH365mCloseDevice"));
    if (!m_pOpen || !m_pRead || !m_pSetA15 || !m_pWrite || !m_pClose) {
        m_pOpen = nullptr;
        GetLog().Log("CH365DLL.DLL 函数提取失败", 1);
        return false;
    }
    return true;
}

bool CPciCh365Mgr::OpenCard()
{
    m_hDevice = m_pOpen(0, 1, 1);
    if (m_hDevice == -1) {
        GetLog().Log("未发现ch365 pci 卡", 1);
        return false;
    }
    m_pSetA15(0, 255);
    m_bInit = true;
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
    if (!m_bInit)
        return false;
    if (address < 255)
        return m_pRead(0, address, &byte) != 0;
    bool bOk = false;
    CCh365LatchShadows::PagedAccess([&] {
        m_pSetA15(0, address / 256);
        bOk = m_pRead(0, address % 256, &byte) != 0;
        m_pSetA15(0, 255);
    });
    return bOk;
}

void CPciCh365Mgr::WriteIoByte(uint32_t address, uint8_t byte)
{
    if (!m_bInit)
        return;
    if (address < 255) {
        m_pWrite(0, address, byte);
        return;
    }
    CCh365LatchShadows::PagedAccess([&] {
        m_pSetA15(0, address / 256);
        m_pWrite(0, address % 256, byte);
        m_pSetA15(0, 255);
    });
}

void CPciCh365Mgr::WriteBankBit(int port, bool bOn)
{
    bool bLow = port < 8;
    int bit = bLow ? port : port - 8;
    CCh365LatchShadows::Update(
        bLow ? ECh365Latch::Low : ECh365Latch::High,
        [&](uint8_t shadow) { return uint8_t(bOn ? SetBitOn(shadow, bit) : SetBitOff(shadow, bit)); },
        [&](uint8_t value) { m_pWrite(0, bLow ? kOutLowAddr : kOutHighAddr, value); });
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
    return TryReadPortBit(port).value_or(false);
}

std::optional<bool> CPciCh365Mgr::TryReadPortBit(CPciPort port)
{
    CheckInit();
    if (port.m_Port < 0)
        return false;
    bool bLow = port.m_Port < 8;
    uint8_t byte = 0;
    if (!ReadIoByte(bLow ? kInLowAddr : kInHighAddr, byte)) {
        if (!m_bReadFailLogged)
            GetLog().Log("CPciCh365Mgr: input read failed", 1);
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
    WriteBankBit(port.m_Port, true);
    WaitMicroseconds(uint32_t(us));
    WriteBankBit(port.m_Port, false);
    WaitMicroseconds(uint32_t(us));
}

void CPciCh365Mgr::WaitMicroseconds(uint32_t us)
{
    if (!m_bTimer || us == 0)
        return;
    int64_t target = CounterNow() + int64_t(us) * m_Freq / 1000000;
    while (CounterNow() < target) {
    }
}

void CPciCh365Mgr::CloseLaserPort()
{
    GetLog().LogValue("关闭端口", "PortNum", kLaserPort);
    try {
        WritePortBit(CPciPort{kLaserPort, false}, GetLaserSwitch());
    } catch (const CExceptionMsg& e) {
        GetLog().Log("Func : CloseLaserPort---->" + e.GetMsg(), 1);
    }
}

void CPciCh365Mgr::IniOutPortState()
{
    GetLog().Log("IniOutPortState", 2);
    if (!g_pPciPortMgr)
        return;
    int low = g_pPciPortMgr->GetOutPortDefaultStateL();
    int high = g_pPciPortMgr->GetOutPortDefaultStateH();
    for (int n = 0; n < 8; ++n)
        if (IsBitOn(uint8_t(low), n))
            WritePortBit(CPciPort{n, false}, true);
    for (int n = 0; n < 8; ++n)
        if (IsBitOn(uint8_t(high), n))
            WritePortBit(CPciPort{n + 8, false}, true);
}
