/*
 * Drives the CH365-based PCI card. The card library is bound once per name, and every register
 * access first checks that OpenPciCard succeeded. Addresses below 255 go straight to the bus.
 * Higher addresses are split into a page (address / 256) and a register (address % 256) and
 * reached under the bus lock through PagedAccess, which returns the page to idle when the access
 * throws. Output bits change through the latch shadows. A DAC code is written as two bytes and
 * then latched by strobing the control register, with optional settle waits.
 */
#include "scan_engine/pcicard.h"

#include "platform/ch365/ch365bus.h"
#include "platform/ch365/ch365registers.h"
#include "platform/ch365/latchshadows.h"
#include "scan_engine/vbruntime.h"

#include <mutex>

const char* const kIoPortErrorText = "IO port don't use,reset computer!";

namespace {

using ch365reg::kIdlePage;
constexpr float kDacWaitUs = 10.0f;
constexpr float kPageWaitUs = 100.0f;

// The card library: bound once a name and kept for the life of the process.
std::mutex g_LibraryMutex;
// SetLibraryName replaces the name and drops the binding, so the next LoadLibrary loads the new
// library. A failed load leaves the library unbound, and the next call tries again.
std::string g_LibraryName = "libCH365DLL.so";
const CCh365Entries* g_pLibrary = nullptr;

const CCh365Entries& LoadLibrary()
{
    std::lock_guard<std::mutex> lock(g_LibraryMutex);
    bool bFound = false;
    if (!g_pLibrary)
        g_pLibrary = CCh365Bus::Load(g_LibraryName, bFound);
    if (!g_pLibrary)
        throw CVbError(VBERR_DLL_NOT_LOADED, kIoPortErrorText);
    return *g_pLibrary;
}

// Reached only after CheckOpen has passed, so OpenPciCard has already bound the library.
CCh365Bus Bus() { return CCh365Bus(*g_pLibrary); }

ECh365Latch LatchOf(int16_t bit) { return bit < 8 ? ECh365Latch::Low : ECh365Latch::High; }

uint8_t AddressOf(ECh365Latch latch) { return latch == ECh365Latch::Low ? ch365reg::kOutputsLow : ch365reg::kOutputsHigh; }

}  // namespace

void CPciCard::SetLibraryName(const std::string& name)
{
    std::lock_guard<std::mutex> lock(g_LibraryMutex);
    g_LibraryName = name;
    g_pLibrary = nullptr;
}

bool CPciCard::OpenPciCard()
{
    // Cleared first, so a load error or a -1 handle leaves the card closed.
    m_bOpen = false;
    m_Handle = CCh365Bus(LoadLibrary()).Open();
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
    Bus().Write(address, value);
}

uint8_t CPciCard::ReadRaw(uint8_t address)
{
    CheckOpen();
    uint8_t value = 0xFF;
    Bus().Read(address, value);
    return value;
}

void CPciCard::SetPage(uint8_t page)
{
    CheckOpen();
    Bus().SetPage(page);
    // The remembered page lets PagedAccess and the engine reset the page only when it is not
    // already idle.
    m_Page = page;
}

void CPciCard::PagedAccess(const std::function<void()>& access)
{
    CheckOpen();
    CCh365Bus::Locked([&] {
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
    // Address 255 itself takes the paged route. Example: 0x7BDF sets page 0x7B, writes register
    // 0xDF, then returns to page 0xFF.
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
        SetPage(ch365reg::kInputsHighPage);
        // Waits 100 µs after each page switch: once before the read and once after the return to
        // idle.
        m_Clock.DelayBusyWait(kPageWaitUs);
        value = ReadRaw(ch365reg::kInputsHigh);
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
    // Example: bit 10 selects the high latch with mask 1 << 2 = 0x04.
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
    // Compares the shadow, not the hardware, so no open card is needed.
    bool bLevel = (CCh365LatchShadows::Get(LatchOf(bit)) >> (bit % 8)) & 1;
    return bLevel == (on == 0);
}

void CPciCard::UpdateHighLatch(const std::function<uint8_t(uint8_t)>& change)
{
    CheckOpen();
    CCh365LatchShadows::Update(ECh365Latch::High, change,
                               [&](uint8_t value) { WriteRaw(ch365reg::kOutputsHigh, value); });
}

bool CPciCard::ReadInputBits(int16_t bit)
{
    if (bit < 0 || bit > 15)
        return false;
    int32_t value = bit < 8 ? ReadPciPortByte(ch365reg::kInputsLow) : ReadInputPortHigh();
    // Inputs are active low. Bit 9, for example, reads the high port and tests its bit 1.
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
    // Example: count 1000 at scale 1.5 gives 1500. Count 30000 at scale 1.2 gives 36000, which
    // throws before any write.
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
    // The range and open checks still apply to another channel, which then only waits once.
    if (channel != 0 && channel != 1) {
        DacWait();
        return;
    }
    // Two's complement in 16 bits: −1 becomes 65535 (low 0xFF, high 0xFF), and −32768 becomes
    // 32768 (low 0x00, high 0x80).
    uint16_t word = static_cast<uint16_t>(code < 0 ? code + 65536 : code);
    WriteRaw(ch365reg::kDacLow, static_cast<uint8_t>(word % 256));
    WriteRaw(ch365reg::kDacHigh, static_cast<uint8_t>(word / 256));
    DacWait();
    // The data bytes go first, then the channel's load strobe, then idle, each followed by the
    // optional wait.
    WriteRaw(ch365reg::kDacControl, channel == 0 ? ch365reg::kLoadX : ch365reg::kLoadY);
    DacWait();
    WriteRaw(ch365reg::kDacControl, ch365reg::kDacIdle);
    DacWait();
}

void CPciCard::ResetGalvoDac()
{
    WriteGalvoDac(0, 0);
    WriteGalvoDac(0, 1);
    // Zeroed only after both writes; a failing write leaves both positions as they were.
    m_DacPosX = 0;
    m_DacPosY = 0;
}
