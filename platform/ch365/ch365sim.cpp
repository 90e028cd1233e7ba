// The simulated CH365 card: page register, output latches, inputs, the two galvo DACs and the laser
// parameter register, with a trace of every access.
#include "platform/ch365/ch365dll.h"
#include "platform/ch365/ch365registers.h"
#include "platform/system/monotonic.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <vector>

namespace {

using namespace ch365bus;
// Trace ring size, 1 << 22 = 4,194,304 entries; once the ring is full, each new entry overwrites
// the oldest.
constexpr size_t kTraceCapacity = size_t(1) << 22;

// Default trace clock: monotonic nanoseconds divided by 1e3 give microseconds, and the context is
// ignored.
double MonotonicUs(void*) { return static_cast<double>(MonotonicNs()) / 1e3; }

class CSimCard {
public:
    CSimCard()
    {
        // The card reads as absent only when CH365SIM_ABSENT starts with '1'; CH365Sim_SetAbsent
        // can change this later, and only Open checks it.
        const char* absent = std::getenv("CH365SIM_ABSENT");
        m_bAbsent = absent && absent[0] == '1';
        // Address space only: pages are touched as the trace fills, and it never moves while it grows.
        m_Trace.reserve(kTraceCapacity);
        ResetLocked();
    }
    // Runs when the static card is destroyed at process exit: with CH365SIM_TRACE set, the trace
    // goes to that file, and WriteTrace takes m_Mutex by itself.
    ~CSimCard()
    {
        if (const char* path = std::getenv("CH365SIM_TRACE"))
            WriteTrace(path);
    }

    std::mutex m_Mutex;

    // The caller holds m_Mutex. Registers, parameters and DACs go to -1 (never written) and inputs
    // to 0xFFFF, all high. The card ends closed, so it must be opened again. The absent flag, the
    // trace switch and the time source are kept.
    void ResetLocked()
    {
        m_bOpen = false;
        m_Page = 0;
        m_Registers.fill(-1);
        m_Parameters.fill(-1);
        m_Dac = {-1, -1};
        m_Inputs = 0xFFFF;
        m_bParamIndexNext = true;
        m_Trace.clear();
        m_TraceStart = 0;
    }

    // Only device 0 exists: it opens as handle 1, and any other index or an absent card gives -1.
    intptr_t Open(uint32_t index)
    {
        if (index != 0 || m_bAbsent)
            return -1;
        m_bOpen = true;
        return 1;
    }

    bool SetPage(uint32_t index, uint32_t page)
    {
        if (index != 0 || !m_bOpen)
            return false;
        m_Page = static_cast<uint8_t>(page);
        // Every page change, even to the same page, makes the parameter register expect an index
        // byte again.
        m_bParamIndexNext = true;
        Trace('P', 0, m_Page);
        return true;
    }

    bool Write(uint32_t index, uint32_t address, uint8_t value)
    {
        if (index != 0 || !m_bOpen || address > 0xFF)
            return false;
        // The current page is the high byte and the I/O address the low byte, e.g. page 0x7B with
        // address 0xDF gives 0x7BDF; the access is traced before it is stored.
        uint16_t bus = static_cast<uint16_t>(m_Page << 8 | address);
        Trace('W', bus, value);
        m_Registers[bus] = value;
        // A load byte on the control register copies high << 8 | low into DAC 0 (0xC8) or DAC 1
        // (0x8C), e.g. high 0x7F and low 0xFF give 0x7FFF. A data byte never written (-1) counts
        // as 0xFF through the mask. Other control bytes, the idle 0xCC among them, leave both DACs
        // alone.
        if (bus == kDacControl && (value == kLoadX || value == kLoadY))
            m_Dac[value == kLoadX ? 0 : 1] = (m_Registers[kDacHigh] & 0xFF) << 8 | (m_Registers[kDacLow] & 0xFF);
        else if (bus == kParameter)
            WriteParameter(value);
        return true;
    }

    bool Read(uint32_t index, uint32_t address, uint8_t* pValue)
    {
        if (index != 0 || !m_bOpen || address > 0xFF || !pValue)
            return false;
        uint16_t bus = static_cast<uint16_t>(m_Page << 8 | address);
        uint8_t value = 0xFF;  // nothing drives the bus
        // Inputs 0-7 answer only at 0xFF1F, and inputs 8-15 at both 0x77DF and 0xFFDF; every other
        // address, 0x1F on another page included, reads 0xFF.
        if (bus == kInputsLow)
            value = static_cast<uint8_t>(m_Inputs & 0xFF);
        else if (bus == kInputsHighPaged || bus == kInputsHigh)
            value = static_cast<uint8_t>(m_Inputs >> 8);
        *pValue = value;
        Trace('R', bus, value);
        return true;
    }

    void Trace(char op, uint16_t bus, uint8_t value)
    {
        // While tracing is off the clock is not called either, so a counting time source does not
        // advance for untraced accesses.
        if (!m_bTrace)
            return;
        CH365SimTraceEntry entry{m_pfnNowUs(m_pTimeContext), op, bus, value};
        if (m_Trace.size() < kTraceCapacity) {
            m_Trace.push_back(entry);
        } else {
            // Once the ring is full, the oldest entry at m_TraceStart is overwritten and the start
            // moves on, so index 0 in TraceEntry stays the oldest entry kept.
            m_Trace[m_TraceStart] = entry;
            m_TraceStart = (m_TraceStart + 1) % kTraceCapacity;
        }
    }

    bool TraceEntry(size_t index, CH365SimTraceEntry* pEntry) const
    {
        if (index >= m_Trace.size() || !pEntry)
            return false;
        *pEntry = m_Trace[(m_TraceStart + index) % m_Trace.size()];
        return true;
    }

    bool WriteTrace(const char* path)
    {
        // Locks by itself, so callers must not hold m_Mutex, which a thread cannot lock twice; for
        // this reason CH365Sim_WriteTrace calls it outside Locked.
        std::lock_guard<std::mutex> lock(m_Mutex);
        FILE* f = std::fopen(path, "w");
        if (!f)
            return false;
        for (size_t i = 0; i < m_Trace.size(); ++i) {
            CH365SimTraceEntry e{};
            TraceEntry(i, &e);
            // Page entries have no bus address, so their lines hold only the time and the page.
            if (e.op == 'P')
                std::fprintf(f, "%.3f P %02X\n", e.timeUs, e.value);
            else
                std::fprintf(f, "%.3f %c %04X %02X\n", e.timeUs, e.op, e.busAddress, e.value);
        }
        return std::fclose(f) == 0;
    }

    bool m_bAbsent = false;
    bool m_bOpen = false;
    bool m_bTrace = true;
    uint8_t m_Page = 0;
    uint16_t m_Inputs = 0xFFFF;
    std::array<int32_t, 0x10000> m_Registers{};
    std::array<int32_t, 256> m_Parameters{};
    std::array<int32_t, 2> m_Dac{};
    std::vector<CH365SimTraceEntry> m_Trace;
    size_t m_TraceStart = 0;
    double (*m_pfnNowUs)(void*) = MonotonicUs;
    void* m_pTimeContext = nullptr;

private:
    // The parameter register takes an index byte, then a value byte.
    void WriteParameter(uint8_t value)
    {
        // Since the last page change, odd writes pick the index and even writes store a value
        // there; e.g. 0, 3, 2, 0xDE set parameter 0 to 3 and parameter 2 to 0xDE.
        if (m_bParamIndexNext)
            m_ParamIndex = value;
        else
            m_Parameters[m_ParamIndex] = value;
        m_bParamIndexNext = !m_bParamIndexNext;
    }

    bool m_bParamIndexNext = true;
    uint8_t m_ParamIndex = 0;
};

CSimCard& Card()
{
    // A function-local static: it is built on first use, thread-safe, and destroyed at exit, which
    // is when the trace file gets written.
    static CSimCard s_Card;
    return s_Card;
}

// Every exported call runs here under the one card mutex, so calls from different threads are
// serialised and each trace entry is in the same order as its effect.
template <class F> auto Locked(F f)
{
    CSimCard& card = Card();
    std::lock_guard<std::mutex> lock(card.m_Mutex);
    return f(card);
}

}  // namespace

extern "C" {

intptr_t CH365mOpenDevice(uint32_t iIndex, int32_t, int32_t)
{
    return Locked([&](CSimCard& c) { return c.Open(iIndex); });
}

void CH365mCloseDevice(uint32_t iIndex)
{
    Locked([&](CSimCard& c) {
        if (iIndex == 0)
            c.m_bOpen = false;
        return 0;
    });
}

int32_t CH365mSetA15_A8(uint32_t iIndex, uint32_t iAddr15_8)
{
    return Locked([&](CSimCard& c) { return c.SetPage(iIndex, iAddr15_8) ? 1 : 0; });
}

int32_t CH365mReadIoByte(uint32_t iIndex, uint32_t iAddr, uint8_t* oByte)
{
    return Locked([&](CSimCard& c) { return c.Read(iIndex, iAddr, oByte) ? 1 : 0; });
}

int32_t CH365mWriteIoByte(uint32_t iIndex, uint32_t iAddr, uint8_t iByte)
{
    return Locked([&](CSimCard& c) { return c.Write(iIndex, iAddr, iByte) ? 1 : 0; });
}

int32_t CH365ReadIoByte(uint32_t iAddr, uint8_t* oByte) { return CH365mReadIoByte(0, iAddr, oByte); }

int32_t CH365WriteIoByte(uint32_t iAddr, uint8_t iByte) { return CH365mWriteIoByte(0, iAddr, iByte); }

void CH365Sim_Reset()
{
    Locked([](CSimCard& c) {
        c.ResetLocked();
        return 0;
    });
}

void CH365Sim_SetAbsent(int32_t bAbsent)
{
    Locked([&](CSimCard& c) { return c.m_bAbsent = bAbsent != 0; });
}

void CH365Sim_SetInputs(uint16_t levels)
{
    Locked([&](CSimCard& c) { return c.m_Inputs = levels; });
}

int32_t CH365Sim_GetRegister(uint16_t busAddress)
{
    return Locked([&](CSimCard& c) { return c.m_Registers[busAddress]; });
}

int32_t CH365Sim_GetDac(int32_t channel)
{
    // Only channels 0 and 1 exist; any other channel gives -1, as does a DAC not loaded since
    // reset.
    return Locked([&](CSimCard& c) { return channel == 0 || channel == 1 ? c.m_Dac[channel] : -1; });
}

int32_t CH365Sim_GetParameter(int32_t index)
{
    return Locked([&](CSimCard& c) { return index >= 0 && index < 256 ? c.m_Parameters[index] : -1; });
}

uint8_t CH365Sim_GetPage()
{
    return Locked([](CSimCard& c) { return c.m_Page; });
}

void CH365Sim_SetTraceEnabled(int32_t bEnabled)
{
    Locked([&](CSimCard& c) { return c.m_bTrace = bEnabled != 0; });
}

size_t CH365Sim_GetTraceCount()
{
    return Locked([](CSimCard& c) { return c.m_Trace.size(); });
}

int32_t CH365Sim_GetTraceEntry(size_t index, CH365SimTraceEntry* pEntry)
{
    return Locked([&](CSimCard& c) { return c.TraceEntry(index, pEntry) ? 1 : 0; });
}

void CH365Sim_ClearTrace()
{
    Locked([](CSimCard& c) {
        c.m_Trace.clear();
        c.m_TraceStart = 0;
        return 0;
    });
}

// A null clock brings back the monotonic default and drops the context.
void CH365Sim_SetTimeSource(double (*pfnNowUs)(void*), void* pContext)
{
    Locked([&](CSimCard& c) {
        c.m_pfnNowUs = pfnNowUs ? pfnNowUs : MonotonicUs;
        c.m_pTimeContext = pfnNowUs ? pContext : nullptr;
        return 0;
    });
}

int32_t CH365Sim_WriteTrace(const char* path) { return path && Card().WriteTrace(path) ? 1 : 0; }
}
