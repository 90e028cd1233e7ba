/*
 * Drives the vector output stage through Out() on the fixture's m_State and judges what reached
 * the simulated card, either as galvo text of X, Y and L writes or as raw trace lines with their
 * times. Most cases first reset the DAC codes, the last corrected and current positions and the
 * trace, so the text holds one move alone. The tests cover orientation, stepping along a line,
 * step and wait timing, the Shift stop, pulse mode, drum stepping, flying drift, recording, and
 * failures of correction and DAC range.
 */
#include "scan_engine/calibrationgrid.h"
#include "scan_engine/tests/vectoroutputtest.h"

#include <fstream>
#include <sstream>

namespace {

class VectorOutputTest : public CVectorOutputTest {};

TEST_F(VectorOutputTest, OrientationDecidesChannelAndSign)
{
    struct {
        int32_t orientation;
        const char* galvo;
    } cases[] = {
        {0, "X10 Y3"},
        {1, "Y10 X-3"},   // channel 0 follows -y, channel 1 follows x
        {2, "X-10 Y-3"},
        {3, "Y-10 X3"},
    };
    // m_CurX and m_CurY keep the logical point 10,3 for every orientation; only the channel and
    // sign that are written change. For example, orientation 3 writes -x on channel 1 and y on
    // channel 0.
    for (const auto& c : cases) {
        m_State.m_Sys.m_Orientation = c.orientation;
        m_State.m_Card.ResetGalvoDac();
        m_State.m_LastCorrX = m_State.m_LastCorrY = 0;
        CH365Sim_ClearTrace();
        Out().OutputGalvoXY(10, 3);
        EXPECT_EQ(c.galvo, GalvoText()) << "orientation " << c.orientation;
        EXPECT_EQ(10, m_State.m_CurX);
        EXPECT_EQ(3, m_State.m_CurY);
    }
    // Orientation 1 moves channel 1 up along x and leaves channel 0 alone; 2 moves channel 0 down.
    m_State.m_Sys.m_Orientation = 1;
    m_State.m_Card.ResetGalvoDac();
    m_State.m_LastCorrX = m_State.m_LastCorrY = m_State.m_CurX = m_State.m_CurY = 0;
    CH365Sim_ClearTrace();
    // With m_JumpSpeed 0 the jump is one write rather than a series of steps.
    m_State.m_Mark.m_JumpSpeed = 0;
    Out().MoveMarkTo(0, 0, 10, 0);
    EXPECT_EQ("Y10", GalvoText());
}

TEST_F(VectorOutputTest, StepsFollowTheLineAndEndOnThePoint)
{
    struct {
        int32_t step;
        float x2, y2;
        const char* galvo;
    } cases[] = {
        {4, 10, 3, "X4 X8 X10 Y3"},         // nx 2, ny 0, then the last step to the end
        {4, 0, -8, "Y-4 Y-8"},
        {2, 4, 4, "X2 Y2 X4 Y4"},
        {3, 9, 3, "X3 X6 Y3 X9"},
        {5, 3, 2, "X3 Y2"},                 // shorter than one step: only the final step
    };
    // The line ends on its exact end point even when its length is not a whole number of steps,
    // and an unchanged axis code is not written again. For step 4 to 0,-8 the steps reach -4 and
    // -8, and the final step adds nothing.
    for (const auto& c : cases) {
        m_State.m_Card.ResetGalvoDac();
        m_State.m_LastCorrX = m_State.m_LastCorrY = m_State.m_CurX = m_State.m_CurY = 0;
        m_State.m_Mark.m_MarkStep = c.step;
        // With the pen down, MoveMarkTo steps along the line instead of jumping.
        PenDown();
        CH365Sim_ClearTrace();
        Out().MoveMarkTo(0, 0, c.x2, c.y2);
        EXPECT_EQ(c.galvo, GalvoText()) << c.step << " " << c.x2 << "," << c.y2;
    }
}

TEST_F(VectorOutputTest, EachAxisStepsNoSoonerThanItsPeriod)
{
    m_State.m_Mark.m_MarkStep = 1;
    m_State.m_Mark.m_MarkStepPeriod = 20;
    PenDown();
    Out().MoveMarkTo(0, 0, 4, 0);
    std::vector<double> times;
    // Writes of 0xC8 to 0xFFCF are the events timed here; the four-count move at step 1 gives four
    // of them.
    for (const CTraceLine& line : Trace())
        if (line.busAddress == 0xFFCF && line.value == 0xC8)
            times.push_back(line.timeUs);
    ASSERT_EQ(4u, times.size());
    for (size_t i = 1; i < times.size(); ++i)
        EXPECT_GE(times[i] - times[i - 1], 20.0);
}

TEST_F(VectorOutputTest, JumpInOneMoveAndItsWait)
{
    struct {
        float factor, limit;
        double minWait, maxWait;
    } cases[] = {
        {0, 0, 0, 10},        // no wait
        {2, 1000, 20, 30},    // 10 counts x 2 µs
        {2, 5, 5, 15},        // at most the limit
    };
    // The wait after the last write is the length times m_JumpWaitFactor µs, capped at
    // m_JumpWaitLimit: 10 × 2 gives 20 µs, and a limit of 5 gives 5.
    for (const auto& c : cases) {
        m_State.m_Card.ResetGalvoDac();
        m_State.m_LastCorrX = m_State.m_LastCorrY = m_State.m_CurX = m_State.m_CurY = 0;
        m_State.m_Mark.m_JumpSpeed = 0;
        m_State.m_Mark.m_JumpWaitFactor = c.factor;
        m_State.m_Mark.m_JumpWaitLimit = c.limit;
        CH365Sim_ClearTrace();
        Out().MoveMarkTo(0, 0, 10, 0);
        double end = Now();
        auto trace = Trace();
        EXPECT_EQ("X10", GalvoText());
        EXPECT_GE(end - trace.back().timeUs, c.minWait);
        EXPECT_LT(end - trace.back().timeUs, c.maxWait);
    }
}

TEST_F(VectorOutputTest, EndOfVectorWait)
{
    struct {
        float x2;
        double wait;
    } cases[] = {{30, 60}, {100, 100}, {0, 0}};
    // m_MarkStep 1000 exceeds every case, so each move is one final step.
    m_State.m_Mark.m_EndWaitFactor = 20;
    m_State.m_Mark.m_EndWaitLimit = 100;
    m_State.m_Mark.m_MarkStep = 1000;
    for (const auto& c : cases) {
        m_State.m_Card.ResetGalvoDac();
        m_State.m_LastCorrX = m_State.m_LastCorrY = m_State.m_CurX = m_State.m_CurY = 0;
        PenDown();
        CH365Sim_ClearTrace();
        double start = Now();
        Out().MoveMarkTo(0, 0, c.x2, 0);
        double end = Now();
        auto trace = Trace();
        if (c.x2 == 0) {
            // A zero-length segment outputs nothing and does not wait.
            EXPECT_TRUE(trace.empty());
            EXPECT_LT(end - start, 5.0);
            continue;
        }
        // 30 counts wait at least 60 µs and 100 counts wait the 100 µs limit, each with 5 µs of
        // slack.
        EXPECT_GE(end - trace.back().timeUs, c.wait);
        EXPECT_LT(end - trace.back().timeUs, c.wait + 5);
    }
}

TEST_F(VectorOutputTest, AfterShiftTheNextSegmentOnlySwitchesTheLaserOffOnce)
{
    m_State.m_Mark.m_MarkStep = 1;
    // Holding Shift while the pen is lifted notes the stop as m_bStop -1 without a message box,
    // and a later pen-down request is then ignored.
    Out().SetPen(-1);
    m_Host.SetKeyDown(EHostKey::Shift, true);
    Out().SetPen(0);
    m_Host.SetKeyDown(EHostKey::Shift, false);
    EXPECT_EQ(-1, m_State.m_bStop);
    EXPECT_TRUE(m_Host.Boxes().empty());
    Out().SetPen(-1);
    EXPECT_EQ(0, m_State.m_Pen);
    m_State.m_Pen = -1;  // as a pen left down when the stop came
    CH365Sim_ClearTrace();
    // Only the first of the two segments writes anything, switching the laser off once.
    Out().MoveMarkTo(0, 0, 5, 5);
    Out().MoveMarkTo(5, 5, 9, 9);
    EXPECT_EQ("L0", GalvoText());
}

TEST_F(VectorOutputTest, PulseModeFiresItsBurstAfterEveryStep)
{
    CMarkParams& mark = m_State.m_Mark;
    mark.m_PulseWidth = 5;        // 5 / 2.6 -> 1, so two on-writes per pulse
    mark.m_PulsesPerStep = 3;
    mark.m_LaserFrequency = 20;   // 50 µs
    mark.m_PulseModeStep = 5;
    PenDown();
    Out().MoveMarkTo(0, 0, 10, 0);
    // m_PulseModeStep 5 splits the 10-count move into X5 and X10, and each step is followed by
    // three pulses of two on-writes and an off-write.
    EXPECT_EQ("X5 L1 L1 L0 L1 L1 L0 L1 L1 L0 X10 L1 L1 L0 L1 L1 L0 L1 L1 L0", GalvoText());
    std::vector<double> pulseStarts;
    std::string last = "L0";
    for (const CTraceLine& line : Trace()) {
        if (line.busAddress != 0xFFDE)
            continue;
        // Bit 0x80 set at 0xFFDE reads as laser off. A pulse starts at each off-to-on change, and
        // the starts stay at least the 50 µs period apart.
        std::string event = (line.value & 0x80) ? "L0" : "L1";
        if (event == "L1" && last == "L0")
            pulseStarts.push_back(line.timeUs);
        last = event;
    }
    ASSERT_EQ(6u, pulseStarts.size());
    for (size_t i = 1; i < pulseStarts.size(); ++i)
        EXPECT_GE(pulseStarts[i] - pulseStarts[i - 1], 50.0);
}

TEST_F(VectorOutputTest, DrumModeTurnsTheDrumInsteadOfX)
{
    m_State.m_Sys.m_DataScale = 280.0f;
    m_State.m_Sys.m_DrumStepsPerRev = 2000;
    m_State.m_bDrumMode = true;
    m_State.m_DrumDiameter = 20;
    // 2800 / 280 is 10 mm, and a 20 mm drum turns about 62.83 mm per revolution. So 10 / 62.83 ×
    // 2000 steps is about 318.3, giving 318 pulses on bit 0x02 of 0xFFDE, while X is never
    // written.
    Out().MoveSpotTo(2800, 0, 0);
    EXPECT_EQ(318, m_State.m_DrumPos);
    int pulses = 0;
    for (const CTraceLine& line : Trace())
        if (line.busAddress == 0xFFDE && (line.value & 0x02))
            ++pulses;
    EXPECT_EQ(318, pulses);
    EXPECT_EQ(std::string::npos, GalvoText().find('X'));
    EXPECT_EQ(2800, m_State.m_CurX);
}

// Makes the backward limit input active once the drum has taken `m_After` steps.
class CLimitHost : public CScriptedHostServices {
public:
    // On each counter read it rescans the whole trace for drum pulses. From m_After on, it sets
    // the inputs with bit 3 cleared and all other bits set, then returns the normal counter value.
    int64_t CounterNow() override
    {
        int pulses = 0;
        size_t count = CH365Sim_GetTraceCount();
        for (size_t i = 0; i < count; ++i) {
            CH365SimTraceEntry e{};
            CH365Sim_GetTraceEntry(i, &e);
            if (e.op == 'W' && e.busAddress == 0xFFDE && (e.value & 0x02))
                ++pulses;
        }
        if (pulses >= m_After)
            CH365Sim_SetInputs(static_cast<uint16_t>(~(1u << 3)));
        return CScriptedHostServices::CounterNow();
    }
    int m_After = 2;
};

TEST_F(VectorOutputTest, ALimitInputStopsTheDrumKeepingTheStepsDone)
{
    CLimitHost host;
    // This local host stands in for the fixture's host during the move and is put back before it
    // goes out of scope.
    SetHostServices(&host);
    Out().MoveStepAxis(-5, 1);
    // The move of -5 stops after the two steps taken before the input changed, keeping -2 and the
    // backward direction.
    EXPECT_EQ(-2, m_State.m_DrumPos);
    EXPECT_EQ(-1, m_State.m_DrumDirection);
    SetHostServices(&m_Host);
}

TEST_F(VectorOutputTest, DrumRampSlowsTheFirstAndLastSteps)
{
    m_State.m_Sys.m_StepperRampLength = 2;
    m_State.m_Sys.m_StepperStartPeriod = 310;
    m_State.m_Mark.m_StepperBasePeriod = 100;  // base 110, increment 100 per ramp step
    Out().MoveStepAxis(6, 1);
    std::vector<double> pulses;
    double start = Trace().front().timeUs;
    for (const CTraceLine& line : Trace())
        if (line.busAddress == 0xFFDE && (line.value & 0x02))
            pulses.push_back(line.timeUs);
    ASSERT_EQ(6u, pulses.size());
    // Each wait runs from the end of the previous 10 µs pulse: periods 210, 110, 110, 110, 210, 310.
    double expected[] = {120, 120, 120, 220, 320};
    for (size_t i = 1; i < pulses.size(); ++i) {
        EXPECT_GE(pulses[i] - pulses[i - 1], expected[i - 1]) << i;
        // Each gap may exceed its minimum by up to 30 µs.
        EXPECT_LT(pulses[i] - pulses[i - 1], expected[i - 1] + 30) << i;
    }
    EXPECT_GE(pulses[0] - start, 210.0);
    EXPECT_EQ(6, m_State.m_DrumPos);
}

TEST_F(VectorOutputTest, FlyingModeAddsTheDriftSinceTheJobStart)
{
    m_State.m_Sys.m_Mode = 2;
    m_State.m_Sys.m_FlyingSpeedX = 1.0f;  // counts per ms
    // 2000 µs at 1 count per ms is 2 counts of drift, written as X2, and a start 3000 µs back
    // later gives 3. m_Card.m_DacPosX stays 0 throughout.
    m_State.m_FlyingStartTime = m_State.m_Clock.GetTimeMicroseconds() - 2000;
    Out().MoveGalvoTimed(1, 0, 5);
    EXPECT_EQ("X2 Y5", GalvoText());
    EXPECT_EQ(0, m_State.m_Card.m_DacPosX);
    CH365Sim_ClearTrace();
    m_State.m_FlyingStartTime = m_State.m_Clock.GetTimeMicroseconds() - 3000;
    Out().MoveGalvoTimed(0, 2, 0);
    EXPECT_EQ("X3", GalvoText());
}

TEST_F(VectorOutputTest, RecordModeStoresSegmentsAndExportsPlt)
{
    // With m_bRecord nonzero, moves become stored segments and make no card writes, while m_CurX
    // still follows the end points.
    m_State.m_bRecord = -1;
    Out().SetPen(-1);
    Out().MoveMarkTo(0, 0, 5, 5);
    Out().MoveMarkTo(5, 5, 9, 0);
    Out().SetPen(0);
    Out().MoveMarkTo(9, 0, 20, 20);
    Out().SetPen(-1);
    Out().MoveMarkTo(20, 20, 30, 30);
    Out().MoveMarkTo(30, 30, -4, -7);
    EXPECT_EQ(0u, CH365Sim_GetTraceCount());
    EXPECT_EQ(-4, m_State.m_CurX);
    Out().WritePltExport(m_Dir);
    std::ifstream in(m_Dir + "/Mark_data_plt_file.plt", std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    // The export has one CRLF line per segment, PD if the pen was down and PU if it was up,
    // followed by the end point.
    EXPECT_EQ("PD5 5;\r\nPD9 0;\r\nPU20 20;\r\nPD30 30;\r\nPD-4 -7;\r\n", bytes.str());
}

TEST_F(VectorOutputTest, RecordCapacityIsChecked)
{
    m_State.m_RecordedSegments.resize(600001);
    // With 600001 segments already stored, a further one raises error 9 and the store does not
    // grow.
    EXPECT_EQ(9, ErrorNumberOf([&] { Out().RecordSegment(0, 0, 1, 1); }));
    EXPECT_EQ(600001u, m_State.m_RecordedSegments.size());
}

TEST_F(VectorOutputTest, CorrectionBeyondTheFieldSwitchesTheLaserOffAndFails)
{
    auto tables = std::make_shared<CGridTables>();
    tables->m_X.assign(kGridEntries, 0);
    tables->m_Y.assign(kGridEntries, 0);
    tables->m_X[1024 * 2048 + 2047] = 40;  // the last node of the row of y = 0
    m_State.m_Grid.m_pTables = tables;
    // A nonzero m_bLoaded makes output go through these tables.
    m_State.m_Grid.m_bLoaded = -1;
    Out().SetPen(-1);
    CH365Sim_ClearTrace();
    try {
        // x 65500 corrects beyond the field. This gives one laser-off write, no message box, m_Pen
        // back to 0, and error 6 with the calibration text.
        Out().OutputGalvoXY(65500, 0);
        ADD_FAILURE() << "no error";
    } catch (const CVbError& e) {
        EXPECT_EQ(6, e.Number());
        EXPECT_STREQ("校准错误", e.what());
    }
    EXPECT_EQ("L0", GalvoText());
    EXPECT_TRUE(m_Host.Boxes().empty());
    EXPECT_EQ(0, m_State.m_Pen);
}

TEST_F(VectorOutputTest, DacCodesBeyondSixteenBitsWriteNothing)
{
    m_State.m_Mark.m_JumpSpeed = 0;
    // 40000 counts raise error 6 before either channel is written.
    EXPECT_EQ(6, ErrorNumberOf([&] { Out().OutputGalvoXY(40000, 0); }));
    EXPECT_EQ("", GalvoText());
}

}  // namespace
