#include "enginefixture.h"

#include "platform/com/safearray.h"
#include "scan_engine/scanengine.h"

#include <cmath>
#include <sstream>

namespace {

// µs of the engine's clock from the press of Shift to the last galvo or laser write that may follow it.
constexpr double kStopBoundUs = 50000.0;
constexpr int32_t kLongestDelayUs = 65535;

// The mark values that set how long the engine waits with the laser on.
struct CMarkValues {
    double mirrorStep;  // su, mm per 1000 counts: 100 makes a count of 1 mm / 100
    float speed;        // mm/s
    int32_t onLag;      // µs after the laser is switched on
    bool bPulseMode;    // an ear-mark pen's pulse mode: 3 pulses a 10-count step at 0.5 kHz
    int32_t endWait;    // µs, the end-of-vector wait after every segment

    std::string Text() const
    {
        std::ostringstream text;
        text << "mirror step " << mirrorStep << ", " << speed << " mm/s, on-lag " << onLag << " µs, "
             << (bPulseMode ? "pulse mode" : "continuous") << ", end wait " << endWait << " µs";
        return text.str();
    }
    // µs of one pass round SquarePasses' square (40 mm, four segments).
    double PassUs() const
    {
        double countsPerMm = 1000.0 / mirrorStep;
        double markUs = bPulseMode ? 40.0 * countsPerMm / 10.0 * 3 * 2000.0 : 40.0 / speed * 1e6;
        return markUs + 4.0 * endWait;
    }
};

std::vector<CMarkValues> EveryKindOfSlowMark()
{
    const std::pair<double, float> walks[] = {{1, 15000}, {1, 200}, {10, 1}, {100, 1}};
    std::vector<CMarkValues> values;
    for (const auto& [mirrorStep, speed] : walks)
        for (int32_t onLag : {0, kLongestDelayUs})
            for (bool bPulseMode : {false, true})
                for (int32_t endWait : {0, kLongestDelayUs})
                    values.push_back({mirrorStep, speed, onLag, bPulseMode, endWait});
    return values;
}

class StopReachesTheBeamTest : public CEngineTest {
protected:
    // Marks `md` with the Shift pressed `pressUs` after the job's start (negative: held before it) on a fresh host,
    // as every job of a program starts on a counter of its own. Returns the press's counter value.
    int64_t MarkWithShiftAt(int laserType, const CMarkValues& v, const std::vector<double>& md, int64_t pressUs)
    {
        CTimedKeysHost host;
        UseHost(host);
        m_Engine.MarkingInitPci(0x80, 0, 0, static_cast<int16_t>(laserType), 0, nullptr, 1);
        m_Engine.MarkingPara(v.speed, 0, 0, 0, 0, v.onLag, v.mirrorStep, 40, 0.5f, 100, v.endWait);
        CMarkParams& mark = m_State.m_Mark;
        mark.m_EndWaitFactor = 1000000;  // tenths of a µs a count: the limit decides
        if (v.bPulseMode) {
            mark.m_PulseWidth = 5;
            mark.m_PulseModeStep = 10;
            mark.m_PulsesPerStep = 3;
        }
        m_Engine.MarkingStart();
        CH365Sim_ClearTrace();
        int64_t press = pressUs < 0 ? 0 : host.PeekCounter() + pressUs;
        host.m_ShiftAt = press;
        SAFEARRAY* psa = Doubles(md);
        EXPECT_EQ(1, m_Engine.MarkingData(psa));
        SafeArrayDestroy(psa);
        EXPECT_TRUE(TakeJobStopped()) << "the job's client learns of the stop";
        EXPECT_EQ(0x80, CH365Sim_GetRegister(0xFFDE) & 0x80) << "the laser output is off at the end";
        UseHost(m_Host);
        return press;
    }

    CEngineState m_State;
    CScanEngine m_Engine{m_State};
};

// Whatever the mark values, the laser is off and the galvo stands within 50 ms of the engine's clock after
// Shift is pressed: in the on-lag, 0.3 s into the stroke at moments swept over one look period (the walk's steps,
// the pulses and the end-of-vector waits), and a Shift held before the pen goes down never lets the laser on.
// Each job starts on a fresh counter, so no look of an earlier job's clock decides when this one looks.
TEST_F(StopReachesTheBeamTest, TheLaserIsOffWithinFiftyMillisecondsOfThePressWhateverTheMarkValues)
{
    const int64_t kHeldBefore = -1;
    const int64_t presses[] = {kHeldBefore, 30000, 300000, 305000, 310000, 315000};
    for (const CMarkValues& v : EveryKindOfSlowMark()) {
        int passes = static_cast<int>(std::ceil(0.5e6 / v.PassUs()));
        for (int64_t pressUs : presses) {
            SCOPED_TRACE(v.Text() + ", press at " + std::to_string(pressUs) + " µs");
            int64_t press = MarkWithShiftAt(3, v, SquarePasses(passes), pressUs);
            double after = LastOutputUs(Trace()) - static_cast<double>(press);
            EXPECT_LT(after, kStopBoundUs) << "µs of output after the press";
            if (pressUs == kHeldBefore) {
                EXPECT_EQ(std::string::npos, GalvoText().find("L1")) << "the laser never came on";
            }
        }
    }
}

// Point records fire pulses at points without a segment to mark: a Shift held from the start fires none, and
// one pressed while they fire stops them within the bound.
TEST_F(StopReachesTheBeamTest, PointRecordsFireNothingAfterThePress)
{
    std::vector<double> md = {-20, 100};
    for (int k = 0; k < 20; ++k)
        md.insert(md.end(), {static_cast<double>(k % 5), static_cast<double>(k / 5)});
    md.push_back(0);
    const CMarkValues v{1, 200, 0, false, 0};
    for (int64_t pressUs : {int64_t{-1}, int64_t{300000}, int64_t{1000000}, int64_t{1013000}}) {
        SCOPED_TRACE("press at " + std::to_string(pressUs) + " µs");
        int64_t press = MarkWithShiftAt(2, v, md, pressUs);
        double after = LastOutputUs(Trace()) - static_cast<double>(press);
        EXPECT_LT(after, kStopBoundUs) << "µs of pulses after the press";
        if (pressUs < 0) {
            EXPECT_EQ(std::string::npos, GalvoText().find("L1")) << "no pulse fired";
        }
    }
}

}  // namespace
