/*
 * Tests the card parameter code against the simulated CH365 card and its trace. It checks step
 * sizes and periods derived from data scale and speed, and the index/value pairs each laser type
 * sends to the parameter register, with their paging and waits. It also checks clamping of power
 * and frequency, timer range checks, job values taken by ApplyMarkingPara, the software pulse
 * train and system defaults. SetUp opens the card, loads system defaults, selects page FF and
 * clears the trace, so each trace holds only the test's own calls. Each helper call builds a fresh
 * CCardParams over the one shared m_State, so clamped values it writes back are visible to the
 * test.
 */
#include "enginefixture.h"

#include "scan_engine/cardparams.h"

#include <cmath>
#include <limits>

namespace {

class CardParamsTest : public CEngineTest {
protected:
    void SetUp() override
    {
        CEngineTest::SetUp();
        m_State.m_Clock.SetTickRate(1.0);
        ASSERT_TRUE(m_State.m_Card.OpenPciCard());
        CCardParams(m_State).InitSystemParameters(-1);
        m_State.m_Card.SetPage(0xFF);
        // Cleared so the set-up's writes do not show up in Pairs or WriteText.
        CH365Sim_ClearTrace();
    }
    // The index/value pairs written to the parameter register, as "i,v" text.
    static std::string Pairs()
    {
        std::string text;
        bool bIndex = true;
        char buf[16];
        for (const CTraceLine& line : Trace()) {
            // Writes to this register alternate index then value, printed as decimal index and hex
            // value. Example: index 2 then 0x44 prints "(2,44)".
            if (line.op != 'W' || line.busAddress != 0x7BDF)
                continue;
            std::snprintf(buf, sizeof buf, bIndex ? "(%d," : "%02X)", line.value);
            text += buf;
            bIndex = !bIndex;
        }
        return text;
    }
    void Upload(int16_t type, float power, float maxPower, float frequency)
    {
        m_State.m_Sys.m_LaserType = type;
        m_State.m_Mark.m_LaserPower = power;
        m_State.m_Sys.m_MaxLaserPower = maxPower;
        m_State.m_Mark.m_LaserFrequency = frequency;
        CCardParams(m_State).UploadCardParameters();
    }

    CEngineState m_State;
};

TEST_F(CardParamsTest, StepsFromDataScaleAndSpeed)
{
    struct {
        float dataScale, markSpeed, jumpSpeed;
        int32_t markStep, markPeriod, jumpStep, jumpPeriod;
        float clampedMark;
    } cases[] = {
        {280, 100, 0, 1, 36, 0, 0, 100},            // jump speed 0 keeps the jump steps
        {280, 0.5f, 2000, 1, 3571, 8, 14, 1},       // raised to 1 mm/s
        {280, 20000, 20000, 59, 14, 59, 14, 15000},
        {1000, 1000, 500, 15, 15, 8, 16, 1000},
    };
    for (const auto& c : cases) {
        m_State.m_Sys.m_DataScale = c.dataScale;
        m_State.m_Mark = CMarkParams{};
        m_State.m_Mark.m_MarkSpeed = c.markSpeed;
        m_State.m_Mark.m_JumpSpeed = c.jumpSpeed;
        CCardParams(m_State).SetCardMarkParams();
        EXPECT_EQ(c.markStep, m_State.m_Mark.m_MarkStep) << c.markSpeed;
        EXPECT_EQ(c.markPeriod, m_State.m_Mark.m_MarkStepPeriod) << c.markSpeed;
        EXPECT_EQ(c.jumpStep, m_State.m_Mark.m_JumpStep) << c.jumpSpeed;
        EXPECT_EQ(c.jumpPeriod, m_State.m_Mark.m_JumpStepPeriod) << c.jumpSpeed;
        EXPECT_EQ(c.clampedMark, m_State.m_Mark.m_MarkSpeed);
    }
}

TEST_F(CardParamsTest, StepBeyondThirtyTwoBitsIsOverflow)
{
    // 1e9 counts/mm at 15000 mm/s needs a step beyond 32 bits, so the call fails with 6 before
    // touching the card.
    m_State.m_Sys.m_DataScale = 1e9f;
    m_State.m_Mark.m_MarkSpeed = 15000;
    EXPECT_EQ(6, ErrorNumberOf([&] { CCardParams(m_State).SetCardMarkParams(); }));
    EXPECT_EQ(0u, CH365Sim_GetTraceCount());
}

TEST_F(CardParamsTest, UploadPairsForEachLaserType)
{
    struct {
        int16_t type;
        float power, maxPower, frequency;
        const char* pairs;
    } cases[] = {
        {0, 40, 150, 10, "(0,00)(2,44)(1,04)(6,10)(5,FD)(4,BF)(3,FF)"},
        {3, 40, 150, 10, "(0,03)(2,44)(1,04)(6,10)(5,FD)(4,BF)(3,FF)"},
        {1, 40, 150, 20, "(0,01)(6,90)(5,FE)(4,D7)(3,FF)"},
        {1, 40, 150, 10, "(0,01)(6,90)(5,FE)(4,D7)(3,FF)"},  // raised to 20 kHz first
        {2, 40, 150, 10, "(0,02)(6,93)(5,FD)(4,3C)(3,FF)"},
        {5, 40, 150, 10, "(0,05)(2,44)(1,04)"},
        {4, 40, 150, 10, ""},
    };
    for (const auto& c : cases) {
        CH365Sim_ClearTrace();
        Upload(c.type, c.power, c.maxPower, c.frequency);
        EXPECT_EQ(c.pairs, Pairs()) << "type " << c.type;
        // Each upload leaves the card back on page FF.
        EXPECT_EQ(0xFF, CH365Sim_GetPage());
    }
}

TEST_F(CardParamsTest, UploadPagesWithTheWaits)
{
    Upload(4, 40, 150, 10);
    auto trace = Trace();
    // With no pairs, the trace is just the page change to 7B and back to FF, at least 100 µs
    // apart.
    ASSERT_EQ(2u, trace.size());
    EXPECT_EQ(0x7B, trace[0].value);
    EXPECT_EQ(0xFF, trace[1].value);
    EXPECT_GE(trace[1].timeUs - trace[0].timeUs, 100.0);
    CH365Sim_ClearTrace();
    Upload(5, 40, 150, 10);
    trace = Trace();
    // After the first two entries, consecutive card accesses are at least 10 µs apart.
    for (size_t i = 2; i + 1 < trace.size(); ++i)
        EXPECT_GE(trace[i + 1].timeUs - trace[i].timeUs, 10.0) << i;
}

TEST_F(CardParamsTest, LaserType1PutsThePowerIntoTheHighLatch)
{
    CCh365LatchShadows::Set(ECh365Latch::High, 0xA0);
    Upload(1, 40, 150, 20);
    // The shadow's high nibble A is kept while its low nibble becomes B, and the result is written
    // to FFDD before FFDE takes 40 then 00.
    EXPECT_EQ(0xAB, CCh365LatchShadows::Get(ECh365Latch::High));
    std::string text = WriteText();
    EXPECT_NE(std::string::npos, text.find("P FF FFDD=AB FFDE=40 FFDE=00 P FF")) << text;
}

TEST_F(CardParamsTest, PowerAndFrequencyAreClampedAndKept)
{
    // Power 200 is clamped to the 150 maximum and frequency 0.1 raised to 0.5. A full 150 / 150
    // power sends 4096 = 0x1000.
    Upload(0, 200, 150, 0.1f);
    EXPECT_EQ(150.0f, m_State.m_Mark.m_LaserPower);
    EXPECT_EQ(0.5f, m_State.m_Mark.m_LaserFrequency);
    EXPECT_EQ(0x00, CH365Sim_GetParameter(2));  // 4096 = 0x1000
    EXPECT_EQ(0x10, CH365Sim_GetParameter(1));
    Upload(0, 0.1f, 150, 60);
    EXPECT_EQ(0.2f, m_State.m_Mark.m_LaserPower);
    EXPECT_EQ(50.0f, m_State.m_Mark.m_LaserFrequency);
}

TEST_F(CardParamsTest, TimerValueOutOfRangeWritesNoPair)
{
    m_State.m_Sys.m_FixedPulseWidth = 10000;  // 65536 - 10000 x 8.17 < 0
    EXPECT_EQ(6, ErrorNumberOf([&] { Upload(0, 40, 150, 10); }));
    EXPECT_EQ(0u, CH365Sim_GetTraceCount());  // checked before the page moved
    EXPECT_EQ(0xFF, CH365Sim_GetPage());
    // 65536 - 8 * 8.17 = 65470.64, rounded to 65471. A negative time fails with 6.
    EXPECT_EQ(65471, CardTimerValue(8));
    EXPECT_EQ(6, ErrorNumberOf([] { CardTimerValue(-0.1); }));
}

TEST_F(CardParamsTest, MarkingParaOfLaserType2SetsTheSoftwarePulseTimes)
{
    m_State.m_Sys.m_LaserType = 2;
    // The seventh value is su; 1000 / su gives the 280 data scale checked below.
    CJobValues job{100, 1000, 1, 2, 3, 4, 1000.0 / 280.0, 40, 10, 150, 7};
    CCardParams(m_State).ApplyMarkingPara(job);
    const CMarkParams& mark = m_State.m_Mark;
    // The on and off times add up to 100 µs, one period at the job frequency of 10.
    EXPECT_NEAR(25.33, mark.m_PulseOnTime, 0.005);
    EXPECT_NEAR(74.67, mark.m_PulseOffTime, 0.005);
    EXPECT_EQ(20.0f, m_State.m_Sys.m_MaxLaserFrequency);
    EXPECT_NEAR(280.0f, m_State.m_Sys.m_DataScale, 1e-3);
    EXPECT_EQ(7, mark.m_EndWaitLimit);
    EXPECT_EQ(3, mark.m_LaserOnLead);
    EXPECT_EQ(1, mark.m_LaserOffLead);
    EXPECT_EQ(1, mark.m_CurrentPen);
}

TEST_F(CardParamsTest, MarkingParaWithSuZeroIsDivisionByZero)
{
    CJobValues job{100, 1000, 0, 0, 0, 0, 0.0, 40, 10, 150, 0};
    EXPECT_EQ(11, ErrorNumberOf([&] { CCardParams(m_State).ApplyMarkingPara(job); }));
    EXPECT_EQ(0u, CH365Sim_GetTraceCount());
}

// 1000 / su counts per mm must be a finite number above zero; a refused su leaves the data scale and the card as
// they were.
TEST_F(CardParamsTest, MarkingParaRefusesAStepGivingNoPositiveDataScale)
{
    const double inf = std::numeric_limits<double>::infinity();
    struct {
        double su;
        int error;
    } cases[] = {{0.0, 11}, {-1000.0 / 280.0, 5}, {-0.0, 11}, {std::nan(""), 5}, {inf, 5}, {-inf, 5}};
    for (const auto& c : cases) {
        m_State.m_Sys.m_DataScale = 280.0f;
        CJobValues job{100, 1000, 0, 0, 0, 0, c.su, 40, 10, 150, 0};
        EXPECT_EQ(c.error, ErrorNumberOf([&] { CCardParams(m_State).ApplyMarkingPara(job); })) << c.su;
        EXPECT_EQ(280.0f, m_State.m_Sys.m_DataScale) << c.su;
        EXPECT_EQ(0u, CH365Sim_GetTraceCount()) << c.su;
    }
}

TEST_F(CardParamsTest, PulseTrainSwitchesTheLaserBitCountTimes)
{
    m_State.m_Sys.m_LaserOnLevel = -1;
    m_State.m_Mark.m_PulseOnTime = 25;
    m_State.m_Mark.m_PulseOffTime = 75;
    m_State.m_Mark.m_LaserOnLead = 10;
    CCh365LatchShadows::Set(ECh365Latch::Low, 0x80);
    // With the on-level -1 and the low shadow 0x80, each pulse writes FFDE low for at least the on
    // time, then high for at least the off time.
    CCardParams(m_State).PulseLaserOutput(3);
    EXPECT_EQ("FFDE=00 FFDE=80 FFDE=00 FFDE=80 FFDE=00 FFDE=80", WriteText());
    auto trace = Trace();
    EXPECT_GE(trace[1].timeUs - trace[0].timeUs, 25.0);
    EXPECT_GE(trace[2].timeUs - trace[1].timeUs, 75.0);
    CH365Sim_ClearTrace();
    // A count of 0.4 produces no switch at all.
    CCardParams(m_State).PulseLaserOutput(0.4);
    EXPECT_EQ(0u, CH365Sim_GetTraceCount());
}

TEST_F(CardParamsTest, SystemDefaultsLeaveTheLatchShadows)
{
    CCh365LatchShadows::Set(ECh365Latch::Low, 0x5A);
    m_State.m_Sys.m_DataScale = 1;
    // -1 resets the data scale to 280 but leaves both latch shadows as they were.
    CCardParams(m_State).InitSystemParameters(-1);
    EXPECT_EQ(280.0f, m_State.m_Sys.m_DataScale);
    EXPECT_EQ(0x5A, CCh365LatchShadows::Get(ECh365Latch::Low));
    // 0 also fills the orientation tables, each indexed as orientation, axis, then entry.
    CCardParams(m_State).InitSystemParameters(0);
    EXPECT_EQ(1, m_State.m_Orientation[1][0][0].m_Channel);   // orientation 1: X+ on channel 1
    EXPECT_EQ(-1, m_State.m_Orientation[1][1][0].m_Sign);     // Y+ on channel 0, negative
    EXPECT_EQ(-1, m_State.m_Orientation[2][0][0].m_Sign);
}

}  // namespace
