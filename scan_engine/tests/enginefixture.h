#pragma once
// A fresh scripted host (a 1 MHz virtual counter that advances one tick per reading), a fresh simulated card
// whose trace runs on the same counter, cleared latch shadows and a temporary program folder.
#include "platform/ch365/ch365dll.h"
#include "platform/ch365/latchshadows.h"
#include "platform/com/combase.h"
#include "platform/com/hostservices.h"
#include "platform/com/safearray.h"
#include "scan_engine/vbruntime.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

struct CTraceLine {
    double timeUs;
    char op;
    int busAddress;
    int value;
};

class CEngineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "vorkel-XXXXXX").string();
        m_Dir = mkdtemp(pattern.data());
        m_OldFolder = CoGetProgramFolder();
        CoSetProgramFolder(m_Dir);
        CH365Sim_Reset();
        CH365Sim_SetAbsent(0);
        UseHost(m_Host);
        CCh365LatchShadows::Set(ECh365Latch::Low, 0);
        CCh365LatchShadows::Set(ECh365Latch::High, 0);
    }
    void TearDown() override
    {
        CH365Sim_SetTimeSource(nullptr, nullptr);
        SetHostServices(nullptr);
        CoSetProgramFolder(m_OldFolder);
        std::error_code ec;
        std::filesystem::remove_all(m_Dir, ec);
    }

    // The engine's host, whose counter also times the card's trace.
    static void UseHost(CScriptedHostServices& host)
    {
        SetHostServices(&host);
        CH365Sim_SetTimeSource([](void* p) { return static_cast<double>(static_cast<CScriptedHostServices*>(p)->PeekCounter()); },
                               &host);
    }

    static std::vector<CTraceLine> Trace()
    {
        std::vector<CTraceLine> lines;
        for (size_t i = 0; i < CH365Sim_GetTraceCount(); ++i) {
            CH365SimTraceEntry e{};
            CH365Sim_GetTraceEntry(i, &e);
            lines.push_back({e.timeUs, e.op, e.busAddress, e.value});
        }
        return lines;
    }

    // The trace's writes and page changes as text: "P FF", "FFDE=80", ... (reads left out).
    static std::string WriteText()
    {
        std::string text;
        char buf[32];
        for (const CTraceLine& line : Trace()) {
            if (line.op == 'R')
                continue;
            if (line.op == 'P')
                std::snprintf(buf, sizeof buf, "P %02X", line.value);
            else
                std::snprintf(buf, sizeof buf, "%04X=%02X", line.busAddress, line.value);
            text += (text.empty() ? "" : " ") + std::string(buf);
        }
        return text;
    }

    // The trace as galvo and laser events: "X4" / "Y-3" a DAC code loaded into channel 0 / 1, "L1" / "L0"
    // output 7 written low (laser on at the set-up's on-level) / high.
    static std::string GalvoText()
    {
        std::string text;
        int low = 0, high = 0;
        for (const CTraceLine& line : Trace()) {
            if (line.op != 'W')
                continue;
            std::string event;
            if (line.busAddress == 0xFFDB)
                low = line.value;
            else if (line.busAddress == 0xFFD7)
                high = line.value;
            else if (line.busAddress == 0xFFCF && (line.value == 0xC8 || line.value == 0x8C))
                event = (line.value == 0xC8 ? "X" : "Y") + std::to_string(static_cast<int16_t>(high << 8 | low));
            else if (line.busAddress == 0xFFDE)
                event = (line.value & 0x80) ? "L0" : "L1";
            if (!event.empty())
                text += (text.empty() ? "" : " ") + event;
        }
        return text;
    }

    static int ErrorNumberOf(const std::function<void()>& call)
    {
        try {
            call();
        } catch (const CVbError& e) {
            return e.Number();
        }
        return 0;
    }

    CScriptedHostServices m_Host;
    std::string m_Dir;
    std::string m_OldFolder;
};

// A one-dimension array of doubles, as a client passes its records; the caller destroys it.
inline SAFEARRAY* Doubles(const std::vector<double>& values)
{
    SAFEARRAY* psa = SafeArrayCreateVector(VT_R8, 0, static_cast<ULONG>(values.size()));
    std::copy(values.begin(), values.end(), static_cast<double*>(psa->pvData));
    return psa;
}

// One polyline going `passes` times round a square of 10 mm sides, closed by 0.0: the pen goes down once at its
// start and up once at its end.
inline std::vector<double> SquarePasses(int passes)
{
    const double corners[4][2] = {{10, 0}, {10, 10}, {0, 10}, {0, 0}};
    std::vector<double> md = {4.0 * passes + 1, 0, 0};
    for (int pass = 0; pass < passes; ++pass)
        for (const auto& corner : corners)
            md.insert(md.end(), {corner[0], corner[1]});
    md.push_back(0);
    return md;
}

// The scripted host with the Shift pressed at a time of the engine's counter, and the laser output and the
// counter noted when a box is shown.
class CTimedKeysHost : public CScriptedHostServices {
public:
    bool IsKeyDown(EHostKey key) override
    {
        if (key == EHostKey::Shift)
            return PeekCounter() >= m_ShiftAt;
        return CScriptedHostServices::IsKeyDown(key);
    }
    EMsgBoxAnswer MessageBox(const std::string& text, const std::string& title, EMsgBoxButtons buttons,
                             EMsgBoxIcon icon) override
    {
        m_LatchAtBox = CH365Sim_GetRegister(0xFFDE);
        m_CounterAtBox = PeekCounter();
        return CScriptedHostServices::MessageBox(text, title, buttons, icon);
    }
    int64_t m_ShiftAt = INT64_MAX;
    int32_t m_LatchAtBox = -1;
    int64_t m_CounterAtBox = -1;
};

// The trace time of the last galvo or laser write.
inline double LastOutputUs(const std::vector<CTraceLine>& trace)
{
    double last = 0;
    for (const CTraceLine& line : trace)
        if (line.op == 'W' && (line.busAddress == 0xFFCF || line.busAddress == 0xFFDE))
            last = line.timeUs;
    return last;
}
