/*
 * Tests CLaserDeviceMgr, which sets up a laser source over a serial port in one of two dialects
 * chosen by m_LaserKind: CR LF text commands for Spectra-Physics (0, the default) and fixed binary
 * frames for Innolase (1). LaserFixture pairs a CSerialPeer, which timestamps what reaches the
 * pseudo-terminal's master end and sends scripted answers, with a clock installed for the whole
 * program, so pauses between commands are counted in virtual milliseconds. Failures are forced by
 * holding the port's output, mapping COM7 to a missing device in ComPorts.txt, or destroying the
 * pseudo-terminal in LinkFixture. The tests follow the work start, the exit, queries, Innolase
 * frames and read-back, the status and sleep threads, and the module page.
 */
#include "core/appexit.h"
#include "core/authoritymgr.h"
#include "core/exceptionmsg.h"
#include "core/propertie.h"
#include "core/tests/logcapture.h"
#include "core/tests/pagemapscope.h"
#include "core/tests/tempdir.h"
#include "core/workerthreads.h"
#include "marking/laserdevicemgr.h"
#include "marking/tests/serialfixture.h"
#include "marking/tests/serialpeer.h"
#include "platform/system/tests/ptypair.h"

#include <termios.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <utility>
#include <sstream>
#include <thread>

namespace {

// One char per int, so frames can hold zero bytes and values above 127.
std::string Bytes(std::initializer_list<int> values)
{
    std::string out;
    for (int v : values)
        out.push_back(static_cast<char>(v));
    return out;
}

// Two uppercase hex digits and a space per byte, so a frame mismatch prints readably; buf holds
// those three characters plus the terminator.
std::string Hex(const std::string& bytes)
{
    std::string out;
    char buf[4];
    for (unsigned char b : bytes) {
        std::snprintf(buf, sizeof buf, "%02X ", b);
        out += buf;
    }
    return out;
}

// The peer clock of a test whose line to the source goes bad: after each pause it calls the hook with the
// pause's number, counted from 1 since the hook was set.
class CLineBreakClock : public CPeerClock {
public:
    // The hook runs after the base pause, so the test acts in the gap between two commands the
    // module separates with a sleep.
    void SleepMs(int64_t ms) override
    {
        CPeerClock::SleepMs(ms);
        if (m_OnPause)
            m_OnPause(++m_Pauses);
    }
    // Restarts the count, so pause 1 is the first one after this call.
    void SetPauseHook(std::function<void(int pause)> onPause)
    {
        m_OnPause = std::move(onPause);
        m_Pauses = 0;
    }

private:
    std::function<void(int pause)> m_OnPause;
    int m_Pauses = 0;
};

// Holds (or lets go) what the port writes: a write waits for room in vain, so it is not written whole.
void HoldPortOutput(const CPtyPair& pty, bool bHold) { tcflow(pty.SlaveFd(), bHold ? TCOOFF : TCOON); }

template <CSerialPeer::Framing F>
class LaserFixture : public SerialFixture {
protected:
    // Installs the clock and links it to the peer before any test body runs, undoing both in
    // reverse order; m_Com points the module at the fixture's port.
    LaserFixture()
    {
        SetClock(&m_Clock);
        m_Clock.SetPeer(&m_Peer);
        m_Laser.m_Com = kPort;
    }
    ~LaserFixture() override
    {
        m_Clock.SetPeer(nullptr);
        SetClock(nullptr);
    }

    CLineBreakClock m_Clock;
    // Declared after m_Clock, which it takes by reference, so the clock is constructed first.
    CSerialPeer m_Peer{m_Pty, m_Clock, F};
    CLaserDeviceMgr m_Laser;
};

using SpectraTest = LaserFixture<CSerialPeer::LINES>;
using InnolaseTest = LaserFixture<CSerialPeer::FRAMES>;

// Innolase frames as the source receives them.
const std::string kWriteCurrent7 = Bytes({0xFF, 0x00, 0x09, 0x00, 0x02, 0x57, 0x00, 0x70, 0x02, 0xBC, 0x8F, 0x0D});
const std::string kWriteFre40 = Bytes({0xFF, 0x00, 0x09, 0x00, 0x01, 0x57, 0x00, 0x81, 0x01, 0x90, 0x72, 0x0D});
const std::string kReadCurrent = Bytes({0xFF, 0x00, 0x09, 0x00, 0x02, 0x47, 0x00, 0x70, 0x00, 0x00, 0xC1, 0x0D});
const std::string kReadFre = Bytes({0xFF, 0x00, 0x09, 0x00, 0x01, 0x47, 0x00, 0x81, 0x00, 0x00, 0xD1, 0x0D});
const std::string kWriteCurrent0 = Bytes({0xFF, 0x00, 0x09, 0x00, 0x02, 0x57, 0x00, 0x70, 0x00, 0x00, 0xD1, 0x0D});
const std::string kType4 = Bytes({0xFF, 0x00, 0x08, 0x00, 0x04, 0x57, 0x00, 0xC1, 0x01, 0x24, 0x0D});

// The work start sends ON, ?D, the current and the frequency, each followed by a 200 ms pause
// including the last: 200 ms between arrivals and 800 ms slept in all. m_Diode 50 is 50% of 7.8 A,
// C:3.9, and 40 kHz goes out in hertz, Q:40000.
TEST_F(SpectraTest, SetPointsGoOutAsTextLines200MsApart)
{
    m_Laser.m_Diode = 50;
    m_Laser.m_Fre = 40;
    m_Peer.Answer("?D\r\n", "1\r\n");
    m_Laser.OnWorkStart();
    std::vector<CSerialPeer::CMessage> sent = m_Peer.Messages();
    ASSERT_EQ(sent.size(), 4u);
    const char* expected[] = {"ON\r\n", "?D\r\n", "C:3.9\r\n", "Q:40000\r\n"};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(sent[i].m_Bytes, expected[i]);
        if (i > 0) {
            EXPECT_EQ(sent[i].m_AtMs - sent[i - 1].m_AtMs, 200) << expected[i];
        }
    }
    EXPECT_EQ(m_Clock.TotalSleptMs(), 800);
    EXPECT_TRUE(m_Log.HasLine("func ; CLaserDeviceMgr---->SetParToLaserSpectraPhysics"));
    CSerialDevice again;
    EXPECT_TRUE(again.Open(m_Pty.SlavePath())) << "the port is closed after the exchange";
}

TEST_F(SpectraTest, CurrentIsPercentOf7Point8AmpsAndFrequencyIsKilohertz)
{
    m_Laser.m_Diode = 7;
    m_Peer.Answer("?D\r\n", "1\r\n");
    m_Laser.SetParToLaser(false);
    std::vector<std::string> sent = m_Peer.Texts();
    ASSERT_EQ(sent.size(), 4u);
    // 7% of 7.8 A is 0.546 A.
    EXPECT_EQ(sent[2], "C:0.546\r\n");
    EXPECT_EQ(sent[3], "Q:50000\r\n") << "the default frequency is 50 kHz";
}

// A reply of "0" (the emission did not come on) and no reply at all (a silent source) stop the run before any
// set-point is sent; the emission off follows, so that an ON the source took does not last until the exit.
TEST_F(SpectraTest, AnEmissionReplyOfZeroOrNoneStopsTheRunAndSwitchesTheEmissionOff)
{
    // "0", with or without a trailing space and CR LF, means the emission did not come on; an
    // empty or blank reply is a silent source; "1" and "10" let the set-up go on.
    struct Case {
        const char* reply;
        const char* error;  // empty: the set-up goes on
    } cases[] = {{"0", "激光器emission 打开失败: Spectra-Physics COM7"},
                 {"0\r\n", "激光器emission 打开失败: Spectra-Physics COM7"},
                 {"0 \r\n", "激光器emission 打开失败: Spectra-Physics COM7"},
                 {"", "激光器串口通信失败: Spectra-Physics COM7"},
                 {"\r\n", "激光器串口通信失败: Spectra-Physics COM7"},
                 {"1", ""},
                 {"1\r\n", ""},
                 {"10\r\n", ""}};
    for (const Case& c : cases) {
        m_Peer.Answer("?D\r\n", c.reply);
        const size_t before = m_Peer.Texts().size();
        std::string error;
        try {
            m_Laser.SetParToLaser(false);
        } catch (const CExceptionMsg& e) {
            error = e.GetMsg();
        }
        EXPECT_EQ(error, c.error) << "reply '" << c.reply << "'";
        const std::vector<std::string> texts = m_Peer.Texts();
        // Only what this case sent counts, from the size taken before the call.
        const std::vector<std::string> sent(texts.begin() + before, texts.end());
        const std::vector<std::string> expected = *c.error ? std::vector<std::string>{"ON\r\n", "?D\r\n", "OFF\r\n"}
                                                            : std::vector<std::string>{"ON\r\n", "?D\r\n", "C:0.546\r\n",
                                                                                       "Q:50000\r\n"};
        EXPECT_EQ(sent, expected) << "reply '" << c.reply << "'";
        CSerialDevice again;
        EXPECT_TRUE(again.Open(m_Pty.SlavePath())) << "the port is closed on the way out";
    }
}

TEST_F(SpectraTest, NothingIsSentWhenTheSourceIsNotUsed)
{
    m_Laser.m_bUse = false;
    m_Laser.OnWorkStart();
    m_Peer.Settle();
    EXPECT_TRUE(m_Peer.Texts().empty());
    EXPECT_FALSE(m_Log.HasLine("func ; CLaserDeviceMgr---->SetParToLaserSpectraPhysics"));
}

// The work start cannot switch the emission on: the run fails with the message; the queries answer their
// failure text.
TEST_F(SpectraTest, AMissingPortFailsTheSetUp)
{
    // COM7 is mapped to /none, which does not exist, so every open of the port fails.
    m_Dir.WriteBytes("ComPorts.txt", {'C', 'O', 'M', '7', '=', '/', 'n', 'o', 'n', 'e', '\n'});
    // Both values of the throw flag end in the exception: a port that cannot be opened fails the
    // set-up either way.
    for (bool bThrow : {true, false}) {
        try {
            m_Laser.SetParToLaser(bThrow);
            ADD_FAILURE() << "no exception, throw flag " << bThrow;
        } catch (const CExceptionMsg& e) {
            EXPECT_EQ(e.GetMsg(), "激光器串口通信失败: Spectra-Physics COM7");
        }
    }
    EXPECT_TRUE(m_Log.HasLine("[Error]Result :[com 口<7>打开]"));
    EXPECT_TRUE(m_Log.HasLine("激光器串口通信失败: Spectra-Physics COM7"));
    EXPECT_EQ(m_Laser.GetFault(), "串口通信失败");
    EXPECT_EQ(m_Laser.GetWarmUpTime(), "0");
}

// The port stops taking bytes during the pause after one command: the set-point that follows is not written
// whole, so the run fails as with a missing port; the emission off is tried (and not written either).
TEST_F(SpectraTest, ASetPointNotWrittenWholeFailsTheSetUp)
{
    m_Peer.Answer("?D\r\n", "1\r\n");
    // Pauses count from each OnWorkStart: pause 1 follows ON, pause 2 follows ?D and pause 3
    // follows the current. Holding after pause 2 catches C:0.546 and after pause 3 Q:50000;
    // received lists what got through before the hold.
    const struct {
        int holdAfterPause;
        const char* unwritten;
        std::vector<std::string> received;
    } cases[] = {{2, "C:0.546", {"ON\r\n", "?D\r\n"}}, {3, "Q:50000", {"ON\r\n", "?D\r\n", "C:0.546\r\n"}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.unwritten);
        const size_t before = m_Peer.Texts().size();
        // Cleared so each case finds only its own error lines.
        m_Log.ClearLines();
        m_Clock.SetPauseHook([&](int pause) {
            if (pause == c.holdAfterPause)
                HoldPortOutput(m_Pty, true);
        });
        std::string error;
        try {
            m_Laser.OnWorkStart();
        } catch (const CExceptionMsg& e) {
            error = e.GetMsg();
        }
        // The hook and the hold are undone before the checks, so the next case starts on a flowing
        // line.
        m_Clock.SetPauseHook(nullptr);
        HoldPortOutput(m_Pty, false);
        EXPECT_EQ(error, "激光器串口通信失败: Spectra-Physics COM7");
        EXPECT_TRUE(m_Log.HasLine(std::string("[Error]激光器串口通信失败: Spectra-Physics COM7 写入失败: ") + c.unwritten));
        EXPECT_TRUE(m_Log.HasLine("[Error]激光器串口通信失败: Spectra-Physics COM7 写入失败: OFF"));
        m_Peer.Settle();
        const std::vector<std::string> texts = m_Peer.Texts();
        EXPECT_EQ(std::vector<std::string>(texts.begin() + before, texts.end()), c.received);
    }
}

// With m_bExitAppCloseLaser false the exit sends nothing; set to true, its single OFF costs one
// 200 ms pause.
TEST_F(SpectraTest, ExitSwitchesTheEmissionOffUnlessTurnedOff)
{
    m_Laser.m_bExitAppCloseLaser = false;
    m_Laser.OnExit();
    m_Peer.Settle();
    EXPECT_TRUE(m_Peer.Texts().empty());
    m_Laser.m_bExitAppCloseLaser = true;
    m_Laser.OnExit();
    EXPECT_EQ(m_Peer.Texts(), std::vector<std::string>{"OFF\r\n"});
    EXPECT_EQ(m_Clock.TotalSleptMs(), 200);
}

// An emission off that cannot be sent at exit is not passed over: the log and a box say so and name the port.
TEST_F(SpectraTest, AnEmissionOffThatCannotBeSentIsLoggedAndShownWithItsPort)
{
    CScriptedUiServices ui;
    SetUiServices(&ui);
    // Each kind runs its exit against the missing port, Spectra-Physics first, so boxes and error
    // lines come in that order with the dialect's name.
    for (int kind : {0, 1}) {
        m_Laser.m_LaserKind = kind;
        m_Dir.WriteBytes("ComPorts.txt", {'C', 'O', 'M', '7', '=', '/', 'n', 'o', 'n', 'e', '\n'});
        m_Laser.m_Com = 7;
        m_Laser.OnExit();
    }
    const std::vector<std::string> texts = {"退出时激光器关闭失败: Spectra-Physics COM7", "退出时激光器关闭失败: Innolase COM7"};
    EXPECT_EQ(ui.Messages(), texts);
    for (const std::string& text : texts)
        EXPECT_TRUE(m_Log.HasLine("[Error]" + text)) << text;
    SetUiServices(nullptr);
}

// The port opens but does not take the exit's OFF: it did not reach the source, so the exit says so.
TEST_F(SpectraTest, AnEmissionOffNotWrittenWholeAtTheExitIsShownWithItsPort)
{
    CScriptedUiServices ui;
    SetUiServices(&ui);
    HoldPortOutput(m_Pty, true);
    m_Laser.OnExit();
    HoldPortOutput(m_Pty, false);
    EXPECT_EQ(ui.Messages(), std::vector<std::string>{"退出时激光器关闭失败: Spectra-Physics COM7"});
    EXPECT_TRUE(m_Log.HasLine("[Error]激光器串口通信失败: Spectra-Physics COM7 写入失败: OFF"));
    SetUiServices(nullptr);
}

TEST_F(SpectraTest, QueriesReturnTheSourcesReply)
{
    // Each query returns the source's reply as received, CR LF included.
    m_Peer.Answer("?F\r\n", "F:0\r\n");
    m_Peer.Answer("WARMUPTIME?\r\n", "120\r\n");
    EXPECT_EQ(m_Laser.GetFault(), "F:0\r\n");
    EXPECT_EQ(m_Laser.GetWarmUpTime(), "120\r\n");
    m_Laser.TurnOnEmission();
    EXPECT_EQ(m_Peer.Texts().back(), "ON\r\n");
    EXPECT_TRUE(m_Log.HasLine("func ; CLaserDeviceMgr---->TurnOnEmission"));
}

// Each case gives a type, the write flag and a value and expects the whole frame, checksum
// included; Hex strings make a differing byte visible in the failure output.
TEST(InnolaseFrame, FramesCarryTheScaledWordAndTheirChecksum)
{
    struct Case {
        int type;
        bool bWrite;
        double value;
        std::string frame;
    } cases[] = {
        {INNOLASE_CURRENT, true, 7.0, kWriteCurrent7},
        {INNOLASE_FREQUENCY, true, 40, kWriteFre40},
        {INNOLASE_CURRENT, false, 0, kReadCurrent},
        {INNOLASE_CURRENT, true, 0, kWriteCurrent0},
        {INNOLASE_TYPE4, true, 123, kType4},
        {INNOLASE_TYPE3, true, 65535, Bytes({0xFF, 0x00, 0x09, 0x00, 0x03, 0x57, 0x00, 0xA4, 0xFF, 0xFF, 0x04, 0x0D})},
        {9, false, 1.9, Bytes({0xFF, 0x00, 0x09, 0x00, 0x09, 0x47, 0x00, 0x00, 0x00, 0x01, 0x59, 0x0D})},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> frame;
        ASSERT_TRUE(BuildInnolaseFrame(c.type, c.bWrite, c.value, frame)) << c.type;
        std::string got(frame.begin(), frame.end());
        EXPECT_EQ(Hex(got), Hex(c.frame)) << "type " << c.type << " value " << c.value;
    }
}

// The current word carries the value times 100: 655.35 gives 65535 and passes, 655.36 would need
// 65536 and is refused, as are negatives, 1e12 and NaN. 6553.6 is refused for the frequency too. A
// refused build leaves the frame empty even when it held data.
TEST(InnolaseFrame, WordsOutside16BitsAreRefusedNotWrapped)
{
    for (double value : {-0.01, 655.36, 1e12, std::nan("")}) {
        std::vector<uint8_t> frame{1};
        EXPECT_FALSE(BuildInnolaseFrame(INNOLASE_CURRENT, true, value, frame)) << value;
        EXPECT_TRUE(frame.empty());
    }
    std::vector<uint8_t> frame;
    EXPECT_TRUE(BuildInnolaseFrame(INNOLASE_CURRENT, true, 655.35, frame));
    EXPECT_FALSE(BuildInnolaseFrame(INNOLASE_FREQUENCY, true, 6553.6, frame));
}

// After Init the set-up writes current and frequency and, 100 ms later, both again; the read-back
// values then equal those written.
TEST_F(InnolaseTest, SetPointsAreWrittenTwice100MsApartThenNotAgainUntilTheyChange)
{
    m_Laser.m_LaserKind = 1;
    m_Laser.m_Fre = 40;
    m_Laser.Init();
    ASSERT_TRUE(std::isnan(m_Laser.GetRealCurrent())) << "unknown before the first exchange";
    m_Laser.OnWorkStart();
    std::vector<CSerialPeer::CMessage> sent = m_Peer.WaitMessages(4);
    ASSERT_EQ(sent.size(), 4u);
    const std::string expected[] = {kWriteCurrent7, kWriteFre40, kWriteCurrent7, kWriteFre40};
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(Hex(sent[i].m_Bytes), Hex(expected[i])) << i;
    EXPECT_EQ(sent[2].m_AtMs - sent[1].m_AtMs, 100);
    EXPECT_DOUBLE_EQ(m_Laser.GetRealCurrent(), 7.0);
    EXPECT_DOUBLE_EQ(m_Laser.GetRealFrequency(), 40.0);
    // Unchanged values: nothing is sent and "par not change" is logged.
    m_Laser.OnWorkStart();
    m_Peer.Settle();
    EXPECT_EQ(m_Peer.Messages().size(), 4u);
    EXPECT_TRUE(m_Log.HasLine("par not change"));
    // A new current makes the next set-up send all four frames again, eight in total.
    m_Laser.SetCurrent(8.0);
    m_Laser.SetParToLaser(true);
    EXPECT_EQ(m_Peer.WaitMessages(8).size(), 8u);
}

// A current read sends the read frame whatever value is passed and returns the reply's word over
// 100, taken unsigned so a word with its top bit set gives 655.34 rather than a negative; a
// truncated or empty reply reads as 0.
TEST_F(InnolaseTest, ReadsTakeTheReplyWordAsUnsignedBytes)
{
    m_Laser.m_LaserKind = 1;
    m_Laser.Init();
    struct Case {
        std::string reply;
        double current;
    } cases[] = {
        {Bytes({0xFF, 0x00, 0x09, 0x00, 0x02, 0x47, 0x00, 0x70, 0x02, 0xBC, 0x7F, 0x0D}), 7.0},
        {Bytes({0xFF, 0x00, 0x09, 0x00, 0x02, 0x47, 0x00, 0x70, 0xFF, 0xFE, 0x00, 0x0D}), 655.34},
        {Bytes({0xFF, 0x00, 0x09}), 0.0},
        {"", 0.0},
    };
    for (const Case& c : cases) {
        m_Peer.Answer(kReadCurrent, c.reply);
        EXPECT_DOUBLE_EQ(m_Laser.InnolaseCmd(INNOLASE_CURRENT, false, 5.0, true), c.current) << Hex(c.reply);
        EXPECT_EQ(Hex(m_Peer.Messages().back().m_Bytes), Hex(kReadCurrent)) << "a read sends the word 0";
    }
}

// The port was never opened here: with true the set-up throws, with false it returns quietly and
// the read-back stays NaN; a read returns 0, and OnExit during an application exit does not throw.
TEST_F(InnolaseTest, AClosedPortThrowsWhenAskedAndLeavesTheValuesUnknown)
{
    m_Laser.m_LaserKind = 1;
    try {
        m_Laser.SetParToLaser(true);
        ADD_FAILURE() << "no exception";
    } catch (const CExceptionMsg& e) {
        EXPECT_EQ(e.GetMsg(), "激光器串口通信失败: Innolase COM7");
    }
    EXPECT_NO_THROW(m_Laser.SetParToLaser(false));
    EXPECT_TRUE(std::isnan(m_Laser.GetRealCurrent())) << "nothing was sent, so nothing is known";
    EXPECT_DOUBLE_EQ(m_Laser.InnolaseCmd(INNOLASE_CURRENT, false, 0, false), 0.0);
    g_bAppExit = true;
    EXPECT_NO_THROW(m_Laser.OnExit());
    g_bAppExit = false;
}

// 700 exceeds the 655.35 a current word can carry, so the set-up throws before any frame is sent
// and logs the range error; InnolaseCmd returns 0 for -1.
TEST_F(InnolaseTest, AnOutOfRangeValueIsRefusedAndLogged)
{
    m_Laser.m_LaserKind = 1;
    m_Laser.Init();
    m_Laser.m_Diode = 700.0;
    EXPECT_THROW(m_Laser.SetParToLaser(true), CExceptionMsg);
    m_Peer.Settle();
    EXPECT_TRUE(m_Peer.Messages().empty());
    bool bLogged = false;
    for (const std::string& line : m_Log.Lines())
        bLogged |= line.find("[Error]激光器参数超出范围") != std::string::npos;
    EXPECT_TRUE(bLogged);
    EXPECT_DOUBLE_EQ(m_Laser.InnolaseCmd(INNOLASE_CURRENT, true, -1, false), 0.0);
}

// The exit's current 0 is the last frame: a work start's set-up that comes later sends nothing.
TEST_F(InnolaseTest, ExitSetsTheCurrentToZeroAndALaterSetUpSendsNothing)
{
    m_Laser.m_LaserKind = 1;
    m_Laser.Init();
    // g_bAppExit stays true through the later set-up, which then neither throws nor sends.
    g_bAppExit = true;
    {
        CAppExitScope exitWork;
        m_Laser.OnExit();
    }
    EXPECT_NO_THROW(m_Laser.SetParToLaser(true));
    g_bAppExit = false;
    // WaitMessages(1) gives the exit frame time to arrive; Settle then shows that nothing followed
    // it.
    ASSERT_EQ(m_Peer.WaitMessages(1).size(), 1u);
    m_Peer.Settle();
    ASSERT_EQ(m_Peer.Messages().size(), 1u);
    EXPECT_EQ(Hex(m_Peer.Messages()[0].m_Bytes), Hex(kWriteCurrent0));
}

TEST_F(InnolaseTest, CheckParSetComparesTheReadBackWithinATenth)
{
    m_Laser.m_LaserKind = 1;
    m_Laser.Init();
    m_Peer.Answer(kReadCurrent, Bytes({0, 0, 0, 0, 0, 0, 0, 0, 0x02, 0xBC, 0, 0x0D}));
    m_Peer.Answer(kReadFre, Bytes({0, 0, 0, 0, 0, 0, 0, 0, 0x01, 0x90, 0, 0x0D}));
    // Read-backs of 7.0 and 40.0, as the log lines show, are within a tenth of 7.05 and 40.05, so
    // the check passes.
    EXPECT_NO_THROW(m_Laser.CheckParSet(7.05, 40.05, true));
    EXPECT_TRUE(m_Log.HasLine("GetPower = 7.000000,SetPower = 7.050000"));
    EXPECT_TRUE(m_Log.HasLine("GetFre = 40.000000,SetFre = 40.050000"));
    try {
        // 41.0 is a whole unit off the 40.0 read back: with the flag true the check throws, with
        // false it does not.
        m_Laser.CheckParSet(7.0, 41.0, true);
        ADD_FAILURE() << "no exception";
    } catch (const CExceptionMsg& e) {
        EXPECT_EQ(e.GetMsg(), "532 绿光激光器参数设定失败!");
    }
    EXPECT_NO_THROW(m_Laser.CheckParSet(7.0, 41.0, false));
}

TEST_F(InnolaseTest, TheStatusThreadReadsBackUntilTheExit)
{
    m_Laser.m_LaserKind = 1;
    m_Laser.Init();
    m_Peer.Answer(kReadCurrent, Bytes({0, 0, 0, 0, 0, 0, 0, 0, 0x02, 0xBC, 0, 0x0D}));
    m_Peer.Answer(kReadFre, Bytes({0, 0, 0, 0, 0, 0, 0, 0, 0x01, 0x90, 0, 0x0D}));
    // A second start while the first thread runs adds no worker.
    m_Laser.StartStatusThread();
    m_Laser.StartStatusThread();
    EXPECT_EQ(GetWorkerThreads().GetCount(), 1u) << "one status thread per run";
    // Waits up to about five seconds for the thread's first read-back.
    for (int i = 0; i < 5000 && !(m_Laser.GetRealFrequency() == 40.0); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_DOUBLE_EQ(m_Laser.GetRealCurrent(), 7.0);
    EXPECT_DOUBLE_EQ(m_Laser.GetRealFrequency(), 40.0);
    g_bAppExit = true;
    // Setting g_bAppExit ends the status thread; JoinAll returns empty when every worker joined
    // within 5000 ms.
    EXPECT_TRUE(GetWorkerThreads().JoinAll(5000).empty());
    g_bAppExit = false;
}

class SleepTimerTest : public SerialFixture {
protected:
    // A virtual clock, so a sleep time in minutes passes at once.
    SleepTimerTest() { SetClock(&m_Clock); }
    ~SleepTimerTest() override { SetClock(nullptr); }
    // The worker registry waits on the program clock: join on the real one.
    void JoinOnRealTime()
    {
        SetClock(nullptr);
        EXPECT_TRUE(GetWorkerThreads().JoinAll(5000).empty());
    }
    CVirtualClock m_Clock;
};

// One minute of sleep time: once the virtual clock is past 60000 ms the timer sends current 0 and
// the remaining time reads 00:00:00.
TEST_F(SleepTimerTest, AfterTheSleepTimeTheInnolaseCurrentGoesToZero)
{
    CLaserDeviceMgr laser;
    laser.m_Com = kPort;
    laser.m_LaserKind = 1;
    laser.m_LaserSleepTimeMinutes = 1;
    laser.Init();
    laser.StartSleepTimer();
    EXPECT_EQ(Hex(m_Pty.ReadMaster(5000, 12)), Hex(kWriteCurrent0));
    EXPECT_GT(m_Clock.NowMs(), 60000);
    EXPECT_EQ(laser.GetSleepRemainText(), "00:00:00");
    JoinOnRealTime();
}

// A million minutes never runs out here; the second start supersedes the first and StopSleepTimer
// ends it, so after joining no byte reaches the master within 50 ms.
TEST_F(SleepTimerTest, AStoppedOrSupersededTimerSendsNothing)
{
    CLaserDeviceMgr laser;
    laser.m_Com = kPort;
    laser.m_LaserKind = 1;
    laser.m_LaserSleepTimeMinutes = 1000000;
    laser.Init();
    laser.StartSleepTimer();
    laser.StartSleepTimer();
    laser.StopSleepTimer();
    JoinOnRealTime();
    EXPECT_EQ(m_Pty.ReadMaster(50), "");
}

// A program folder whose COM 7 leads to a pseudo-terminal that the test may close: the far end of the port.
class LinkFixture : public ::testing::Test {
protected:
    LinkFixture()
    {
        // COM7 is mapped to this pseudo-terminal's slave path in the temporary folder's
        // ComPorts.txt.
        const std::string ports = "COM7=" + m_pPty->SlavePath() + "\n";
        m_Dir.WriteBytes("ComPorts.txt", std::vector<uint8_t>(ports.begin(), ports.end()));
    }

    CTempDir m_Dir;
    CLogCapture m_Log;
    // Held by pointer so reset() can destroy the pseudo-terminal in the middle of a test.
    std::unique_ptr<CPtyPair> m_pPty = std::make_unique<CPtyPair>();
};

using InnolaseLink = LinkFixture;
using SpectraLink = LinkFixture;

// The line to the source is gone (the far end of the port closed): the set-up's first frame cannot be written,
// so the work start fails and the values stay unknown.
TEST_F(InnolaseLink, AFrameThatCannotBeWrittenFailsTheWorkStart)
{
    CLaserDeviceMgr laser;
    laser.m_LaserKind = 1;
    laser.m_Com = 7;
    laser.Init();
    // Destroyed after Init and before the set-up writes its first frame.
    m_pPty.reset();
    try {
        laser.SetParToLaser(true);
        ADD_FAILURE() << "no exception";
    } catch (const CExceptionMsg& e) {
        EXPECT_EQ(e.GetMsg(), "激光器串口通信失败: Innolase COM7");
    }
    EXPECT_TRUE(m_Log.HasLine("[Error]激光器串口通信失败: Innolase COM7 写入失败"));
    EXPECT_TRUE(std::isnan(laser.GetRealCurrent()));
}

// The far end of the port closes once the source took the ON (its line pulled, the source switched off): the
// "?D" cannot be written, so the work start fails as with a missing port, and the emission off is still tried.
TEST_F(SpectraLink, AFarEndThatClosesAfterOnFailsTheWorkStartAndTheEmissionOffIsTried)
{
    std::string received;
    CLineBreakClock clock;
    // Pause 1 comes right after ON: the hook collects those four bytes, then destroys the
    // pseudo-terminal so ?D has nowhere to go.
    clock.SetPauseHook([&](int pause) {
        if (pause == 1) {
            received = m_pPty->ReadMaster(5000, 4);
            m_pPty.reset();
        }
    });
    // No peer runs in this fixture; the local clock only calls the hook.
    SetClock(&clock);
    CLaserDeviceMgr laser;
    laser.m_Com = 7;
    try {
        laser.OnWorkStart();
        ADD_FAILURE() << "no exception";
    } catch (const CExceptionMsg& e) {
        EXPECT_EQ(e.GetMsg(), "激光器串口通信失败: Spectra-Physics COM7");
    }
    SetClock(nullptr);
    EXPECT_EQ(received, "ON\r\n");
    EXPECT_TRUE(m_Log.HasLine("[Error]激光器串口通信失败: Spectra-Physics COM7 写入失败: ?D"));
    EXPECT_TRUE(m_Log.HasLine("[Error]激光器串口通信失败: Spectra-Physics COM7 写入失败: OFF"));
}

TEST(LaserDeviceModule, PageReportAndDefaults)
{
    CTempDir dir;
    CLaserDeviceMgr laser;
    EXPECT_EQ(laser.GetModuleId(), 31);
    EXPECT_EQ(laser.m_LaserKind, 0);
    EXPECT_TRUE(laser.m_bUse);
    EXPECT_EQ(laser.GetFrequency(), 50);
    EXPECT_DOUBLE_EQ(laser.GetCurrent(), 7.0);
    const int level = g_pAuthorityMgr->GetCurLevel();
    // Level 0 hides every item; the level is saved first and restored once the group at level 3 is
    // built.
    g_pAuthorityMgr->SetCurLevel(0);
    std::unique_ptr<CPropertyGridProperty> hidden(laser.CreatePropertyGroup());
    EXPECT_EQ(hidden->GetSubItemsCount(), 0u);
    g_pAuthorityMgr->SetCurLevel(3);
    // This parameter file is read while the group is built, so m_Com becomes 12 and shows in the
    // report, which lists only m_bUse and m_Com.
    dir.WriteBytes("Parameter/SpectraPhysicsLaser/m_Com.var", {12, 0, 0, 0});
    std::unique_ptr<CPropertyGridProperty> group(laser.CreatePropertyGroup());
    g_pAuthorityMgr->SetCurLevel(level);
    EXPECT_EQ(group->GetName(), "激光器");
    const char* captions[] = {"是否使用", "退出时关闭", "通信串口", "通信波特率", "激光功率", "激光频率", "休眠计时"};
    ASSERT_EQ(group->GetSubItemsCount(), 7u);
    for (size_t i = 0; i < 7; ++i)
        EXPECT_EQ(group->GetSubItem(i)->GetName(), captions[i]);
    EXPECT_EQ(laser.m_Com, 12) << "loaded from its file";
    std::ostringstream os;
    laser.WriteSettingsReport(os);
    EXPECT_EQ(os.str(), "[模块] [CLaserDeviceMgr]------------------------------------------------\r\n"
                        "[是否使用][m_bUse] = 1\r\n[串口号][m_Com] = 12\r\n");
}

// The pulse frequency takes 1..4000 kHz wherever it comes from: the setter, the page line and its file.
TEST(LaserDeviceModule, FrequencyOutsideTheSourcesRangeIsRefused)
{
    CTempDir dir;
    CLogCapture log;
    CLaserDeviceMgr laser;
    // -5, 0 and 4001 are refused and leave the default 50, while both ends of 1..4000 are
    // accepted.
    for (int fre : {-5, 0, 4001}) {
        EXPECT_FALSE(laser.SetFrequency(fre)) << fre;
        EXPECT_EQ(laser.GetFrequency(), 50) << fre;
    }
    EXPECT_TRUE(log.HasLine("[Error]激光频率超出范围(1~4000 kHz), 未设置: -5"));
    EXPECT_TRUE(laser.SetFrequency(4000));
    EXPECT_TRUE(laser.SetFrequency(1));
    EXPECT_EQ(laser.GetFrequency(), 1);

    // A module built after this file exists loads -5 while its group is built, and the refusal
    // keeps 50.
    dir.WriteBytes("Parameter/SpectraPhysicsLaser/m_Fre.var", {0xFB, 0xFF, 0xFF, 0xFF});  // -5
    CPageMapScope pageMap(g_DevicePropertieMap);
    const int level = g_pAuthorityMgr->GetCurLevel();
    g_pAuthorityMgr->SetCurLevel(3);
    CLaserDeviceMgr loaded;
    std::unique_ptr<CPropertyGridProperty> group(loaded.CreatePropertyGroup());
    g_pAuthorityMgr->SetCurLevel(level);
    EXPECT_EQ(loaded.GetFrequency(), 50) << "a file outside the range keeps the default";
    // The page line for the frequency carries the same bounds as the setter.
    const CPropertyGridProperty* pFre = group->FindByName("激光频率");
    ASSERT_TRUE(pFre && pFre->GetRange());
    EXPECT_EQ(pFre->GetRange()->m_Min, 1);
    EXPECT_EQ(pFre->GetRange()->m_Max, 4000);
}

}  // namespace
