/*
 * Tests CScanEngine against a simulated CH365 card. Each test sets the card up through
 * MarkingInitPci, usually with SetUp3, and clears the simulator's trace. It then calls one engine
 * entry point and compares the recorded writes, latch shadows, DAC codes and CEngineState fields
 * with expected values. The fixture keeps every mark-data SAFEARRAY it builds and frees them after
 * the test. CRecordingSink turns the record walk into a call string. PenSwitchTest presets the
 * four laser delays. The stop tests swap in host services that hold keys, press them at set
 * counter values or answer message boxes, and restore the fixture's host afterwards.
 */
#include "enginefixture.h"

#include "platform/com/safearray.h"
#include "scan_engine/scanengine.h"
#include "scan_engine/vectoroutput.h"

#include <atomic>
#include <thread>

namespace {

// The whole write trace SetUp3 must leave on the simulator, compared as one string by
// SetUpWritesTheGoldenBytes.
const char* const kSetUpBytes =
    "P FF FFDE=80 FFDD=80 FFDB=00 FFD7=00 FFCF=C8 FFCF=CC FFDB=00 FFD7=00 FFCF=8C FFCF=CC "
    "P 7B 7BDF=00 7BDF=03 7BDF=02 7BDF=DE 7BDF=01 7BDF=0D 7BDF=06 7BDF=DF 7BDF=05 7BDF=F9 7BDF=04 7BDF=BF "
    "7BDF=03 7BDF=FF P FF";

class ScanEngineTest : public CEngineTest {
protected:
    // Frees every array Md handed out before the base teardown runs, so tests can pass Md(...)
    // inline without freeing it themselves.
    void TearDown() override
    {
        for (SAFEARRAY* psa : m_Arrays)
            SafeArrayDestroy(psa);
        CEngineTest::TearDown();
    }
    SAFEARRAY* Md(std::initializer_list<double> values) { return Md(std::vector<double>(values)); }
    // The array is kept in m_Arrays so it outlives the engine call that reads it; the returned
    // pointer stays valid until TearDown.
    SAFEARRAY* Md(const std::vector<double>& values)
    {
        m_Arrays.push_back(Doubles(values));
        return m_Arrays.back();
    }
    // Low latch 0x80, high latch 0, laser type 3 and laser switch 1, which leaves m_LaserOnLevel
    // at -1. Card 0 is the mode MarkingStart acts on; SetUp3(2) makes MarkingStart do nothing.
    int16_t SetUp3(int16_t card = 0)
    {
        return m_Engine.MarkingInitPci(0x80, 0, card, 3, 0, nullptr, 1);
    }

    // Declared before m_Engine, so it is constructed before the engine takes a reference to it.
    CEngineState m_State;
    CScanEngine m_Engine{m_State};
    std::vector<SAFEARRAY*> m_Arrays;
};

TEST_F(ScanEngineTest, SetUpWritesTheGoldenBytes)
{
    // A successful setup returns 0, pumps the host once and leaves a form, pen 0 and a tick rate
    // of 1.
    EXPECT_EQ(0, SetUp3());
    EXPECT_EQ(kSetUpBytes, WriteText());
    EXPECT_EQ(0x80, CCh365LatchShadows::Get(ECh365Latch::Low));
    EXPECT_EQ(0x80, CCh365LatchShadows::Get(ECh365Latch::High));
    EXPECT_DOUBLE_EQ(1.0, m_State.m_Clock.GetTickRate());
    EXPECT_EQ(13.0f, m_State.m_Mark.m_LaserPower);
    EXPECT_EQ(0, m_State.m_Pen);
    EXPECT_EQ(-1, m_State.m_Sys.m_LaserOnLevel);
    EXPECT_TRUE(m_State.m_pForm);
    EXPECT_EQ(1, m_Host.PumpCount());
}

TEST_F(ScanEngineTest, SetUpWithoutCardOrLibraryFails)
{
    // With the card absent the setup throws error 68 with its message. It writes nothing and shows
    // no box, and later port and DAC calls fail with the same number.
    CH365Sim_SetAbsent(1);
    try {
        SetUp3();
        ADD_FAILURE();
    } catch (const CVbError& e) {
        EXPECT_EQ(68, e.Number());
        EXPECT_STREQ("IO port don't use,reset computer!", e.what());
    }
    EXPECT_EQ(0u, CH365Sim_GetTraceCount());
    EXPECT_TRUE(m_Host.Boxes().empty());
    EXPECT_EQ(68, ErrorNumberOf([&] { m_Engine.PortInBit(1); }));
    EXPECT_EQ(68, ErrorNumberOf([&] { m_Engine.MarkingDA(1, 0); }));

    // The library name is restored before the check, so a wrong number cannot leave the missing
    // name in place for later tests.
    CPciCard::SetLibraryName("libCH365DLL-missing.so");
    int number = ErrorNumberOf([&] { SetUp3(); });
    CPciCard::SetLibraryName("libCH365DLL.so");
    EXPECT_EQ(48, number);
}

TEST_F(ScanEngineTest, ShadowBytesOutsideAByteAreOverflowBeforeAnyWrite)
{
    // A latch byte outside 0..255 (256 or -1) is error 6, raised before any write reaches the
    // card.
    EXPECT_EQ(6, ErrorNumberOf([&] { m_Engine.MarkingInitPci(256, 0, 0, 3, 0, nullptr, 1); }));
    EXPECT_EQ(6, ErrorNumberOf([&] { m_Engine.MarkingInitPci(0, -1, 0, 3, 0, nullptr, 1); }));
    EXPECT_EQ(0u, CH365Sim_GetTraceCount());
}

TEST_F(ScanEngineTest, LaserSwitchZeroMakesTheLaserActiveHigh)
{
    // A laser switch of 0 gives on-level 0, so the first latch write puts FFDE at 00 where SetUp3
    // leaves it at 80.
    m_Engine.MarkingInitPci(0x80, 0, 0, 4, 0, nullptr, 0);
    EXPECT_EQ(0, m_State.m_Sys.m_LaserOnLevel);
    EXPECT_EQ("P FF FFDE=00 FFDD=80", WriteText().substr(0, 20));
}

TEST_F(ScanEngineTest, MarkingDaWritesVoltsAsCode)
{
    SetUp3();
    struct {
        double volts;
        int16_t channel;
        int code;
    } cases[] = {{5.0, 0, 16384}, {10.0, 0, 32767}, {-10.0, 1, 32769}, {0.0, 1, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(0, m_Engine.MarkingDA(c.volts, c.channel));
        EXPECT_EQ(c.code, CH365Sim_GetDac(c.channel)) << c.volts;
    }
    CH365Sim_ClearTrace();
    // Anything beyond ±10 V, up to 1e300, is overflow 6 and writes nothing.
    for (double beyond : {10.001, -10.5, 1e300}) {
        EXPECT_EQ(6, ErrorNumberOf([&] { m_Engine.MarkingDA(beyond, 0); })) << beyond;
    }
    EXPECT_EQ(0u, CH365Sim_GetTraceCount());
}

TEST_F(ScanEngineTest, PortBitsWriteTheLevelAndReadActiveLow)
{
    SetUp3();
    CH365Sim_ClearTrace();
    struct {
        int16_t bit, value;
    } writes[] = {{3, 1}, {3, 2}, {9, 2}, {16, 1}, {-1, 1}, {9, 1}, {3, 0}};
    for (const auto& w : writes)
        EXPECT_EQ(0, m_Engine.PortOutBit(w.bit, w.value));
    EXPECT_EQ("FFDE=88 FFDD=82 FFDE=80", WriteText());
    // Inputs 0xFDFF have only bit 9 clear, so bit 9 reads 1 and the set bits 8 and 0 read 0; bit
    // 16, outside the 16 inputs, reads 0.
    CH365Sim_SetInputs(0xFDFF);
    EXPECT_EQ(1, m_Engine.PortInBit(9));
    EXPECT_EQ(0, m_Engine.PortInBit(8));
    EXPECT_EQ(0, m_Engine.PortInBit(0));
    EXPECT_EQ(0, m_Engine.PortInBit(16));
}

TEST_F(ScanEngineTest, EndAndStartBringTheGalvoHome)
{
    SetUp3();
    m_State.m_CurX = 500;
    m_Engine.MarkingDA(3, 0);
    CH365Sim_ClearTrace();
    // MarkingEnd writes the same eight latch bytes that close the setup trace, and puts the galvo
    // and m_CurX back at 0.
    EXPECT_EQ(0, m_Engine.MarkingEnd(-1, 1, 8, 1, 0, nullptr));
    EXPECT_EQ("FFDB=00 FFD7=00 FFCF=C8 FFCF=CC FFDB=00 FFD7=00 FFCF=8C FFCF=CC", WriteText());
    EXPECT_EQ(0, m_State.m_CurX);
    m_State.m_bStop = -1;
    // MarkingStart returns 1 and clears a stop left over from the previous job.
    EXPECT_EQ(1, m_Engine.MarkingStart());
    EXPECT_EQ(0, m_State.m_bStop);
}

TEST_F(ScanEngineTest, StartWithAnotherCardModeDoesNothing)
{
    SetUp3(2);
    m_State.m_bStop = -1;
    CH365Sim_ClearTrace();
    EXPECT_EQ(0, m_Engine.MarkingStart());
    EXPECT_EQ(-1, m_State.m_bStop);
    EXPECT_EQ(0u, CH365Sim_GetTraceCount());
}

TEST_F(ScanEngineTest, JobValuesAreStoredBeforeAFailure)
{
    // Before any setup MarkingPara fails, yet ms and dr_time are already stored.
    EXPECT_NE(0, ErrorNumberOf([&] { m_Engine.MarkingPara(100, 2000, 1, 2, 3, 4, 0.25, 40, 20, 100, 9); }));
    EXPECT_EQ(100.0f, m_State.m_Job.ms);
    EXPECT_EQ(9, m_State.m_Job.dr_time);
    SetUp3();
    // A mirror step of 0 is error 11; a step of 1000/280 gives mark step 1 and step period 36.
    EXPECT_EQ(11, ErrorNumberOf([&] { m_Engine.MarkingPara(100, 2000, 1, 2, 3, 4, 0.0, 40, 20, 100, 9); }));
    EXPECT_EQ(1, m_Engine.MarkingPara(100, 2000, 1, 2, 3, 4, 1000.0 / 280.0, 40, 20, 100, 9));
    EXPECT_EQ(1, m_State.m_Mark.m_MarkStep);
    EXPECT_EQ(36, m_State.m_Mark.m_MarkStepPeriod);
}

TEST_F(ScanEngineTest, FailingMemberLeavesTheLaserOffAndThePageIdle)
{
    SetUp3();
    m_Engine.PortOutBit(7, 0);  // laser on: the on-level clears the bit
    m_State.m_Pen = -1;
    CH365Sim_ClearTrace();
    // An out-of-range DAC value in any member turns the laser off on its way out. The only write
    // is FFDE=80, and pen and page are reset to 0 and 0xFF.
    EXPECT_EQ(6, ErrorNumberOf([&] { m_Engine.MarkingDA(20, 0); }));
    EXPECT_EQ("FFDE=80", WriteText());
    EXPECT_EQ(0, m_State.m_Pen);
    EXPECT_EQ(0xFF, CH365Sim_GetPage());
}

TEST_F(ScanEngineTest, RecordsAreCheckedBeforeAnyOutput)
{
    SetUp3();
    m_Engine.MarkingPara(100, 2000, 0, 0, 0, 0, 1000.0 / 280.0, 40, 20, 100, 0);
    CH365Sim_ClearTrace();
    // A lone 0, records that end before a terminating 0, and an empty array are each error 9. A
    // null array is also 9, and a coordinate too large for a float (1e39) is 6. All are rejected
    // before any write.
    for (SAFEARRAY* md : {Md({0.0}), Md({-2, 3, 1, 1, 2, 2}), Md({2, 0, 0, 10}), Md({})}) {
        EXPECT_EQ(9, ErrorNumberOf([&] { m_Engine.MarkingData(md); }));
    }
    EXPECT_EQ(9, ErrorNumberOf([&] { m_Engine.MarkingData(nullptr); }));
    EXPECT_EQ(6, ErrorNumberOf([&] { m_Engine.MarkingData(Md({1, 1e39, 0, 0})); }));
    EXPECT_EQ(0u, CH365Sim_GetTraceCount());
}

// Records the calls of the record walk.
class CRecordingSink : public CPciRecordSink {
public:
    // Reports where the last MoveMarkTo ended, (0, 0) before any move, so each M(...) starts at
    // the previous end.
    void CurrentPositionMm(float& x, float& y) override
    {
        x = m_X;
        y = m_Y;
    }
    void MoveMarkTo(float x1, float y1, float x2, float y2) override
    {
        // Logs the jump or mark as M(x1,y1>x2,y2) and makes its end the current position.
        m_Calls += "M(" + Num(x1) + "," + Num(y1) + ">" + Num(x2) + "," + Num(y2) + ") ";
        m_X = x2;
        m_Y = y2;
    }
    void SetPen(int16_t on) override { m_Calls += on ? "D " : "U "; }
    void PulseLaserOutput(double count) override { m_Calls += "P" + Num(count) + " "; }

    std::string m_Calls;

private:
    // %g prints 10.0 as 10 and 0.5 as 0.5, so the expected strings carry no trailing zeros.
    static std::string Num(double v)
    {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%g", v);
        return buf;
    }
    float m_X = 0, m_Y = 0;
};

TEST_F(ScanEngineTest, RecordWalkTable)
{
    struct {
        std::initializer_list<double> md;
        const char* calls;
    } cases[] = {
        {{2, 0, 0, 10, 0, 0}, "M(0,0>0,0) D M(0,0>10,0) U "},
        {{-2, 3, 1, 1, 2, 2, 0}, "M(0,0>1,1) P3 M(1,1>2,2) P3 "},
        {{1, 5, 5, 0}, "M(0,0>5,5) D U "},
        {{2, 1, 1, 2, 2, 1, 3, 3, 0, 7, 7}, "M(0,0>1,1) D M(1,1>2,2) U M(2,2>3,3) D U "},
        {{0.0, 2, 0.0}, ""},
    };
    for (const auto& c : cases) {
        CRecordingSink sink;
        // The walk returns 1 even when the first count is 0 and nothing is called.
        EXPECT_EQ(1, WalkPciRecords(CVbArrayView<double>(Md(c.md)), sink));
        EXPECT_EQ(c.calls, sink.m_Calls);
    }
}

TEST_F(ScanEngineTest, ASquareIsMarkedAndTheEndBringsTheGalvoHome)
{
    SetUp3();
    m_Engine.MarkingPara(1000, 0, 0, 0, 0, 0, 1000.0 / 280.0, 40, 20, 100, 0);
    CH365Sim_ClearTrace();
    // A five-point polyline round a 10 mm square that closes at (0, 0). With a mirror step of
    // 1000/280, 10 mm is 10 × 280 = 2800 counts, the X2800 and Y2800 the galvo text must reach.
    EXPECT_EQ(1, m_Engine.MarkingData(Md({5, 0, 0, 10, 0, 10, 10, 0, 10, 0, 0, 0})));
    std::string text = GalvoText();
    size_t laserOn = text.find("L1");
    ASSERT_NE(std::string::npos, laserOn);
    // Jump to the start, laser on, the four sides in steps through both far corners, laser off at the end.
    EXPECT_EQ(0u, laserOn);
    EXPECT_NE(std::string::npos, text.find("X2800"));
    EXPECT_NE(std::string::npos, text.find("Y2800"));
    EXPECT_EQ("L0", text.substr(text.size() - 2));
    // The square closes where it began, with the laser off.
    EXPECT_EQ(0, CH365Sim_GetDac(0));
    EXPECT_EQ(0, CH365Sim_GetDac(1));
    EXPECT_EQ(0x80, CH365Sim_GetRegister(0xFFDE));
    EXPECT_EQ(0, m_Engine.MarkingEnd(0, 1, 8, 1, 0, nullptr));
    EXPECT_EQ(0, CH365Sim_GetDac(0));
    EXPECT_EQ(0, m_State.m_CurX);
}

// A Shift held as the vector's pen goes down stops the job with the laser still off: the points after it and
// every record of a later call of the same job fire nothing and wait none of the 10 ms laser delays.
TEST_F(ScanEngineTest, AfterTheOperatorsStopNoRecordFiresOrWaits)
{
    SetUp3();
    // Four laser delays of 10000 µs, so one waited delay would show in the counter check at the
    // end.
    m_Engine.MarkingPara(1000, 0, 10000, 10000, 10000, 10000, 1000.0 / 280.0, 40, 20, 100, 0);
    m_Engine.MarkingStart();
    m_Host.SetKeyDown(EHostKey::Shift, true);
    CH365Sim_ClearTrace();
    // A polyline followed by point records; with Shift already down the pen never goes down and
    // the stop is recorded in m_bStop.
    EXPECT_EQ(1, m_Engine.MarkingData(Md({2, 0, 0, 10, 0, -2, 3, 1, 1, 2, 2, 0})));
    EXPECT_EQ(-1, m_State.m_bStop);
    const std::string text = GalvoText();
    size_t laserOns = 0;
    for (size_t at = text.find("L1"); at != std::string::npos; at = text.find("L1", at + 1))
        ++laserOns;
    EXPECT_EQ(0u, laserOns);
    // Only bit 7 of the low latch is tested, and 1 there is the laser off for the -1 on-level
    // SetUp3 sets.
    EXPECT_EQ(0x80, CH365Sim_GetRegister(0xFFDE) & 0x80);

    CH365Sim_ClearTrace();
    const int64_t before = m_Host.PeekCounter();
    // A polyline, two points of four pulses, a single-point polyline.
    EXPECT_EQ(1, m_Engine.MarkingData(Md({3, 5, 5, 6, 6, 7, 7, -2, 4, 3, 3, 4, 4, 1, 8, 8, 0})));
    EXPECT_EQ("", WriteText());
    // A counter advance under 10000 µs shows that not even one laser delay was waited.
    EXPECT_LT(m_Host.PeekCounter() - before, 10000);
}

// A contour of many passes is one polyline with one pen-up at its end. A Shift pressed while it marks (50 passes
// of 40 mm at 200 mm/s: 10 s of marking) ends it within 50 ms of the engine's time, the laser off at once, with
// no question, the stop noted for the job's client; Space is looked at only at the pen-up, and the laser is off
// when its question is shown. A job that no key stopped leaves no note, whatever an earlier job left.
TEST_F(ScanEngineTest, TheHeldShiftEndsAStrokeWhileThePenIsDownAndSpaceWaitsForThePenUp)
{
    // One second of the host's counter after MarkingStart, well inside the 10 s that 50 passes
    // take.
    constexpr int64_t kPressAtUs = 1000000;
    struct {
        const char* name;
        int passes;
        bool bShift, bSpace;
        bool bStop;
    } cases[] = {
        {"Shift 1 s into the stroke", 50, true, false, true},
        {"Space held", 2, false, true, true},
        {"no key", 1, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CTimedKeysHost host;
        UseHost(host);
        NoteJobStopped();  // an earlier job's stop is not this job's
        SetUp3();
        m_Engine.MarkingPara(200, 0, 0, 0, 0, 0, 1000.0 / 280.0, 40, 20, 100, 0);
        m_Engine.MarkingStart();
        // INT64_MAX makes the timed host never press Shift in the cases without it.
        host.m_ShiftAt = c.bShift ? host.PeekCounter() + kPressAtUs : INT64_MAX;
        host.SetKeyDown(EHostKey::Space, c.bSpace);
        // Yes is queued so that, in the Space case, the question stops the job.
        host.QueueAnswer(EMsgBoxAnswer::Yes);
        CH365Sim_ClearTrace();
        EXPECT_EQ(1, m_Engine.MarkingData(Md(SquarePasses(c.passes))));
        const std::string galvo = GalvoText();
        EXPECT_EQ(c.bStop ? -1 : 0, m_State.m_bStop);
        EXPECT_EQ(c.bStop, TakeJobStopped());
        EXPECT_EQ("L0", galvo.substr(galvo.size() - 2));
        if (c.bShift) {
            // The last galvo or laser output may follow the Shift press by less than 50000 µs of
            // the engine's clock.
            EXPECT_LT(LastOutputUs(Trace()) - static_cast<double>(host.m_ShiftAt), 50000.0)
                << "µs of marking after the press";
        }
        ASSERT_EQ(c.bSpace ? 1u : 0u, host.Boxes().size());
        if (c.bSpace) {
            EXPECT_EQ(0x80, host.m_LatchAtBox) << "the laser is off before the question";
            EXPECT_GE(host.m_CounterAtBox, LastOutputUs(Trace())) << "the question comes at the stroke's pen-up";
        }
        // The local host dies at the end of each pass, so the fixture's host goes back before
        // that.
        UseHost(m_Host);
    }
}

class PenSwitchTest : public ScanEngineTest {
protected:
    // Runs the full fixture setup first; the four distinct delays let each wait be told apart in
    // LaserDelaysSurroundTheSwitch.
    void SetUp() override
    {
        ScanEngineTest::SetUp();
        SetUp3();
        m_State.m_Mark.m_LaserOnLead = 30;
        m_State.m_Mark.m_LaserOnLag = 40;
        m_State.m_Mark.m_LaserOffLead = 50;
        m_State.m_Mark.m_LaserOffLag = 60;
        CH365Sim_ClearTrace();
    }
};

TEST_F(PenSwitchTest, LaserDelaysSurroundTheSwitch)
{
    double start = static_cast<double>(m_Host.PeekCounter());
    CVectorOutput(m_State).SetPen(-1);
    double down = static_cast<double>(m_Host.PeekCounter());
    CVectorOutput(m_State).SetPen(0);
    double up = static_cast<double>(m_Host.PeekCounter());
    auto trace = Trace();
    ASSERT_EQ(2u, trace.size());
    EXPECT_EQ("FFDE=00 FFDE=80", WriteText());
    // The on-lead (30) comes before the on write and the on-lag (40) after it; the off-lead (50)
    // and off-lag (60) surround the off write the same way.
    EXPECT_GE(trace[0].timeUs - start, 30.0);
    EXPECT_GE(down - trace[0].timeUs, 40.0);
    EXPECT_GE(trace[1].timeUs - down, 50.0);
    EXPECT_GE(up - trace[1].timeUs, 60.0);
    EXPECT_TRUE(m_Host.Boxes().empty());
}

TEST_F(PenSwitchTest, StopKeysAtPenUp)
{
    struct {
        bool bShift, bSpace;
        std::vector<EMsgBoxAnswer> answers;
        size_t boxes;
        int16_t stop;
    } cases[] = {
        {false, false, {}, 0, 0},
        {true, true, {}, 0, -1},                      // Shift stops without a question
        {false, true, {EMsgBoxAnswer::No}, 1, 0},
        {false, true, {EMsgBoxAnswer::Yes}, 1, -1},
    };
    for (const auto& c : cases) {
        CScriptedHostServices host;
        // The per-case host only answers while set; the fixture's host is put back before the
        // case's host is destroyed.
        SetHostServices(&host);
        host.SetKeyDown(EHostKey::Shift, c.bShift);
        host.SetKeyDown(EHostKey::Space, c.bSpace);
        for (EMsgBoxAnswer a : c.answers)
            host.QueueAnswer(a);
        m_State.m_bStop = 0;
        CVectorOutput(m_State).SetPen(0);
        EXPECT_EQ(c.stop, m_State.m_bStop);
        auto boxes = host.Boxes();
        ASSERT_EQ(c.boxes, boxes.size());
        if (!boxes.empty()) {
            EXPECT_EQ(" yes=exit,no=continue.", boxes[0].text);
            EXPECT_EQ("marking system", boxes[0].title);
            EXPECT_EQ(EMsgBoxButtons::YesNo, boxes[0].buttons);
        }
        SetHostServices(&m_Host);
    }
}

TEST_F(PenSwitchTest, AfterAStopOnlyTheLaserGoesOffOnce)
{
    CVectorOutput(m_State).SetPen(-1);
    m_State.m_bStop = -1;
    CH365Sim_ClearTrace();
    // Once m_bStop is set, the first pen call writes only laser-off (FFDE=80) and later pen-down
    // calls write nothing and leave the pen at 0.
    CVectorOutput(m_State).SetPen(-1);
    CVectorOutput(m_State).SetPen(0);
    CVectorOutput(m_State).SetPen(-1);
    EXPECT_EQ("FFDE=80", WriteText());
    EXPECT_EQ(0, m_State.m_Pen);
}

TEST_F(PenSwitchTest, RecordModeOnlyKeepsThePen)
{
    // In record mode the pen state is stored but no write reaches the card.
    m_State.m_bRecord = -1;
    CVectorOutput(m_State).SetPen(-1);
    EXPECT_EQ(-1, m_State.m_Pen);
    EXPECT_EQ(0u, CH365Sim_GetTraceCount());
}

TEST_F(ScanEngineTest, LatchWritesOfAnotherThreadNeverLandOnAnotherPage)
{
    SetUp3();
    std::atomic<bool> bDone{false};
    // The second thread toggles bit 0 of the high latch shadow and writes it through
    // CH365mWriteIoByte while the engine writes on its own pages.
    std::thread other([&] {
        while (!bDone)
            CCh365LatchShadows::Update(
                ECh365Latch::High, [](uint8_t v) { return static_cast<uint8_t>(v ^ 0x01); },
                [](uint8_t v) { CH365mWriteIoByte(0, 0xDD, v); });
    });
    // The argument after the mirror step changes on every call, so no two calls are the same.
    for (int i = 0; i < 20; ++i)
        m_Engine.MarkingPara(100, 2000, 0, 0, 0, 0, 1000.0 / 280.0, 40 + i, 20, 100, 0);
    bDone = true;
    other.join();
    int latchWrites = 0;
    for (const CTraceLine& line : Trace()) {
        // This keeps writes whose low byte is DD or DE, the two latch addresses; FFDD and FFDE in
        // the setup trace show their page byte is 0xFF.
        if (line.op != 'W' || (line.busAddress & 0xFF) == 0xDF || (line.busAddress & 0xFF) < 0xDD)
            continue;
        ++latchWrites;
        EXPECT_EQ(0xFF, line.busAddress >> 8) << std::hex << line.busAddress;
    }
    // At least one latch write must be seen, or the page check above proves nothing.
    EXPECT_GT(latchWrites, 0);
}

}  // namespace
