/*
 * Checks the serial port classes against a pseudo-terminal pair from SerialFixture, whose slave
 * end is the port opened as kPort (logged as COM 7) while the test drives the master end as the
 * far device. CCommPortMgr is tested for opening, logging, framing, reading and writing. cnComm is
 * tested for its monitor thread, which reports arrivals through a callback set with SetWnd. Two
 * subclasses override one hook each to reach the line error and failed watch paths, and a UI
 * subclass checks which thread raises a box.
 */
#include "marking/commportclass.h"
#include "marking/tests/serialfixture.h"
#include "platform/system/uiservices.h"

#include <dirent.h>
#include <sys/ioctl.h>
#include <sys/resource.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using CommPortTest = SerialFixture;

// Each thread has one numeric entry under /proc/self/task and names starting with '.' are skipped,
// so the result is the live thread count that tests compare before and after a monitor starts or
// ends.
int CountThreads()
{
    int count = 0;
    DIR* dir = opendir("/proc/self/task");
    while (dirent* entry = readdir(dir))
        count += entry->d_name[0] != '.';
    closedir(dir);
    return count;
}

// Polls FIONREAD on the slave once a millisecond, up to 2000 times (about two seconds), until at
// least count bytes wait unread; on timeout it just returns and the expectations that follow
// report the failure.
void WaitForQueued(const CPtyPair& pty, int count)
{
    for (int i = 0; i < 2000; ++i) {
        int n = 0;
        ioctl(pty.SlaveFd(), FIONREAD, &n);
        if (n >= count)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// A second Open on an open port returns true at once, logs nothing and leaves the line at 9600
// although 115200 is asked; the termios checks also pin one stop bit and a raw line with canonical
// input and echo off.
TEST_F(CommPortTest, OpenLogsItsResultAndASecondOpenKeepsTheFirstBaudRate)
{
    CCommPortMgr port;
    ASSERT_TRUE(port.Open(kPort, 9600));
    EXPECT_TRUE(m_Log.HasLine("Function :[CCommPortMgr::Open][打开com 口]"));
    EXPECT_TRUE(m_Log.HasLine("Result :[com 口<7>打开][OK]"));
    size_t lines = m_Log.Lines().size();
    EXPECT_TRUE(port.Open(kPort, 115200));
    EXPECT_EQ(m_Log.Lines().size(), lines) << "an open port answers at once, without a log line";
    termios tio = m_Pty.SlaveTermios();
    EXPECT_EQ(cfgetospeed(&tio), B9600);
    EXPECT_FALSE(tio.c_cflag & CSTOPB);
    EXPECT_FALSE(tio.c_lflag & (ICANON | ECHO));
}

TEST_F(CommPortTest, PortsOutOfRangeMissingOrHeldFailWithAnErrorLine)
{
    // holder keeps the slave device open for the whole loop, so the kPort case fails because the
    // device is taken, while 0 and 1025 fail on the number alone.
    CSerialDevice holder;
    ASSERT_TRUE(holder.Open(m_Pty.SlavePath()));
    struct Case {
        int port;
        const char* line;
    } cases[] = {{0, "[Error]Result :[com 口<0>打开]"},
                 {1025, "[Error]Result :[com 口<1025>打开]"},
                 {kPort, "[Error]Result :[com 口<7>打开]"}};
    for (const Case& c : cases) {
        CCommPortMgr port;
        EXPECT_FALSE(port.Open(c.port, 9600)) << c.port;
        EXPECT_FALSE(port.IsOpen());
        EXPECT_TRUE(m_Log.HasLine(c.line)) << c.line;
    }
    // COM9 is mapped to x, a name with no device behind it, so port 9 fails as well.
    m_Dir.WriteBytes("ComPorts.txt", {'C', 'O', 'M', '9', '=', 'x', '\n'});
    CCommPortMgr unmapped;
    EXPECT_FALSE(unmapped.Open(9, 9600));
}

TEST_F(CommPortTest, SettingTextsReachTheLine)
{
    struct Case {
        const char* setting;
        speed_t speed;
        tcflag_t stop;
    } cases[] = {
        {"115200,e,7,2", B115200, CSTOPB},
        {"9600,n,8,1", B9600, 0},
        {"19200,o,8,1", B19200, 0},
    };
    // The same object opens with each setting in turn without a Close: unlike Open, OpenBySetting
    // applies the new line to a port already open, so the speed moves from 115200 to 9600 to
    // 19200.
    CCommPortMgr port;
    for (const Case& c : cases) {
        ASSERT_TRUE(port.OpenBySetting(kPort, c.setting)) << c.setting;
        termios tio = m_Pty.SlaveTermios();
        EXPECT_EQ(cfgetospeed(&tio), c.speed) << c.setting;
        // A pseudo-terminal keeps eight data bits without parity whatever is asked (the mapping of those is
        // tested on the termios record itself).
        EXPECT_EQ(tio.c_cflag & CSTOPB, c.stop) << c.setting;
    }
}

// The loader's 7E2 line on a pseudo-terminal, opened as every program start opens it (a new port object each
// time): a terminal keeps eight data bits without parity, so the port is taken as it is, with a warning.
TEST_F(CommPortTest, ALineTheTerminalCannotFrameOpensAtEveryStartWithAWarningNamingThePort)
{
    // A fresh CCommPortMgr per start means the warning is expected once per start, three in all.
    for (int start = 1; start <= 3; ++start) {
        CCommPortMgr port;
        ASSERT_TRUE(port.OpenBySetting(kPort, "115200,e,7,2")) << "start " << start;
        termios tio = m_Pty.SlaveTermios();
        EXPECT_EQ(cfgetospeed(&tio), B115200) << start;
        EXPECT_EQ(port.WriteString("@00SC0252*\r\n"), 12) << start;
        EXPECT_EQ(m_Pty.ReadMaster(1000, 12), "@00SC0252*\r\n") << start;
    }
    // The warning gives the device path and the framing the terminal kept: the asked speed and two
    // stop bits, with n,8 in place of e,7.
    const std::string warning =
        "Warning :[COM7 " + m_Pty.SlavePath() + " keeps its own framing 115200,n,8,2 instead of 115200,e,7,2]";
    auto countWarnings = [&] {
        int n = 0;
        for (const std::string& line : m_Log.Lines())
            n += line.find("Warning :[") != std::string::npos;
        return n;
    };
    EXPECT_TRUE(m_Log.HasLine(warning));
    EXPECT_EQ(countWarnings(), 3);
    CCommPortMgr plain;
    ASSERT_TRUE(plain.OpenBySetting(kPort, "115200,n,8,2"));
    EXPECT_EQ(countWarnings(), 3) << "a line the terminal takes whole is set without a warning";
}

// 12345 baud and parity x are both refused in set-up; the port must end closed each time, or the
// final Open would return at once as an open port does and log no OK line.
TEST_F(CommPortTest, AnOpenWhoseSetUpFailsClosesThePort)
{
    CCommPortMgr port;
    EXPECT_FALSE(port.Open(kPort, 12345));
    EXPECT_FALSE(port.IsOpen());
    EXPECT_TRUE(m_Log.HasLine("[Error]Result :[com 口<7>打开]"));
    EXPECT_FALSE(port.OpenBySetting(kPort, "9600,x,8,1"));
    EXPECT_FALSE(port.IsOpen());
    EXPECT_TRUE(port.Open(kPort, 9600)) << "the next open really opens";
    EXPECT_TRUE(m_Log.HasLine("Result :[com 口<7>打开][OK]"));
}

// 600 bytes cycling through the alphabet make every slice distinct: the first ReadString returns
// 499 of them and the second the remaining 101, so the surplus stays queued between calls.
TEST_F(CommPortTest, ReadStringTakes499BytesAndLeavesTheRestQueued)
{
    CCommPortMgr port;
    ASSERT_TRUE(port.Open(kPort, 9600));
    EXPECT_EQ(port.ReadString(), "") << "nothing received";
    std::string sent;
    for (int i = 0; i < 600; ++i)
        sent += static_cast<char>('a' + i % 26);
    m_Pty.WriteMaster(sent);
    WaitForQueued(m_Pty, 600);
    EXPECT_EQ(port.ReadString(), sent.substr(0, 499));
    EXPECT_TRUE(m_Log.HasLine("Function :[ReadString][读取串口消息]"));
    EXPECT_EQ(port.ReadString(), sent.substr(499));
}

// Sizes 0 and -5 must leave buf untouched, and Read returns 0 for sizes 0 and -1.
TEST_F(CommPortTest, ReadStringToBufKeepsToItsSizeAndTouchesNothingForSizesBelowOne)
{
    CCommPortMgr port;
    ASSERT_TRUE(port.Open(kPort, 9600));
    m_Pty.WriteMaster(std::string(150, 'z'));
    WaitForQueued(m_Pty, 150);
    char buf[120];
    std::memset(buf, '#', sizeof buf);
    port.ReadStringToBuf(buf, 0);
    port.ReadStringToBuf(buf, -5);
    EXPECT_EQ(buf[0], '#');
    EXPECT_EQ(port.Read(buf, 0), 0);
    EXPECT_EQ(port.Read(buf, -1), 0);
    port.ReadStringToBuf(buf, 1);
    EXPECT_EQ(buf[0], '\0') << "size 1 reads nothing but terminates";
    // One byte is kept for the terminator: size 100 copies 99 of the 150 queued bytes and writes
    // '\0' at buf[99], so buf[100] keeps its '#' fill.
    port.ReadStringToBuf(buf, 100);
    EXPECT_EQ(std::string(buf), std::string(99, 'z'));
    EXPECT_EQ(buf[100], '#');
}

// A port never opened returns 0 from Write and Read and may be closed before it is ever opened.
TEST_F(CommPortTest, WritesReachTheDeviceAndClosedPortsReadAndWriteNothing)
{
    CCommPortMgr port;
    char buf[8];
    EXPECT_EQ(port.Write("x", 1), 0);
    EXPECT_EQ(port.Read(buf, sizeof buf), 0);
    port.Close();
    ASSERT_TRUE(port.Open(kPort, 9600));
    EXPECT_EQ(port.WriteString("ON\r\n"), 4);
    const uint8_t frame[] = {0xFF, 0x00, 0x0D, 0x00};
    // Write takes an explicit length, so the zero bytes in this frame pass through; the master
    // gets all eight bytes in write order.
    EXPECT_EQ(port.Write(frame, sizeof frame), 4);
    EXPECT_EQ(m_Pty.ReadMaster(2000, 8), std::string("ON\r\n\xFF\x00\x0D\x00", 8));
    port.Close();
    EXPECT_TRUE(m_Log.HasLine("Function :[Close][关闭串口]"));
    EXPECT_FALSE(port.IsOpen());
}

// Opening starts exactly one extra thread, the monitor; leaving the scope must join it and release
// the device, which the second open of the slave path confirms.
TEST_F(CommPortTest, DestroyingThePortJoinsItsMonitorThread)
{
    const int before = CountThreads();
    {
        CCommPortMgr port;
        ASSERT_TRUE(port.Open(kPort, 9600));
        EXPECT_EQ(CountThreads(), before + 1);
    }
    EXPECT_EQ(CountThreads(), before);
    CSerialDevice again;
    EXPECT_TRUE(again.Open(m_Pty.SlavePath())) << "the port is free again";
}

// cnComm(false) opens without a monitor: HasThread stays false until BeginThread, a second
// BeginThread starts nothing and returns false, and EndThread returns false when no thread runs.
TEST_F(CommPortTest, ASecondMonitorDoesNotStartAndEndThreadNeedsOne)
{
    cnComm comm(false);
    EXPECT_FALSE(comm.EndThread());
    ASSERT_TRUE(comm.Open(kPort, 9600));
    EXPECT_FALSE(comm.HasThread());
    EXPECT_TRUE(comm.BeginThread());
    const int threads = CountThreads();
    EXPECT_FALSE(comm.BeginThread());
    EXPECT_EQ(CountThreads(), threads);
    EXPECT_TRUE(comm.EndThread());
    EXPECT_FALSE(comm.HasThread());
}

// A pseudo-terminal may hand one write over as several arrivals (and raise one arrival's edge twice), so the
// test counts notifications only after the bytes have settled: bytes left unread raise no further ones.
TEST_F(CommPortTest, ArrivalsAreNotifiedAndUnreadBytesDoNotKeepTheMonitorBusy)
{
    cnComm comm;
    std::atomic<int> receives{0};
    std::atomic<unsigned> port{0};
    // Keeps the port number passed with the last message of any kind; it is expected to equal the
    // COM number 7.
    comm.SetWnd([&](unsigned msg, unsigned p, long) {
        if (msg == cnComm::ON_COM_RECEIVE)
            ++receives;
        port = p;
    });
    ASSERT_TRUE(comm.Open(kPort, 9600));
    m_Pty.WriteMaster("ab");
    for (int i = 0; i < 2000 && receives == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // 50 ms more after the first notification lets further arrivals from the same write come in
    // before the count is fixed.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const int settled = receives;
    EXPECT_GE(settled, 1);
    EXPECT_EQ(port, 7u);
    // Process CPU time over a 150 ms sleep must stay below 50 ms; a monitor spinning on the
    // still-readable "ab" would use most of that window.
    rusage before{}, after{};
    getrusage(RUSAGE_SELF, &before);
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    getrusage(RUSAGE_SELF, &after);
    EXPECT_EQ(receives, settled) << "unread bytes are no new arrival";
    auto cpuUs = [](const rusage& r) {
        return (r.ru_utime.tv_sec + r.ru_stime.tv_sec) * 1000000L + r.ru_utime.tv_usec + r.ru_stime.tv_usec;
    };
    EXPECT_LT(cpuUs(after) - cpuUs(before), 50000) << "the monitor must wait, not poll the unread bytes";
    // A new byte must raise at least one more notification although "ab" was never read.
    m_Pty.WriteMaster("c");
    for (int i = 0; i < 2000 && receives == settled; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_GT(receives, settled);
    std::string got;
    char buf[8];
    // Reads until all three bytes are in, for up to about two seconds; a zero or negative return
    // adds nothing.
    for (int i = 0; i < 2000 && got.size() < 3; ++i) {
        const int n = comm.Read(buf, sizeof buf);
        got.append(buf, n > 0 ? n : 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(got, "abc");
}

// With the notify count set to 4 before Open, two waiting bytes raise nothing and the next two
// raise exactly one notification, once four are queued.
TEST_F(CommPortTest, AReceiveNotificationWaitsForTheNotifyCount)
{
    cnComm comm;
    std::atomic<int> receives{0};
    comm.SetWnd([&](unsigned msg, unsigned, long) { receives += msg == cnComm::ON_COM_RECEIVE; });
    comm.SetNotifyNum(4);
    ASSERT_TRUE(comm.Open(kPort, 9600));
    EXPECT_EQ(comm.GetPortNum(), 7u);
    EXPECT_EQ(comm.GetPortName(), "COM7");
    m_Pty.WriteMaster("ab");
    WaitForQueued(m_Pty, 2);
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(receives, 0) << "two bytes are fewer than the count";
    m_Pty.WriteMaster("cd");
    for (int i = 0; i < 2000 && receives == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(receives, 1);
}

// SetWnd on a port already open and monitored takes effect for the next arrival, and
// SetWnd(nullptr) stops delivery.
TEST_F(CommPortTest, AReceiverBoundToAnOpenPortGetsTheNextArrivalAndNoneAfterUnbinding)
{
    CCommPortMgr port;
    ASSERT_TRUE(port.Open(kPort, 9600));
    std::atomic<int> receives{0};
    port.SetWnd([&](unsigned msg, unsigned, long) { receives += msg == cnComm::ON_COM_RECEIVE; });
    EXPECT_TRUE(m_Log.HasLine("Function :[SetWnd][绑定串口消息的响应窗口ID]"));
    m_Pty.WriteMaster("x");
    for (int i = 0; i < 10000 && receives == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // A pseudo-terminal may raise its readable edge twice for one byte: the arrival is reported at least once.
    EXPECT_GE(receives, 1);
    port.SetWnd(nullptr);
    const int bound = receives;
    m_Pty.WriteMaster("y");
    WaitForQueued(m_Pty, 2);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(receives, bound) << "nothing reaches a receiver after unbinding";
}

// A port whose driver counts line errors; the test raises them.
class CInjectedErrorComm : public cnComm {
public:
    // Close runs here so the port is shut while this object's override still exists; once ~cnComm
    // runs, virtual calls would reach the base version.
    ~CInjectedErrorComm() override { Close(); }
    // Fills only the frame and break counters, from the atomics the test sets; the rest keep
    // CSerialCounters defaults.
    bool ReadLineErrorCounts(CSerialCounters& counts) override
    {
        counts = CSerialCounters();
        counts.m_Frame = m_Frames;
        counts.m_Break = m_Breaks;
        return true;
    }
    std::atomic<uint32_t> m_Frames{0};
    std::atomic<uint32_t> m_Breaks{0};
};

TEST_F(CommPortTest, ALineErrorDropsTheReceivedBytesAndTheReadGivesNothing)
{
    CInjectedErrorComm comm;
    ASSERT_TRUE(comm.Open(kPort, 9600));
    m_Pty.WriteMaster("garbage");
    WaitForQueued(m_Pty, 7);
    // The frame count rises from 0 to 1 after "garbage" is queued, so the next Read discards those
    // 7 bytes and returns 0.
    comm.m_Frames = 1;
    char buf[16];
    EXPECT_EQ(comm.Read(buf, sizeof buf), 0);
    EXPECT_EQ(comm.GetInQueueCount(), 0);
    m_Pty.WriteMaster("OK");
    WaitForQueued(m_Pty, 2);
    EXPECT_EQ(comm.Read(buf, sizeof buf), 2) << "an error is reported once";
    EXPECT_EQ(std::string(buf, 2), "OK");
    // The break count rising to 1 is a new error, while m_Frames staying at 1 is not counted
    // again.
    comm.m_Breaks = 1;
    EXPECT_EQ(comm.WriteString("go"), 2) << "a write goes ahead after a line error";
    EXPECT_EQ(m_Pty.ReadMaster(2000, 2), "go");
    m_Pty.WriteMaster("x");
    WaitForQueued(m_Pty, 1);
    EXPECT_EQ(comm.Read(buf, sizeof buf), 0) << "the write did not hide the error from the next read";
}

// A port the monitor cannot add to its wait set.
class CUnwatchableComm : public cnComm {
public:
    ~CUnwatchableComm() override { Close(); }
    // Fails with errno set to EPERM, as a failed system call leaves it.
    bool WatchPort(int) override
    {
        errno = EPERM;
        return false;
    }
};

// A window system like the program's: boxes are modal on the GUI thread (the test's), and posted work waits
// until that thread runs it. Remembers a box asked for from any other thread: there it would wait for the
// GUI thread, which may be joining the asking thread.
class CGuiThreadUi : public CScriptedUiServices {
public:
    // Marks a box asked for from any thread but the one that built this object, then records it as
    // the base class does.
    void ShowMsg(const std::string& text) override
    {
        if (std::this_thread::get_id() != m_GuiThread)
            m_bBoxOffGui = true;
        CScriptedUiServices::ShowMsg(text);
    }
    void PostToGui(std::function<void()> work) override
    {
        std::lock_guard<std::mutex> lock(m_PostedMutex);
        m_Posted.push_back(std::move(work));
    }
    // Swaps the queue out under the lock and runs it unlocked, so work that posts more cannot
    // deadlock; such work waits for the next RunPosted.
    void RunPosted()
    {
        std::vector<std::function<void()>> posted;
        {
            std::lock_guard<std::mutex> lock(m_PostedMutex);
            posted.swap(m_Posted);
        }
        for (auto& work : posted)
            work();
    }
    std::atomic<bool> m_bBoxOffGui{false};

private:
    // Taken at construction: the thread that builds the object counts as the GUI thread.
    std::thread::id m_GuiThread = std::this_thread::get_id();
    std::mutex m_PostedMutex;
    std::vector<std::function<void()>> m_Posted;
};

// The failed watch must be logged at once and its box only posted: nothing shows until RunPosted
// runs the work on the test's thread, and then exactly one box appears.
TEST_F(CommPortTest, AMonitorThatCannotWatchThePortReportsWithoutWaitingForTheGuiThread)
{
    CGuiThreadUi ui;
    SetUiServices(&ui);
    {
        CUnwatchableComm comm;
        ASSERT_TRUE(comm.Open(kPort, 9600)) << "reads and writes still work without notifications";
        comm.Close();  // joins the monitor, as the GUI thread does
    }
    EXPECT_FALSE(ui.m_bBoxOffGui) << "the monitor thread waited for a box";
    EXPECT_TRUE(ui.Messages().empty()) << "shown only when the GUI thread runs its posted work";
    EXPECT_TRUE(m_Log.Mentions("thread work invalid!"));
    ui.RunPosted();
    ASSERT_EQ(ui.Messages().size(), 1u);
    EXPECT_EQ(ui.Messages()[0].rfind("Class cnComm\n", 0), 0u);
    EXPECT_NE(ui.Messages()[0].find("COM7 Call epoll_ctl"), std::string::npos) << ui.Messages()[0];
    SetUiServices(nullptr);
}

}  // namespace
