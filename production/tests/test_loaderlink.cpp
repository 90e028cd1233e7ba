#include "core/appexit.h"
#include "production/tests/linefixture.h"

#include "production/loaderframes.h"

#include <sys/ioctl.h>

#include <algorithm>
#include <chrono>
#include <thread>

namespace {

using LoaderLink = LineFixture;

// Writes bytes as the loader and returns once the port under test can read them (the clock stands meanwhile).
void WriteAsLoader(const CPtyPair& pty, const std::string& bytes)
{
    auto queued = [&] {
        int n = 0;
        ioctl(pty.SlaveFd(), FIONREAD, &n);
        return n;
    };
    const int before = queued();
    pty.WriteMaster(bytes);
    const auto start = std::chrono::steady_clock::now();
    while (queued() < before + int(bytes.size()) && std::chrono::steady_clock::now() - start < std::chrono::seconds(1))
        std::this_thread::sleep_for(std::chrono::microseconds(100));
}

TEST_F(LoaderLink, OpeningSwitchesThePlcToMonitorModeAndStartsPolling)
{
    Program().OpenLoaderComm();
    EXPECT_TRUE(Program().IsLinkUp());
    ASSERT_FALSE(LoaderFrames().empty());
    EXPECT_EQ(LoaderFrames().front(), "@00SC0252*");
    EXPECT_TRUE(m_Log.HasLine("上料机通信串口 3 打开成功"));
    EXPECT_TRUE(m_Log.HasLine("OpenPlcCtrl Suc Rev = @00SC0050*"));
    // Nobody waits for the loader: the loader thread writes nothing more.
    GetClock().SleepMs(3000);
    EXPECT_EQ(LoaderFrames().size(), 1u);
}

TEST_F(LoaderLink, SilentPlcLeavesTheLinkDownAndRequestsFail)
{
    m_Peers.SetSilent(true);
    Program().OpenLoaderComm();
    EXPECT_FALSE(Program().IsLinkUp());
    EXPECT_TRUE(m_Log.HasLine("OpenPlcCtrl Err 失败"));
    EXPECT_FALSE(Program().SendLoaderRequest(1, kLoaderLoad));
    EXPECT_EQ(m_Ui.Messages(), std::vector<std::string>{"上料机通信 失败"});
    EXPECT_EQ(LoaderFrames(), std::vector<std::string>{"@00SC0252*"});
}

TEST_F(LoaderLink, PortThatDoesNotOpenIsLogged)
{
    Program().m_LoadComPort = 9;
    Program().OpenLoaderComm();
    EXPECT_FALSE(Program().IsLinkUp());
    EXPECT_TRUE(m_Log.HasLine("上料机通信串口 9 打开失败"));
}

TEST_F(LoaderLink, PulseIsSetTwiceHeldThenClearedTwice)
{
    Program().OpenLoaderComm();
    const int64_t start = GetClock().NowMs();
    ASSERT_TRUE(Program().SendLoaderRequest(2, kLoaderLoad));
    EXPECT_FALSE(Program().IsPollPaused());
    EXPECT_EQ(LoaderFrames(), (std::vector<std::string>{"@00SC0252*", "@00WD050800025C*", "@00WD050800025C*",
                                                        "@00WD050800005E*", "@00WD050800005E*"}));
    const int64_t set1 = TimeOf("loader", "@00WD050800025C*");
    const int64_t set2 = TimeOf("loader", "@00WD050800025C*", 1);
    const int64_t clear1 = TimeOf("loader", "@00WD050800005E*");
    const int64_t clear2 = TimeOf("loader", "@00WD050800005E*", 1);
    // Arrival times are taken on the peer's 10 ms tick.
    const int tol = CLinePeers::kTickMs;
    EXPECT_NEAR(set1 - start, 400, tol);
    EXPECT_NEAR(set2 - set1, 100, tol);
    EXPECT_NEAR(clear1 - set2, 1000, tol);
    EXPECT_NEAR(clear2 - clear1, 100, tol);
    EXPECT_TRUE(m_Log.HasLine("Str1 = @00WD050800025C*"));
    EXPECT_TRUE(m_Log.HasLine("Str2 = @00WD050800005E*"));
    EXPECT_TRUE(m_Log.HasLine("轨道2 上料请求"));
}

TEST_F(LoaderLink, UnknownKindWritesNothingAndFreesTheLink)
{
    Program().OpenLoaderComm();
    EXPECT_FALSE(Program().SendLoaderRequest(1, 4));
    EXPECT_FALSE(Program().IsPollPaused());
    EXPECT_TRUE(Program().SendLoaderRequest(1, kLoaderResetAll));
    EXPECT_EQ(LoaderFrames(), (std::vector<std::string>{"@00SC0252*", "@00WD0506000151*", "@00WD0506000151*",
                                                        "@00WD0506000050*", "@00WD0506000050*"}));
}

TEST_F(LoaderLink, TwoRequestsAtOnceAreWrittenOneWholePulseAfterTheOther)
{
    Program().OpenLoaderComm();
    std::thread other = StartClockThread([] { Program().SendLoaderRequest(1, kLoaderThrowEdge); });
    Program().SendLoaderRequest(2, kLoaderThrowEdge);
    {
        CClockWaitScope away;
        other.join();
    }
    std::vector<std::string> frames = LoaderFrames();
    ASSERT_EQ(frames.size(), 9u);
    frames.erase(frames.begin());
    const std::vector<std::string> first = {frames.begin(), frames.begin() + 4};
    const std::vector<std::string> t1 = {"@00WD050900105E*", "@00WD050900105E*", "@00WD050900005F*", "@00WD050900005F*"};
    const std::vector<std::string> t2 = {"@00WD0510002055*", "@00WD0510002055*", "@00WD0510000057*", "@00WD0510000057*"};
    const std::vector<std::string> second = {frames.begin() + 4, frames.end()};
    EXPECT_TRUE((first == t1 && second == t2) || (first == t2 && second == t1));
}

// A track's request that waits for the link when the exit begins ends without its pulse.
TEST_F(LoaderLink, RequestWaitingForTheLinkEndsAtExitWithoutItsPulse)
{
    Program().OpenLoaderComm();
    Program().m_bRequestBusy = true;
    std::atomic<int> result{-1};
    std::thread request = StartClockThread([&] { result = Program().SendLoaderRequest(1, kLoaderLoad) ? 1 : 0; });
    GetClock().SleepMs(500);
    g_bAppExit = true;
    const bool bEnded = WaitFor([&] { return result >= 0; }, 1000);
    Program().m_bRequestBusy = false;
    {
        CClockWaitScope away;
        request.join();
    }
    EXPECT_TRUE(bEnded);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(LoaderFrames(), std::vector<std::string>{"@00SC0252*"});
    EXPECT_TRUE(m_Ui.Messages().empty());
}

// A pulse under way when the exit begins writes none of its frames from then on: after the exit began, the
// exit's reset is the only pulse the loader sees.
TEST_F(LoaderLink, PulseUnderWayAtExitWritesNothingOnceTheExitBegan)
{
    Program().OpenLoaderComm();
    std::atomic<int> result{-1};
    std::thread request = StartClockThread([&] { result = Program().SendLoaderRequest(1, kLoaderLoad) ? 1 : 0; });
    ASSERT_TRUE(WaitFor([] { return Program().IsPollPaused(); }, 1000));  // the pulse holds the link
    g_bAppExit = true;
    const size_t before = LoaderFrames().size();
    {
        CAppExitScope exitWork;
        EXPECT_TRUE(Program().SendLoaderRequest(1, kLoaderResetAll));
    }
    {
        CClockWaitScope away;
        request.join();
    }
    EXPECT_EQ(result, 0);
    const std::vector<std::string> frames = LoaderFrames();
    EXPECT_EQ(std::vector<std::string>(frames.begin() + before, frames.end()),
              (std::vector<std::string>{"@00WD0506000151*", "@00WD0506000151*", "@00WD0506000050*",
                                        "@00WD0506000050*"}));
}

// The track stands in the step, and its request of that step went out when the step waits for the loader.
void StandAfterItsRequest(CTrack& track, int step)
{
    track.SetStep(step);
    if (step == kLoaderLoad || step == kLoaderThrowEdge)
        track.OnLoaderRequestSent(step);
}

struct CParseCase {
    const char* m_Answer;
    int m_Step1, m_Step2;      // before
    int m_After1, m_After2;    // after
    std::vector<std::string> m_Logs;
};

TEST_F(LoaderLink, StateAnswersMoveOnlyTracksInTheirFromStep)
{
    const CParseCase cases[] = {
        {"@00RD00000C25*", 3, 5, 4, 5, {"@00RD00000C25*", "轨道1 上料完成"}},
        {"@00RD00000452*", 16, 1, 16, 1, {"@00RD00000452*"}},
        {"@00RD0000085E*", 1, 3, 1, 4, {"@00RD0000085E*", "轨道2 上料完成"}},
        {"@00RD0000845A*", 3, 16, 4, 17, {"@00RD0000845A*", "轨道1 上料完成", "轨道2 去边框完成"}},
        {"@00RD0000485A*", 16, 3, 17, 4, {"@00RD0000485A*", "轨道1 去边框完成", "轨道2 上料完成"}},
        {"@00RD00004052*", 16, 16, 17, 16, {"@00RD00004052*", "轨道1 去边框完成"}},
        {"@00RD00000000*", 3, 3, 3, 3, {}},
    };
    for (const CParseCase& c : cases) {
        StandAfterItsRequest(g_Track1, c.m_Step1);
        StandAfterItsRequest(g_Track2, c.m_Step2);
        m_Log.ClearLines();
        Program().ParseLoaderState(c.m_Answer);
        EXPECT_EQ(g_Track1.GetStep(), c.m_After1) << c.m_Answer;
        EXPECT_EQ(g_Track2.GetStep(), c.m_After2) << c.m_Answer;
        ASSERT_EQ(m_Log.Lines().size(), c.m_Logs.size()) << c.m_Answer;
        for (size_t i = 0; i < c.m_Logs.size(); ++i)
            EXPECT_TRUE(m_Log.Lines()[i].ends_with(c.m_Logs[i])) << m_Log.Lines()[i];
    }
}

// A done for a track that stands in the step but whose request of it has not gone out (or was answered already)
// moves nothing.
TEST_F(LoaderLink, StateAnswersMoveOnlyTracksWhoseRequestWentOut)
{
    g_Track1.SetStep(kLoaderLoad);
    StandAfterItsRequest(g_Track2, kLoaderThrowEdge);
    Program().ParseLoaderState("@00RD0000845A*");
    EXPECT_EQ(g_Track1.GetStep(), 3);
    EXPECT_EQ(g_Track2.GetStep(), 17);
    EXPECT_FALSE(m_Log.HasLine("轨道1 上料完成"));
    g_Track2.SetStep(kLoaderThrowEdge);
    Program().ParseLoaderState("@00RD00008052*");
    EXPECT_EQ(g_Track2.GetStep(), 16) << "the request was answered already";
}

TEST_F(LoaderLink, CombinedAnswerWaitsHalfASecondOnlyAfterATrackOneChange)
{
    StandAfterItsRequest(g_Track1, 3);
    StandAfterItsRequest(g_Track2, 3);
    int64_t start = GetClock().NowMs();
    Program().ParseLoaderState("@00RD00000C25*");
    EXPECT_EQ(GetClock().NowMs() - start, 500);
    g_Track1.SetStep(1);
    StandAfterItsRequest(g_Track2, 3);
    start = GetClock().NowMs();
    Program().ParseLoaderState("@00RD00000C25*");
    EXPECT_EQ(GetClock().NowMs() - start, 0);
    EXPECT_EQ(g_Track2.GetStep(), 4);
}

TEST_F(LoaderLink, LoaderThreadPollsOnlyWhileATrackWaitsForTheLoader)
{
    Program().OpenLoaderComm();
    GetClock().SleepMs(1000);
    EXPECT_EQ(LoaderFrames().size(), 1u);
    m_Peers.SetStateWord(0x0004);
    StandAfterItsRequest(g_Track1, 3);
    ASSERT_TRUE(WaitFor([] { return g_Track1.GetStep() == 4; }, 2000));
    EXPECT_EQ(LoaderFrames()[1], "@00RD0512000151*");
    EXPECT_TRUE(m_Log.HasLine("轨道1 上料完成"));
}

// The poll empties the port's input before it asks: an answer left over from an earlier exchange is not
// taken for the state it reads now.
TEST_F(LoaderLink, PollDropsStaleInputBeforeItReads)
{
    Program().OpenLoaderComm();
    StandAfterItsRequest(g_Track2, 3);
    m_Peers.LoaderPty().WriteMaster("@00RD0000085E*\r");
    m_Peers.SetStateWord(0);
    Program().ReadLoaderState();
    EXPECT_EQ(g_Track2.GetStep(), 3);
    EXPECT_EQ(LoaderFrames().back(), "@00RD0512000151*");
}

// The poll's answer wait ends once the answer is whole (its "*" has come), at most 100 ms after the read frame;
// an answer that is cut or never comes is given the whole wait and changes nothing.
TEST_F(LoaderLink, PollTakesTheAnswerOnceItIsWhole)
{
    const struct {
        const char* m_Name;
        std::vector<std::string> m_Pieces;  // written 20 ms and 50 ms after the read frame
        int m_Step;                         // track 1's step after the poll (3 before)
        int64_t m_EndsAtMs;                 // when the wait ends, after the read frame
    } cases[] = {
        {"whole at once", {"@00RD00000452*\r"}, 4, 20},
        {"in two pieces", {"@00RD0000", "0452*\r"}, 4, 50},
        {"cut", {"@00RD0000"}, 3, 100},
        {"none", {}, 3, 100},
    };
    ASSERT_TRUE(Program().m_LoadComm.OpenBySetting(3, "115200,e,7,2"));  // no loader thread beside the test
    m_Peers.SetSilent(true);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.m_Name);
        StandAfterItsRequest(g_Track1, 3);
        std::thread loader = StartClockThread([&] {
            int64_t at = 0;
            for (size_t i = 0; i < c.m_Pieces.size(); ++i) {
                const int64_t next = i == 0 ? 20 : 50;
                GetClock().SleepMs(next - at);
                at = next;
                WriteAsLoader(m_Peers.LoaderPty(), c.m_Pieces[i]);
            }
        });
        const int64_t start = GetClock().NowMs();
        Program().ReadLoaderState();
        const int64_t took = GetClock().NowMs() - start;
        {
            CClockWaitScope away;
            loader.join();
        }
        EXPECT_EQ(g_Track1.GetStep(), c.m_Step);
        EXPECT_GE(took, c.m_EndsAtMs);
        EXPECT_LE(took, c.m_EndsAtMs + CProgram_QM_ZQ::kAnswerLookMs);
        EXPECT_EQ(LoaderFrames().back(), "@00RD0512000151*");
    }
}

// "上料反馈延时" is the longest the monitor-mode exchange waits: a PLC that answers at once is taken at once, a
// silent one is given the whole time.
TEST_F(LoaderLink, MonitorModeWaitsForItsAnswerAtMostTheFeedbackDelay)
{
    Program().m_LoadCmdRevDelay = 1000;
    int64_t start = GetClock().NowMs();
    Program().OpenLoaderComm();
    EXPECT_TRUE(Program().IsLinkUp());
    EXPECT_LE(GetClock().NowMs() - start, CLinePeers::kTickMs + CProgram_QM_ZQ::kAnswerLookMs);
    m_Peers.SetSilent(true);
    start = GetClock().NowMs();
    EXPECT_FALSE(Program().OpenPlcCtrl());
    EXPECT_EQ(GetClock().NowMs() - start, 1000);
}

// A poll and the monitor-mode exchange never write between the frames of a request pulse.
TEST_F(LoaderLink, PollAndMonitorModeWaitForTheRequestClaim)
{
    Program().OpenLoaderComm();
    g_Track1.SetStep(3);
    Program().m_bRequestBusy = true;
    Program().ReadLoaderState();
    EXPECT_EQ(LoaderFrames().size(), 1u);

    std::atomic<bool> bDone{false};
    std::thread init = StartClockThread([&] { bDone = Program().OpenPlcCtrl(); });
    GetClock().SleepMs(500);
    EXPECT_EQ(LoaderFrames().size(), 1u);
    Program().m_bRequestBusy = false;
    ASSERT_TRUE(WaitFor([&] { return bDone.load(); }, 2000));
    {
        CClockWaitScope away;
        init.join();
    }
    // The loader thread may have polled too once the claim was free; the monitor-mode frame came after it.
    const std::vector<std::string> frames = LoaderFrames();
    EXPECT_EQ(std::count(frames.begin(), frames.end(), "@00SC0252*"), 2);
}

}  // namespace
