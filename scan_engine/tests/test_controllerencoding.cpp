/*
 * Checks the controller program encoder against hand-computed bytes: speed frames, 16-bit
 * coordinates, laser settings, dot lists, pulse points, program end, capacity, and how bad
 * MarkingData arrays are refused. The fixture fixes laser type 2 and one set of job values, builds
 * double arrays that it destroys on tear-down, and Appended returns only the bytes one MarkingData
 * call added. The last written power, frequency and dr_time live in the shared engine state, so
 * within a test each record's expected bytes depend on the records written before it.
 */
#include "enginefixture.h"

#include "platform/com/safearray.h"
#include "scan_engine/controllerencoding.h"

namespace {

using Bytes = std::vector<uint8_t>;

class ControllerEncodingTest : public CEngineTest {
protected:
    void SetUp() override
    {
        CEngineTest::SetUp();
        // Laser type 2 is the type whose power scale turns 40 of 150 into 68 in the golden frames.
        m_State.m_CardMode = 1;
        m_State.m_Sys.m_LaserType = 2;
        // Every golden frame below comes from these values: 1000 and 500 give kMark1000 and
        // kJump500, 10, 20, 30 and 40 follow the 0x80 bytes, su 1.0 makes 1 mm 1000 counts, power
        // 40 of 150 and 10 kHz give 68 and 218, and the last value is the dr_time 2.
        m_State.m_Job = CJobValues{1000, 500, 30, 40, 10, 20, 1.0, 40, 10, 150, 2};
        // Program() builds a fresh CControllerProgram over m_State on each call, so anything that
        // must last between calls lives in m_State; Reset starts each test with an empty program.
        Program().Reset();
    }
    void TearDown() override
    {
        for (SAFEARRAY* psa : m_Arrays)
            SafeArrayDestroy(psa);
        CEngineTest::TearDown();
    }
    SAFEARRAY* Md(std::initializer_list<double> values)
    {
        // Lower bound 0 puts the first listed value at index 0; an empty list gives a zero-length
        // array, which the bad-record test relies on.
        SAFEARRAY* psa = SafeArrayCreateVector(VT_R8, 0, static_cast<ULONG>(values.size()));
        std::copy(values.begin(), values.end(), static_cast<double*>(psa->pvData));
        // Arrays stay alive until TearDown, so an engine call may still read them after Md
        // returns.
        m_Arrays.push_back(psa);
        return psa;
    }
    CControllerProgram Program() { return CControllerProgram(m_State); }
    Bytes ProgramBytes() const
    {
        const CControllerState& ctl = m_State.m_Ctl;
        // Only the first m_ProgramLength bytes count as program; the buffer itself can be longer,
        // as in the capacity test.
        return Bytes(ctl.m_ProgramBuffer.begin(), ctl.m_ProgramBuffer.begin() + ctl.m_ProgramLength);
    }
    // Program bytes appended by one Marking_data call.
    Bytes Appended(SAFEARRAY* md)
    {
        // The length before the call marks where this record's bytes start; MarkingData must
        // report 1 for a record it accepts.
        int32_t before = m_State.m_Ctl.m_ProgramLength;
        EXPECT_EQ(1, Program().MarkingData(md));
        Bytes all = ProgramBytes();
        return Bytes(all.begin() + before, all.end());
    }
    static Bytes Cat(std::initializer_list<Bytes> parts)
    {
        Bytes all;
        for (const Bytes& p : parts)
            all.insert(all.end(), p.begin(), p.end());
        return all;
    }

    CEngineState m_State;
    std::vector<SAFEARRAY*> m_Arrays;
};

// Speed frame layout, as every case bears out: 0x40 and a count byte, then 0x50 and 0x51, each
// followed by the same 16-bit reload value low byte first; at 500 mm/s the count is 0x10 and the
// reload 65274.
const Bytes kJump500 = {0x40, 0x10, 0x50, 0xFA, 0xFE, 0x51, 0xFA, 0xFE};
// su 1, 1000 mm/s: t = round(8.1666) = 8, N = 21 -> 32, R = 65535 - round(261.33) = 65274.
const Bytes kMark1000 = {0x40, 0x20, 0x50, 0xFA, 0xFE, 0x51, 0xFA, 0xFE};

TEST_F(ControllerEncodingTest, SpeedFrames)
{
    struct {
        double v, su;
        Bytes frame;
    } cases[] = {
        {500, 1, kJump500},
        {100, 1, {0x40, 0x02, 0x50, 0x5C, 0xFF, 0x51, 0x5C, 0xFF}},   // t 82, N 2, R 65372
        {10, 1, {0x40, 0x01, 0x50, 0xCE, 0xFC, 0x51, 0xCE, 0xFC}},    // t 817 >= 160: N 1, R 64718
        {1000, 1, kMark1000},
    };
    // At su 1, t shrinks as speed grows: about 8.17 at 1000, 81.7 at 100 and 817 at 10 mm/s, so
    // 0.1 mm/s needs about 81667, beyond 16 bits, while 1e9 rounds t to 0.
    for (const auto& c : cases) {
        auto frame = SpeedFrame(c.v, c.su);
        EXPECT_EQ(c.frame, Bytes(frame.begin(), frame.end())) << c.v;
    }
    // t = 1 gives N = 161, above 128, kept as it is.
    auto fast = SpeedFrame(8000, 1);
    EXPECT_EQ(161, fast[1]);
    EXPECT_EQ(11, ErrorNumberOf([] { SpeedFrame(1e9, 1); }));   // t rounds to 0
    EXPECT_EQ(6, ErrorNumberOf([] { SpeedFrame(0.1, 1); }));    // t above 65535
}

TEST_F(ControllerEncodingTest, JumpSpeedBelowOneHundredIsRaisedInTheJobValues)
{
    // 50 is below the floor of 100, so the encoder writes 100 back into the job and emits the 100
    // mm/s frame.
    m_State.m_Job.mms = 50;
    Appended(Md({1, 0, 0, 0}));
    EXPECT_EQ(100.0f, m_State.m_Job.mms);
    Bytes program = ProgramBytes();
    const Bytes frame = {0x40, 0x02, 0x50, 0x5C, 0xFF, 0x51, 0x5C, 0xFF};
    // Searched rather than compared at a fixed offset, because laser setting frames come first.
    EXPECT_NE(program.end(), std::search(program.begin(), program.end(), frame.begin(), frame.end()));
}

TEST_F(ControllerEncodingTest, Coordinates)
{
    struct {
        double mm, su;
        uint16_t value;
    } cases[] = {{-1.5, 1, 64036}, {2.25, 1, 2250}, {65.535, 1, 65535}, {-65.536, 1, 0}, {0.0015, 1, 2},
                 {0.0025, 1, 2}};
    // At su 1 a value is mm × 1000 reduced modulo 65536: -1.5 gives -1500 = 64036, and -65.536
    // gives 0. Accepted values run from -65.536 to 65.535 mm, and 1.5 and 2.5 counts both end up
    // as 2.
    for (const auto& c : cases)
        EXPECT_EQ(c.value, ControllerCoordinate(c.mm, c.su)) << c.mm;
    EXPECT_EQ(6, ErrorNumberOf([] { ControllerCoordinate(65.536, 1); }));
    EXPECT_EQ(6, ErrorNumberOf([] { ControllerCoordinate(-65.537, 1); }));
    EXPECT_EQ(11, ErrorNumberOf([] { ControllerCoordinate(1, 0); }));
    // A point is only x then y as 16-bit values, low byte first, with no command byte: 64036 is
    // 0xFA24 and 2250 is 0x08CA.
    Program().AppendPoint(-1.5, 2.25);
    EXPECT_EQ((Bytes{0x24, 0xFA, 0xCA, 0x08}), ProgramBytes());
}

TEST_F(ControllerEncodingTest, FirstRecordWritesEveryLaserSetting)
{
    // Power 40 of 150 on type 2: round(68.27) = 68; 10 kHz: round(256 - 38.28) = 218; dr_time 2.
    Bytes settings = {0xB0, 68, 68, 0xB1, 218, 218, 0xC0, 2, 0};
    // Settings are 0xB0 with the power byte twice, 0xB1 with the frequency byte twice, and 0xC0
    // with dr_time in 16 bits. The body is jump speed, a 0x60 move to (0, 0), mark speed, 0x80 10,
    // 0x01, 0x80 20, a move to (10000 = 0x2710, 0), then 0x80 30, 0x02 and 0x80 40.
    Bytes body = Cat({kJump500, {0x60, 1, 0, 0, 0, 0, 0, 0, 0}, kMark1000, {0x80, 10, 0, 0x01, 0x80, 20, 0},
                      {0x60, 1, 0, 0, 0, 0x10, 0x27, 0, 0}, {0x80, 30, 0, 0x02, 0x80, 40, 0}});
    EXPECT_EQ(Cat({settings, body}), Appended(Md({2, 0, 0, 10, 0, 0})));
    // Unchanged values are not written again.
    EXPECT_EQ(body, Appended(Md({2, 0, 0, 10, 0, 0})));
    m_State.m_Job.laserpower = 30;
    // Only power changed: 30 of 150 gives round(51.2) = 51, so just the 0xB0 frame precedes the
    // body.
    EXPECT_EQ(Cat({{0xB0, 51, 51}, body}), Appended(Md({2, 0, 0, 10, 0, 0})));
}

TEST_F(ControllerEncodingTest, LaserPowerAndFrequencyBytes)
{
    struct {
        int16_t type;
        float power, max;
        uint8_t b0, b1;
    } cases[] = {
        {5, 40, 150, 0x44, 0x04},   // 40 x 4095 / 150 = 1092 = 0x0444, low byte first
        {2, 150, 150, 255, 255},    // 256 capped at 255
        {1, 40, 150, 68, 68},       // round(68)
        {0, 75, 150, 128, 128},     // round(127.5) = 128 (halves to even)
    };
    for (const auto& c : cases) {
        auto bytes = LaserPowerBytes(c.type, c.power, c.max);
        EXPECT_EQ(c.b0, bytes[0]) << c.type;
        EXPECT_EQ(c.b1, bytes[1]) << c.type;
    }
    // Power above its maximum gives error 6 rather than the cap that 256 gets on type 2.
    EXPECT_EQ(6, ErrorNumberOf([] { LaserPowerBytes(0, 200, 150); }));
    EXPECT_EQ(218, LaserFrequencyByte(10));
    EXPECT_EQ(6, ErrorNumberOf([] { LaserFrequencyByte(1.0f); }));
}

TEST_F(ControllerEncodingTest, FrequencyZeroIsNotWrittenWhileTheLastIsZero)
{
    m_State.m_Job.laserfre = 0;
    Bytes program = Appended(Md({1, 0, 0, 0}));
    // The last written frequency starts at zero, so no 0xB1 frame is written and 0xC0 with dr_time
    // follows the power frame directly.
    EXPECT_EQ((Bytes{0xB0, 68, 68, 0xC0, 2, 0}), Bytes(program.begin(), program.begin() + 6));
    EXPECT_EQ(0.0f, m_State.m_Job.laserfre);
    // After another frequency was written, 0 is replaced by 10 kHz.
    m_State.m_Job.laserfre = 20;
    Appended(Md({1, 0, 0, 0}));
    m_State.m_Job.laserfre = 0;
    Bytes next = Appended(Md({1, 0, 0, 0}));
    EXPECT_EQ((Bytes{0xB1, 218, 218}), Bytes(next.begin(), next.begin() + 3));
    EXPECT_EQ(10.0f, m_State.m_Job.laserfre);
}

TEST_F(ControllerEncodingTest, DotsBecomeOneListPerRun)
{
    // With the last written values equal to the job's, no setting frames come first, and the
    // record starts with the jump frame.
    m_State.m_Ctl.m_LastPower = 40;
    m_State.m_Ctl.m_LastFrequency = 10;
    m_State.m_Ctl.m_LastDrTime = 2;
    // A dot list is 0x61 with the five 16-bit values 10, 20, 30, 40 and dr_time 2, then the bytes
    // 2, 0, 0, 0 holding the count, then each dot's x and y. {1, 0, 0, 1, 5, 5, 0} holds two
    // one-point records, so the dots are (0, 0) and (5000, 5000).
    Bytes header = Cat({kJump500, {0x61, 10, 0, 20, 0, 30, 0, 40, 0, 2, 0}});
    EXPECT_EQ(Cat({header, {2, 0, 0, 0}, {0, 0, 0, 0}, {0x88, 0x13, 0x88, 0x13}}), Appended(Md({1, 0, 0, 1, 5, 5, 0})));

    // A dot after a polyline opens a list of its own; the program's first bytes stay as they were.
    Bytes before = ProgramBytes();
    Bytes added = Appended(Md({2, 0, 0, 1, 0, 1, 2, 2, 0}));
    Bytes after = ProgramBytes();
    // The earlier list keeps its count of 2: the dot after the polyline gets its own 0x61 list,
    // with count 1, at the end.
    EXPECT_TRUE(std::equal(before.begin(), before.end(), after.begin()));
    Bytes tail = Cat({header, {1, 0, 0, 0}, {0xD0, 0x07, 0xD0, 0x07}});
    ASSERT_GE(added.size(), tail.size());
    EXPECT_EQ(tail, Bytes(added.end() - static_cast<long>(tail.size()), added.end()));
}

TEST_F(ControllerEncodingTest, PulsePointRepeatsItsStepsDrTimePlusOneTimes)
{
    m_State.m_Ctl.m_LastPower = 40;
    m_State.m_Ctl.m_LastFrequency = 10;
    m_State.m_Ctl.m_LastDrTime = 2;
    Bytes steps = {0x01, 0x80, 1, 0, 0x02, 0x80, 2, 0, 0x01, 0x80, 3, 0,
                   0x02, 0x80, 4, 0, 0x01, 0x80, 0xFF, 0xFF, 0x02, 0x80, 6, 0};
    // A leading -1 makes the record a pulse point at (1, 2) mm, reached by a 0x60 move. After 0x80
    // 10, six values follow alternately behind 0x01 and 0x02, with 70000 capped to 0xFFFF, and
    // that run repeats dr_time + 1 = 3 times.
    Bytes expected = Cat({kJump500, {0x60, 1, 0, 0, 0, 0xE8, 0x03, 0xD0, 0x07}, {0x80, 10, 0}, steps, steps, steps});
    EXPECT_EQ(expected, Appended(Md({-1, 1, 2, 1, 2, 3, 4, 70000, 6, 0})));
}

TEST_F(ControllerEncodingTest, BadRecordsFailAndLeaveTheProgramAsItWas)
{
    // A record is appended first, so each failing case must leave existing bytes untouched, not
    // merely an empty program.
    Appended(Md({2, 0, 0, 1, 1, 0}));
    Bytes before = ProgramBytes();
    struct {
        std::initializer_list<double> md;
        int error;
    } cases[] = {
        {{0}, 6},                          // a count of 0
        {{2, 0, 0, 1, 1, 70000, 0}, 6},    // a count above 65536
        {{2, 0, 0, 1, 1, 3, 0, 0}, 9},     // runs past the end
        {{2, 0, 0, 100, 0, 0}, 6},         // 100 mm at su 1 is beyond 16 bits
        {{}, 9},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.error, ErrorNumberOf([&] { Program().MarkingData(Md(c.md)); }));
        // Each rejected record leaves the program byte for byte as it was, so checks finish before
        // anything is appended.
        EXPECT_EQ(before, ProgramBytes());
    }
    // A negative job value is an error, but one above 16 bits is clamped to 65535 in the job
    // itself.
    m_State.m_Job.tof = -1;
    EXPECT_EQ(6, ErrorNumberOf([&] { Program().MarkingData(Md({2, 0, 0, 1, 1, 0})); }));
    m_State.m_Job.tof = 70000;
    Appended(Md({2, 0, 0, 1, 1, 0}));
    EXPECT_EQ(65535, m_State.m_Job.tof);
}

TEST_F(ControllerEncodingTest, ProgramEndGoesHomeAtJumpSpeed)
{
    // Frame 0 ends the program by going home: jump speed, a move to (0, 0) and the 0x00 end byte;
    // frame 1 writes the end byte alone.
    Program().BuildControllerFrame(0);
    EXPECT_EQ(Cat({kJump500, {0x60, 1, 0, 0, 0, 0, 0, 0, 0, 0x00}}), ProgramBytes());
    Program().Reset();
    Program().BuildControllerFrame(1);
    EXPECT_EQ((Bytes{0x00}), ProgramBytes());
}

TEST_F(ControllerEncodingTest, ProgramCapacityIsChecked)
{
    m_State.m_Ctl.m_ProgramBuffer.assign(kProgramCapacity - 1, 0);
    m_State.m_Ctl.m_ProgramLength = kProgramCapacity - 1;
    // With one free byte, the home sequence does not fit, so the call gives error 9 and the length
    // stays; frame 1's lone end byte fills the buffer exactly.
    EXPECT_EQ(9, ErrorNumberOf([&] { Program().BuildControllerFrame(0); }));
    EXPECT_EQ(kProgramCapacity - 1, m_State.m_Ctl.m_ProgramLength);
    Program().BuildControllerFrame(1);
    EXPECT_EQ(kProgramCapacity, m_State.m_Ctl.m_ProgramLength);
}

}  // namespace
