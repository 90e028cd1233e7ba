#include "scan_engine/pcicard.h"

#include "platform/ch365/ch365dll.h"
#include "platform/ch365/latchshadows.h"
#include "scan_engine/vbruntime.h"

#include <dlfcn.h>

#include <mutex>

const char* const kIoPortErrorText = "IO port don't use,reset computer!";

namespace {

constexpr uint8_t kDacLow = 0xDB;
constexpr uint8_t kDacHigh = 0xD7;
constexpr uint8_t kDacControl = 0xCF;
constexpr uint8_t kDacIdle = 0xCC;
constexpr uint8_t kLatchLow = 0xDE;
constexpr uint8_t kLatchHigh = 0xDD;
constexpr uint8_t kInputsLow = 0x1F;
constexpr uint8_t kIdlePage = 0xFF;
constexpr float kDacWaitUs = 10.0f;
constexpr float kPageWaitUs = 100.0f;

// The card library: loaded once by name and kept for the life of the process.
struct CCh365Library {
    PFN_CH365mOpenDevice pfnOpen = nullptr;
    PFN_CH365mSetA15_A8 pfnSetPage = nullptr;
    PFN_CH365WriteIoByte pfnWrite = nullptr;
    PFN_CH365ReadIoByte pfnRead = nullptr;
};

std::mutex g_LibraryMutex;
std::string g_LibraryName = "libCH365DLL.so";
CCh365Library g_Library;
bool g_bLibraryLoaded = false;

const CCh365Library& LoadLibrary()
{
    std::lock_guard<std::mutex> lock(g_LibraryMutex);
    if (g_bLibraryLoaded)
        return g_Library;
    void* handle = dlopen(g_LibraryName.c_str(), RTLD_NOW | RTLD_LOCAL);
    CCh365Library lib;
    if (handle) {
        lib.pfnOpen = reinterpret_cast<PFN_CH365mOpenDevice>(dlsym(handle, "CH365mOpenDevice"));
        lib.pfnSetPage = reinterpret_cast<PFN_CH365mSetA15_A8>(dlsym(handle, "CH365mSetA15_A8"));
        lib.pfnWrite = reinterpret_cast<PFN_CH365WriteIoByte>(dlsym(handle, "CH365WriteIoByte"));
        lib.pfnRead = reinterpret_cast<PFN_CH365ReadIoByte>(dlsym(handle, "CH365ReadIoByte"));
    }
    if (!lib.pfnOpen || !lib.pfnSetPage || !lib.pfnWrite || !lib.pfnRead)
        throw CVbError(VBERR_DLL_NOT_LOADED, kIoPortErrorText);
    g_Library = lib;
    g_bLibraryLoaded = true;
    return g_Library;
}

ECh365Latch LatchOf(int16_t bit) { return bit < 8 ? ECh365Latch::Low : ECh365Latch::High; }

uint8_t AddressOf(ECh365Latch latch) { return latch == ECh365Latch::Low ? kLatchLow : kLatchHigh; }

}  // namespace

void CPciCard::SetLibraryName(const std::string& name)
{
    std::lock_guard<std::mutex> lock(g_LibraryMutex);
    g_LibraryName = name;
    g_bLibraryLoaded = false;
}

bool CPciCard::OpenPciCard()
{
    m_bOpen = false;
    const CCh365Library& lib = LoadLibrary();
    m_Handle = lib.pfnOpen(0, 1, 1);
    m_bOpen = m_Handle != -1;
    return m_bOpen;
}

void CPciCard::CheckOpen() const
{
    if (!m_bOpen)
        throw CVbError(VBERR_DEVICE_UNAVAILABLE, kIoPortErrorText);
}

void CPciCard::WriteRaw(uint8_t address, uint8_t value)
{
    CheckOpen();
    g_Library.pfnWrite(address, value);
}

uint8_t CPciCard::ReadRaw(uint8_t address)
{
    CheckOpen();
    uint8_t value = 0xFF;
    g_Library.pfnRead(address, &value);
    return value;
}

void CPciCard::SetPage(uint8_t page)
{
    CheckOpen();
    g_Library.pfnSetPage(0, page);
    m_Page = page;
}

void CPciCard::PagedAccess(const std::function<void()>& access)
{
    CheckOpen();
    CCh365LatchShadows::PagedAccess([&] {
        try {
            access();
        } catch (...) {
            if (m_Page != kIdlePage)
                SetPage(kIdlePage);
            throw;
        }
    });
}

int16_t CPciCard::WritePciPortByte(int32_t address, int32_t value)
{
    if (value < 0 || value > 255)
        throw CVbError(VBERR_OVERFLOW);
    if (address < 255) {
        WriteRaw(static_cast<uint8_t>(address), static_cast<uint8_t>(value));
        return 0;
    }
    PagedAccess([&] {
        SetPage(static_cast<uint8_t>(address / 256));
        WriteRaw(static_cast<uint8_t>(address % 256), static_cast<uint8_t>(value));
        SetPage(kIdlePage);
    });
    return 0;
}

int32_t CPciCard::ReadPciPortByte(int32_t address)
{
    if (address < 255)
        return ReadRaw(static_cast<uint8_t>(address));
    uint8_t value = 0;
    PagedAccess([&] {
        SetPage(static_cast<uint8_t>(address / 256));
        value = ReadRaw(static_cast<uint8_t>(address % 256));
        SetPage(kIdlePage);
    });
    return value;
}

int32_t CPciCard::ReadInputPortHigh()
{
    uint8_t value = 0;
    PagedAccess([&] {
        SetPage(0x77);
        m_Clock.DelayBusyWait(kPageWaitUs);
        value = ReadRaw(0xDF);
        SetPage(kIdlePage);
        m_Clock.DelayBusyWait(kPageWaitUs);
    });
    return value;
}

void CPciCard::WriteOutputLevel(int16_t bit, bool bLevel)
{
    if (bit < 0 || bit > 15)
        return;
    CheckOpen();
    ECh365Latch latch = LatchOf(bit);
    uint8_t mask = static_cast<uint8_t>(1u << (bit % 8));
    CCh365LatchShadows::Update(
        latch, [&](uint8_t shadow) { return static_cast<uint8_t>(bLevel ? shadow | mask : shadow & ~mask); },
        [&](uint8_t value) { WriteRaw(AddressOf(latch), value); });
}

void CPciCard::SetOutputBit(int16_t bit, int16_t on) { WriteOutputLevel(bit, on == 0); }

bool CPciCard::IsOutputBitAt(int16_t bit, int16_t on) const
{
    if (bit < 0 || bit > 15)
        return false;
    bool bLevel = (CCh365LatchShadows::Get(LatchOf(bit)) >> (bit % 8)) & 1;
    return bLevel == (on == 0);
}

void CPciCard::UpdateHighLatch(const std::function<uint8_t(uint8_t)>& change)
{
    CheckOpen();
    CCh365LatchShadows::Update(ECh365Latch::High, change, [&](uint8_t value) { WriteRaw(kLatchHigh, value); });
}

bool CPciCard::ReadInputBits(int16_t bit)
{
    if (bit < 0 || bit > 15)
        return false;
    int32_t value = bit < 8 ? ReadPciPortByte(kInputsLow) : ReadInputPortHigh();
    return ((value >> (bit % 8)) & 1) == 0;
}

void CPciCard::DacWait() const
{
    if (m_Sys.m_DacWriteWait != 0)
        m_Clock.DelayBusyWait(kDacWaitUs);
}

void CPciCard::WriteGalvoDac(int32_t count, int16_t channel)
{
    float scale = channel == 0 ? m_Sys.m_DacScaleX : m_Sys.m_DacScaleY;
    double code = VbRoundHalfEven(static_cast<double>(count) * static_cast<double>(scale));
    if (code < -32768.0 || code > 32767.0)
        throw CVbError(VBERR_OVERFLOW);
    WriteDacCode(static_cast<int32_t>(code), channel);
}

void CPciCard::WriteDacCode(int32_t code, int16_t channel)
{
    if (code < -32768 || code > 32767)
        throw CVbError(VBERR_OVERFLOW);
    CheckOpen();
    if (channel != 0 && channel != 1) {
        DacWait();
        return;
    }
    uint16_t word = static_cast<uint16_t>(code < 0 ? code + 65536 : code);
    WriteRaw(kDacLow, static_cast<uint8_t>(word % 256));
    WriteRaw(kDacHigh, static_cast<uint8_t>(word / 256));
    DacWait();
    WriteRaw(kDacControl, channel == 0 ? 0xC8 : 0x8C);
    DacWait();
    WriteRaw(kDacControl, kDacIdle);
    DacWait();
}

void CPciCard::ResetGalvoDac()
{
    WriteGalvoDac(0, 0);
    WriteGalvoDac(0, 1);
    m_DacPosX = 0;
    m_DacPosY = 0;
}
