/*
 * Tests the engine clock against the fixture's scripted counter: the tick rate it derives from the
 * counter frequency, division-by-zero errors when no rate is set, and busy waits and fixed-period
 * waits counted in counter reads. It then tests the byte, field, path-extension and path-existence
 * helpers.
 */
#include "enginefixture.h"

#include "scan_engine/engineclock.h"
#include "scan_engine/enginehelpers.h"

#include <fstream>

namespace {

using EngineClockTest = CEngineTest;

TEST_F(EngineClockTest, TickRateFromTheLowWordOfTheFrequency)
{
    struct {
        int64_t frequency;
        double tickRate;
    } cases[] = {{3579545, 3.579545}, {2992000000LL, 2992.0}, {(int64_t(1) << 32) + 1000000, 1.0}};
    for (const auto& c : cases) {
        m_Host.SetFrequency(c.frequency);
        EXPECT_DOUBLE_EQ(c.tickRate, CEngineClock::InitTimer()) << c.frequency;
    }
}

TEST_F(EngineClockTest, ClockWithoutTickRateIsDivisionByZero)
{
    CEngineClock clock;
    // Error 11 is the division-by-zero number; a zero delay returns before any division.
    EXPECT_EQ(11, ErrorNumberOf([&] { clock.GetTimeMicroseconds(); }));
    EXPECT_EQ(11, ErrorNumberOf([&] { clock.DelayBusyWait(5); }));
    EXPECT_EQ(0, ErrorNumberOf([&] { clock.DelayBusyWait(0); }));
}

TEST_F(EngineClockTest, BusyWaitsSpinOnTheCounter)
{
    CEngineClock clock;
    // One tick per microsecond, so counter values read directly as µs.
    clock.SetTickRate(1.0);
    for (float none : {0.0f, -5.0f}) {
        int64_t before = m_Host.PeekCounter();
        clock.DelayBusyWait(none);
        EXPECT_EQ(before, m_Host.PeekCounter()) << none;
    }
    double start = clock.GetTimeMicroseconds();
    clock.DelayBusyWait(100);
    EXPECT_GE(clock.GetTimeMicroseconds() - start, 100.0);
    // The upper bound leaves a few µs for the reads made by the wait and by the measurement.
    EXPECT_LE(clock.GetTimeMicroseconds() - start, 106.0);
}

TEST_F(EngineClockTest, WaitUntilKeepsAFixedPeriod)
{
    CEngineClock clock;
    clock.SetTickRate(1.0);
    double start = clock.GetTimeMicroseconds();
    // The next read alone advances the counter by 150, putting the clock 50 µs past start + 100.
    m_Host.SetTicksPerRead(150);
    clock.GetTimeMicroseconds();  // 150 µs pass
    m_Host.SetTicksPerRead(1);
    int64_t before = m_Host.PeekCounter();
    double end = clock.WaitUntil(start, 100);
    // A deadline already passed costs exactly two reads, and the returned time is the second of
    // them, before + 1.
    EXPECT_EQ(before + 2, m_Host.PeekCounter());  // one test and one fresh reading
    EXPECT_DOUBLE_EQ(static_cast<double>(before + 1), end);
    double next = clock.WaitUntil(end, 20);
    EXPECT_GE(next - end, 20.0);
    double immediate = clock.WaitUntil(0, -1);
    // A negative period returns at once with one fresh reading, which is one less than the counter
    // after it.
    EXPECT_DOUBLE_EQ(m_Host.PeekCounter() - 1.0, immediate);
}

TEST_F(EngineClockTest, LongToBytesLeastSignificantFirst)
{
    // -2 in two's complement, low byte first.
    EXPECT_EQ((std::array<uint8_t, 4>{0xFE, 0xFF, 0xFF, 0xFF}), LongToBytes(-2));
    EXPECT_EQ((std::array<uint8_t, 4>{0x78, 0x56, 0x34, 0x12}), LongToBytes(0x12345678));
}

TEST_F(EngineClockTest, GetFieldCountsFromZero)
{
    const std::string sep = "\xEF\xA3\xB5";
    std::string text = "a" + sep + "bb" + sep + "c";
    struct {
        int16_t n;
        const char* field;
    } cases[] = {{0, "a"}, {1, "bb"}, {2, "c"}, {7, "c"}, {-1, ""}};
    for (const auto& c : cases)
        EXPECT_EQ(c.field, GetField(text, c.n)) << c.n;
    // Adjacent separators hold an empty field.
    EXPECT_EQ("", GetField("x" + sep + sep + "y", 1));
}

TEST_F(EngineClockTest, RemoveFileExtStopsAtTheFolderSeparator)
{
    struct {
        const char* in;
        const char* out;
    } cases[] = {{"ear.mc1", "ear"},           {"ear", "ear"},
                 {"/tmp/v1.2/ear", "/tmp/v1.2/ear"}, {"C:\\t.d\\ear", "C:\\t.d\\ear"},
                 {"/tmp/v1.2/ear.mc1", "/tmp/v1.2/ear"}, {"a.b.c", "a.b"}};
    for (const auto& c : cases)
        EXPECT_EQ(c.out, RemoveFileExt(c.in)) << c.in;
}

TEST_F(EngineClockTest, PathExistsNeverFails)
{
    std::string file = m_Dir + "/f.sl";
    EXPECT_FALSE(PathExists(file));
    std::ofstream(file) << "x";
    EXPECT_TRUE(PathExists(file));
    EXPECT_TRUE(PathExists(m_Dir));
    EXPECT_FALSE(PathExists(""));
    // A path below a regular file gives false rather than an error.
    EXPECT_FALSE(PathExists(file + "/below"));
}

}  // namespace
