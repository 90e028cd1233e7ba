#include "core/appstart.h"
#include "motion/dlgplatformctrl.h"
#include "motion/tests/gatelook.h"
#include "production/tests/linefixture.h"

#include <algorithm>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

class TrackSteps : public LineFixture {
protected:
    TrackSteps()
    {
        CProgram_QM_ZQ& p = Program();
        p.m_MotorXLoadCoord = 10;
        p.m_MotorX2LoadCoord = 12;
        p.m_MotorXWaitCoord = 300;
        p.m_MotorXUnLoadCoord = 600;
        p.m_MotorX2UnLoadCoord = 620;
    }
    // The track runs without its watcher: the test calls the step functions itself.
    static void Run(CTrack& track, int step)
    {
        track.StartAutoRun();
        track.SetStep(step);
    }
    bool Logged(const std::string& text) const { return m_Log.HasLine(text); }
};

TEST_F(TrackSteps, FullAutomaticCycleOfOneTrack)
{
    StartTracks();
    Program().OpenLoaderComm();
    ASSERT_TRUE(g_Track1.StartAutoRun());
    ASSERT_TRUE(WaitFor([] { return g_Track1.GetWorkCnt() == 2; }, 120000));
    g_Track1.SetCycleStop(true);
    ASSERT_TRUE(WaitFor([] { return !g_Track1.IsAutoRun(); }, 120000));
    EXPECT_EQ(g_Track1.GetWorkCnt(), 2);
    EXPECT_EQ(m_Dir.ReadBytes("CutPar/TrackRecord1.txt"), (std::vector<uint8_t>{2, 0, 0, 0}));
    // One cycle on the track PLC: clamp, vacuum on, alarm off, vacuum off, tray open, unload, cancel unload.
    const std::vector<std::string> cycle = {"$(KQF)#", "$(KQ9)#", "$(KQ2)#", "$(KQA)#", "$(KQG)#", "$(KQ3)#", "$(KQD)#"};
    std::vector<std::string> frames = TrackFrames(1);
    ASSERT_GE(frames.size(), 2 * cycle.size());
    EXPECT_EQ(std::vector<std::string>(frames.begin(), frames.begin() + 7), cycle);
    EXPECT_EQ(std::vector<std::string>(frames.begin() + 7, frames.begin() + 14), cycle);
    // The loader: monitor mode, then per piece a load pulse, polls, a frame-removal pulse, polls.
    const std::vector<std::string> loader = LoaderFrames();
    EXPECT_EQ(std::count(loader.begin(), loader.end(), "@00WD0507000150*"), 4);
    EXPECT_EQ(std::count(loader.begin(), loader.end(), "@00WD050900105E*"), 4);
    EXPECT_GE(std::count(loader.begin(), loader.end(), "@00RD0512000151*"), 4);
    // Y went to track 1's safe coordinate once; the second unload found it there.
    EXPECT_EQ(m_Work.CountCalls("move Y 280"), 1);
    EXPECT_TRUE(Logged("MotorY At Safe Coord"));
    EXPECT_TRUE(Logged("轨道1 Circle Stop"));
    EXPECT_FALSE(g_Track1.HasPiece());
    EXPECT_EQ(g_CurWorkTrack, 0);
}

TEST_F(TrackSteps, BothTracksShareTheGantryOneAtATime)
{
    Program().m_bShieldLoad = true;
    Program().m_bShieldUnLoad = true;
    StartTracks();
    g_Track1.StartAutoRun();
    g_Track2.StartAutoRun();
    ASSERT_TRUE(WaitFor([] { return g_Track1.GetWorkCnt() >= 3 && g_Track2.GetWorkCnt() >= 3; }, 200000));
    EXPECT_EQ(m_Work.m_Overlaps, 0);
    EXPECT_EQ(m_Work.m_Unclaimed, 0);
    EXPECT_TRUE(LoaderFrames().empty());
}

TEST_F(TrackSteps, BothTracksReachingTheCatchAtOnceOneTakesTheGantry)
{
    Run(g_Track1, 8);
    Run(g_Track2, 8);
    std::thread other = StartClockThread([] { g_Track2.CatchMark(); });
    g_Track1.CatchMark();
    {
        CClockWaitScope away;
        other.join();
    }
    const bool b1 = g_Track1.GetStep() == 10;
    const bool b2 = g_Track2.GetStep() == 10;
    EXPECT_NE(b1, b2);
    CTrack& loser = b1 ? g_Track2 : g_Track1;
    EXPECT_EQ(loser.GetStep(), 8);
    EXPECT_EQ(loser.GetLastStep(), 0);  // the watcher starts its catch again
    EXPECT_EQ(g_CurWorkTrack, b1 ? 1 : 2);
}

// Both tracks unloading at once: one waits for the unloader instead of both waiting for each other.
TEST_F(TrackSteps, TwoTracksUnloadingAtOnceBothFinish)
{
    Program().m_bShieldLoad = true;
    StartTracks();
    Run(g_Track1, 17);
    Run(g_Track2, 17);
    ASSERT_TRUE(WaitFor([this] {
        const std::vector<std::string> t1 = m_Peers.FramesOf("track1"), t2 = m_Peers.FramesOf("track2");
        return std::count(t1.begin(), t1.end(), "$(KQ3)#") && std::count(t2.begin(), t2.end(), "$(KQ4)#");
    }, 20000));
    EXPECT_EQ(g_CurUnloadTrack == 0 || g_CurUnloadTrack == 1 || g_CurUnloadTrack == 2, true);
    EXPECT_FALSE(Logged("下料机位置异常!"));
}

TEST_F(TrackSteps, UnloaderOnTheOtherTrackIsInPlaceOnlyWhenThatTrackHoldsIt)
{
    Program().m_bShieldUnLoad = true;
    m_Work.m_bUnloaderSafe = false;
    Run(g_Track1, 17);
    g_Track1.UnLoad();
    EXPECT_EQ(g_Track1.GetStep(), 22);
    EXPECT_EQ(m_Ui.Messages(), std::vector<std::string>{"下料机位置异常!"});
    g_CurUnloadTrack = 2;
    g_Track1.SetStep(17);
    g_Track1.UnLoad();
    EXPECT_EQ(g_Track1.GetStep(), 21);
}

// A track stopped after its catch, before its cut, hands the gantry on.
TEST_F(TrackSteps, StopBetweenCatchAndCutFreesTheGantry)
{
    Run(g_Track1, 8);
    g_Track1.CatchMark();
    ASSERT_EQ(g_Track1.GetStep(), 10);
    ASSERT_EQ(g_CurWorkTrack, 1);
    EXPECT_TRUE(g_Track1.StartAutoRun());  // stop
    EXPECT_EQ(g_CurWorkTrack, 0);
    Run(g_Track2, 8);
    g_Track2.CatchMark();
    EXPECT_EQ(g_Track2.GetStep(), 10);
    // The stopped track's cut, asked for by hand, waits for the gantry instead of taking the other's.
    g_Track1.SetStep(10);
    g_Track1.MarkProcess();
    EXPECT_EQ(g_Track1.GetWorkCnt(), 0);
    EXPECT_EQ(g_CurWorkTrack, 2);
}

// A failed catch moves the drawing and the areas back while it still holds the gantry.
TEST_F(TrackSteps, FailedCatchMovesBackBeforeItFreesTheGantry)
{
    m_Work.m_bLocated = false;
    Run(g_Track2, 8);
    g_Track2.CatchMark();
    EXPECT_EQ(g_Track2.GetStep(), 11);
    EXPECT_EQ(g_CurWorkTrack, 0);
    EXPECT_TRUE(m_Work.HasCall("obj 50,40 claim 2"));  // product position; no track-2 offset set
    EXPECT_TRUE(m_Work.HasCall("obj 0,0 claim 2"));
    EXPECT_TRUE(m_Work.HasCall("areas 0,0 claim 2"));
    EXPECT_TRUE(m_Work.HasCall("gp 1"));
}

TEST_F(TrackSteps, TrackTwoCatchesWithItsOffset)
{
    Program().m_Track2Offset_x = 5;
    Program().m_Track2Offset_y = -2;
    Run(g_Track2, 8);
    g_Track2.CatchMark();
    EXPECT_TRUE(m_Work.HasCall("obj 55,38 claim 2"));
    EXPECT_EQ(m_Work.CountCalls("catch by 2"), 2);
}

// A cut that failed is not a produced piece: the piece stays and the run ends.
TEST_F(TrackSteps, FailedCutIsNotCounted)
{
    Run(g_Track1, 4);
    g_Track1.MoveToWaitPos();
    ASSERT_TRUE(g_Track1.HasPiece());
    g_Track1.CatchMark();
    m_Work.m_bCutOk = false;
    g_Track1.MarkProcess();
    EXPECT_TRUE(Logged("轨道1 Mark Err"));
    EXPECT_EQ(g_Track1.GetWorkCnt(), 0);
    EXPECT_FALSE(g_Track1.IsAutoRun());
    EXPECT_EQ(g_Track1.GetStep(), 1);
    EXPECT_TRUE(g_Track1.HasPiece());
    EXPECT_EQ(g_CurWorkTrack, 0);
}

TEST_F(TrackSteps, CutRunsWithTheTrackOffsetAndCounts)
{
    Program().m_Track1MarkOffset_x = 1.5;
    Run(g_Track1, 8);
    g_Track1.CatchMark();
    g_Track1.MarkProcess();
    EXPECT_EQ(g_Track1.GetStep(), 15);
    EXPECT_EQ(g_Track1.GetWorkCnt(), 1);
    EXPECT_EQ(Program().GetCurTrack(), 1);
    EXPECT_TRUE(m_Work.HasCall("offset 1.5,0"));
    EXPECT_TRUE(m_Work.HasCall("select all"));
    EXPECT_TRUE(m_Work.HasCall("clear cmds"));
    EXPECT_TRUE(Logged("轨道1 Mark End"));
    EXPECT_EQ(g_CurWorkTrack, 0);
}

TEST_F(TrackSteps, ShieldedMarkingPassesAndStillCounts)
{
    Program().m_bShieldMarking = true;
    Run(g_Track1, 8);
    g_Track1.CatchMark();
    EXPECT_EQ(g_Track1.GetStep(), 10);
    g_Track1.MarkProcess();
    EXPECT_EQ(g_Track1.GetStep(), 15);
    EXPECT_EQ(g_Track1.GetWorkCnt(), 1);
    EXPECT_EQ(m_Work.CountCalls("cut"), 0);
}

// The drawing was moved between the catch and the cut (the measured marks cleared): the running track's cut
// finds its product not located and takes the error end with the vacuum off and the alarm on.
TEST_F(TrackSteps, RunningCutOfAnUnlocatedProductTakesTheErrorEnd)
{
    Run(g_Track1, 8);
    g_Track1.CatchMark();
    ASSERT_EQ(g_Track1.GetStep(), 10);
    m_Work.m_bLocated = false;
    m_Log.ClearLines();
    g_Track1.MarkProcess();
    EXPECT_TRUE(Logged("轨道1 没有识别定位!"));
    EXPECT_EQ(g_Track1.GetStep(), 11);
    g_Track1.RunStep();
    EXPECT_FALSE(g_Track1.IsAutoRun());
    EXPECT_EQ(g_Track1.GetStep(), 1);
    EXPECT_EQ(g_CurWorkTrack, 0);
    EXPECT_EQ(m_Work.CountCalls("cut"), 0);
    EXPECT_EQ(g_Track1.GetWorkCnt(), 0);
    EXPECT_EQ(m_Work.Calls().back(), "areas 0,0 claim 1");
    std::vector<std::string> sent;
    for (const std::string& line : m_Log.Lines())
        if (line.find("SendPlcMsg: ") != std::string::npos)
            sent.push_back(line.substr(line.find("SendPlcMsg: ")));
    EXPECT_EQ(sent, (std::vector<std::string>{"SendPlcMsg: Track_1 真空吸附关", "SendPlcMsg: 红灯蜂鸣器开",
                                              "SendPlcMsg: Track_1 取消请求下料"}));
}

// "继续切割" after a stop goes on where the piece stands: a piece cut before the stop (also one whose cut the
// stop ended in step 13) is not cut and counted again; its frame removal follows.
TEST_F(TrackSteps, GoingOnWithAPieceAfterAStopDoesNotCutItAgain)
{
    const struct {
        bool m_bCut;
        bool m_bStopDuringCut;
        int m_Resume;
    } cases[] = {{false, false, 8}, {true, false, 15}, {true, true, 15}};
    for (const auto& c : cases) {
        ResetLineGlobals();
        Program().m_bShieldLoad = true;
        Run(g_Track1, 4);
        g_Track1.MoveToWaitPos();
        g_Track1.CatchMark();
        if (c.m_bStopDuringCut)
            g_Track1.StopAutoRun();
        if (c.m_bCut)
            g_Track1.MarkProcess();
        const int cnt = g_Track1.GetWorkCnt();
        if (g_Track1.IsAutoRun()) {
            ASSERT_TRUE(g_Track1.StartAutoRun());  // stop
        }
        m_Ui.QueueAnswer(true);
        ASSERT_TRUE(g_Track1.StartAutoRun());
        EXPECT_EQ(g_Track1.GetStep(), c.m_Resume) << c.m_bCut << c.m_bStopDuringCut;
        EXPECT_EQ(g_Track1.GetWorkCnt(), cnt);
        g_Track1.StopAutoRun();
    }
    EXPECT_EQ(m_Ui.Questions().size(), 3u);
}

TEST_F(TrackSteps, ManualCutOfAnUnlocatedProductLeavesTheGantryFree)
{
    m_Work.m_bLocated = false;
    g_Track1.SetStep(10);
    g_Track1.MarkProcess();
    EXPECT_TRUE(Logged("轨道1 没有识别定位!"));
    EXPECT_EQ(g_Track1.GetStep(), 10);
    EXPECT_EQ(g_CurWorkTrack, 0);
}

TEST_F(TrackSteps, ExceptionOfAStepEndsTheRun)
{
    m_Work.m_FailMotor = "X2";
    Run(g_Track2, 4);
    g_Track2.RunStep();
    EXPECT_TRUE(m_Log.Mentions("轨道2 X2电机移动失败!"));
    EXPECT_FALSE(g_Track2.IsAutoRun());
    EXPECT_EQ(g_Track2.GetStep(), 1);
}

struct CSafeCase {
    int m_Track;
    double m_Y;
    const char* m_Log;
    const char* m_Move;  // empty: none
};

TEST_F(TrackSteps, YGoesToTheSafeCoordinateOnlyFromTheDangerZone)
{
    const CSafeCase cases[] = {
        {1, 100, "Move MotorY To Safe Coord", "move Y 280"}, {1, 200, "MotorY At Safe Coord", ""},
        {1, 180, "Move MotorY To Safe Coord", "move Y 280"}, {2, 100, "Move MotorY To Safe Coord", "move Y -90"},
        {2, 0, "MotorY At Safe Coord", ""},
    };
    for (const CSafeCase& c : cases) {
        m_Work.m_Y = c.m_Y;
        m_Log.ClearLines();
        const int before = m_Work.CountCalls("move Y");
        CTrack& track = c.m_Track == 1 ? g_Track1 : g_Track2;
        EXPECT_TRUE(track.MoveYToSafeCoord());
        EXPECT_TRUE(Logged(c.m_Log)) << c.m_Y;
        EXPECT_EQ(m_Work.CountCalls("move Y") - before, *c.m_Move ? 1 : 0) << c.m_Y;
        if (*c.m_Move) {
            EXPECT_EQ(m_Work.Calls().back(), c.m_Move);
        }
        EXPECT_EQ(g_CurWorkTrack, 0);
    }
}

TEST_F(TrackSteps, SafeMoveWaitsForTheGantryAndAStopEndsTheWait)
{
    m_Work.m_Y = 100;
    g_CurWorkTrack = 2;
    Run(g_Track1, 20);
    std::atomic<bool> bDone{false};
    std::thread mover = StartClockThread([&] { bDone = g_Track1.MoveYToSafeCoord(); });
    GetClock().SleepMs(1000);
    EXPECT_EQ(m_Work.CountCalls("move Y"), 0);
    g_CurWorkTrack = 0;
    ASSERT_TRUE(WaitFor([&] { return bDone.load(); }, 2000));
    {
        CClockWaitScope away;
        mover.join();
    }
    EXPECT_EQ(m_Work.CountCalls("move Y 280"), 1);

    m_Work.m_Y = 100;
    g_CurWorkTrack = 2;
    std::atomic<int> result{-1};
    std::thread stopped = StartClockThread([&] { result = g_Track1.MoveYToSafeCoord() ? 1 : 0; });
    GetClock().SleepMs(500);
    g_Track1.StopAutoRun();
    ASSERT_TRUE(WaitFor([&] { return result >= 0; }, 2000));
    {
        CClockWaitScope away;
        stopped.join();
    }
    EXPECT_EQ(result, 0);
    EXPECT_EQ(g_CurWorkTrack, 2);
}

// A stop and a new start between two looks of the safe move's wait for the gantry end that wait: the new run
// has left the unload step, and the old unload neither moves Y nor goes on.
TEST_F(TrackSteps, SafeMoveWaitEndsWhenTheRunStopsAndStartsAgainBetweenTwoLooks)
{
    m_Work.m_Y = 100;
    g_CurWorkTrack = 2;
    Run(g_Track1, 20);
    std::atomic<int> result{-1};
    std::thread mover = StartClockThread([&] { result = g_Track1.MoveYToSafeCoord() ? 1 : 0; });
    GetClock().SleepMs(500);
    g_Track1.StopAutoRun();
    ASSERT_TRUE(g_Track1.StartAutoRun());
    const bool bEnded = WaitFor([&] { return result >= 0; }, 2000);
    g_CurWorkTrack = 0;
    {
        CClockWaitScope away;
        mover.join();
    }
    EXPECT_TRUE(bEnded);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(m_Work.CountCalls("move Y"), 0);
}

// An unload whose Y move did not happen sends no unload frame.
TEST_F(TrackSteps, FailedSafeMoveSendsNoUnloadFrame)
{
    StartTracks();
    m_Work.m_Y = 100;
    m_Work.m_FailMotor = "Y";
    Run(g_Track1, 17);
    g_Track1.RunStep();
    EXPECT_FALSE(g_Track1.IsAutoRun());
    const std::vector<std::string> frames = TrackFrames(1);
    EXPECT_EQ(std::count(frames.begin(), frames.end(), "$(KQ3)#"), 0);
    EXPECT_EQ(std::count(frames.begin(), frames.end(), "$(KQG)#"), 1);
    EXPECT_EQ(g_CurWorkTrack, 0);
}

TEST_F(TrackSteps, LoadWithTheLinkDownEndsInTheLoadError)
{
    StartTracks();
    Run(g_Track1, 21);
    g_Track1.Load();
    EXPECT_EQ(g_Track1.GetStep(), 6);
    EXPECT_TRUE(Logged("轨道1 Load Err"));
    EXPECT_EQ(m_Ui.Messages(), std::vector<std::string>{"上料机通信 失败"});
    EXPECT_TRUE(m_Work.HasCall("move X 10"));
}

TEST_F(TrackSteps, StopWhileWaitingForTheLoaderEndsTheLoadWithoutLoadEnd)
{
    Program().OpenLoaderComm();
    m_Peers.SetSilent(true);
    Run(g_Track1, 21);
    std::thread load = StartClockThread([] { g_Track1.Load(); });
    ASSERT_TRUE(WaitFor([this] { return Logged("轨道1 上料请求"); }, 5000));
    GetClock().SleepMs(3000);
    EXPECT_EQ(g_Track1.GetStep(), 3);
    g_Track1.StartAutoRun();
    {
        CClockWaitScope away;
        load.join();
    }
    EXPECT_EQ(g_Track1.GetStep(), 1);
    EXPECT_FALSE(Logged("轨道1 Load End"));
}

TEST_F(TrackSteps, SemiAutomaticLoadWaitsAtTheUnloadPositionForTheManualLoad)
{
    Program().SetFullAuto(false);
    Run(g_Track2, 21);
    std::thread load = StartClockThread([] { g_Track2.Load(); });
    ASSERT_TRUE(WaitFor([] { return g_Track2.GetStep() == 3; }, 2000));
    GetClock().SleepMs(1000);
    g_Track2.SetManualStep(4);
    {
        CClockWaitScope away;
        load.join();
    }
    EXPECT_TRUE(m_Work.HasCall("move X2 620"));
    EXPECT_TRUE(Logged("轨道2 Load End"));
    g_Track2.SetStep(15);
    g_Track2.ThrowEdge();
    EXPECT_EQ(g_Track2.GetStep(), 17);
    g_Track2.UnLoad();
    EXPECT_EQ(g_Track2.GetStep(), 21);
}

TEST_F(TrackSteps, ShieldedLoadSkipsTheLoader)
{
    Program().m_bShieldLoad = true;
    Run(g_Track1, 21);
    g_Track1.Load();
    EXPECT_EQ(g_Track1.GetStep(), 4);
    g_Track1.SetStep(15);
    g_Track1.ThrowEdge();
    EXPECT_EQ(g_Track1.GetStep(), 17);
    EXPECT_TRUE(LoaderFrames().empty());
}

TEST_F(TrackSteps, StoppedTrackManualStepsEndWhereTheyShould)
{
    Program().m_bShieldLoad = true;
    g_Track1.SetStep(8);
    g_Track1.CatchMark();
    EXPECT_EQ(g_Track1.GetStep(), 1);
    EXPECT_EQ(g_CurWorkTrack, 0);
    EXPECT_TRUE(m_Work.HasCall("obj 0,0 claim 1"));
    g_Track1.SetStep(21);
    g_Track1.Load();
    EXPECT_EQ(g_Track1.GetStep(), 5);
    g_Track1.SetStep(17);
    g_Track1.UnLoad();
    EXPECT_EQ(g_Track1.GetStep(), 1);
    g_Track1.SetStep(10);
    g_Track1.MarkProcess();
    EXPECT_EQ(g_Track1.GetStep(), 13);
    EXPECT_EQ(g_Track1.GetWorkCnt(), 1);
}

}  // namespace

namespace {

// A wait for the loader ends once the track has left the step it waited in, also when the next step has
// already moved on past the one the loader set before the wait looked again.
TEST_F(TrackSteps, LoadWaitEndsWhenTheStepMovedOnPastTheLoadedStep)
{
    Program().OpenLoaderComm();
    Run(g_Track1, 21);
    std::thread load = StartClockThread([] { g_Track1.Load(); });
    ASSERT_TRUE(WaitFor([this] { return Logged("轨道1 上料请求"); }, 5000));
    ASSERT_TRUE(WaitFor([] { return g_Track1.GetStep() == 3; }, 5000));
    g_Track1.SetStep(7);
    {
        CClockWaitScope away;
        load.join();
    }
    EXPECT_TRUE(Logged("轨道1 Load End"));
}

}  // namespace

namespace {

// A Y position that cannot be read is no safe position: the unload ends in the error end, no unload frame.
TEST_F(TrackSteps, UnreadableYEndsTheUnloadWithoutItsFrame)
{
    StartTracks();
    m_Work.m_bReadFails = true;
    Run(g_Track1, 17);
    g_Track1.RunStep();
    EXPECT_FALSE(g_Track1.IsAutoRun());
    EXPECT_TRUE(m_Log.Mentions("轨道1 MotorY 坐标读取失败!"));
    const std::vector<std::string> frames = TrackFrames(1);
    EXPECT_EQ(std::count(frames.begin(), frames.end(), "$(KQ3)#"), 0);
}

}  // namespace

namespace {

// The exit begins while track 1's load moves its X axis: the move ends early (returning, or failing when
// bMoveFails), and from then on only the exit's own frames reach the PLCs; every step thread ends within the
// exit's join.
class TrackExit : public TrackSteps {
protected:
    void ExitWhileTrackOneMoves(bool bMoveFails)
    {
        m_Work.m_MoveMs = 30000;
        m_Work.m_bMoveFailsAtExit = bMoveFails;
        StartTracks();
        Program().OpenLoaderComm();
        ASSERT_TRUE(g_Track1.StartAutoRun());
        ASSERT_TRUE(WaitFor([this] { return m_Work.HasCall("move X 10"); }, 5000));
        const size_t loader = LoaderFrames().size(), track1 = TrackFrames(1).size();
        g_bAppExit = true;
        {
            CAppExitScope exitWork;
            Program().OnExit();
        }
        EXPECT_TRUE(GetWorkerThreads().JoinAll(kThreadJoinTimeoutMs).empty());
        const std::vector<std::string> l = LoaderFrames(), t1 = TrackFrames(1);
        // A poll that looked at the exit flag just before it was set may still write its read frame; then
        // comes the exit's reset, and nothing after it.
        std::vector<std::string> sent(l.begin() + loader, l.end());
        if (!sent.empty() && sent.front() == "@00RD0512000151*")
            sent.erase(sent.begin());
        EXPECT_EQ(sent, (std::vector<std::string>{"@00WD0506000151*", "@00WD0506000151*", "@00WD0506000050*",
                                                  "@00WD0506000050*"}));
        EXPECT_EQ(std::vector<std::string>(t1.begin() + track1, t1.end()), std::vector<std::string>{"$(KQD)#"});
        EXPECT_EQ(TrackFrames(2), std::vector<std::string>{"$(KQE)#"});
    }
};

TEST_F(TrackExit, MoveEndingAtExitSendsNothingAfterTheExitFrames) { ExitWhileTrackOneMoves(false); }

TEST_F(TrackExit, MoveFailingAtExitSendsNothingAfterTheExitFrames) { ExitWhileTrackOneMoves(true); }

}  // namespace

namespace {

// A stop lets the running cut finish. Meanwhile the track's step buttons and a restart are refused with a
// message naming the track, and nothing of the track moves until the cut has ended; then they work again.
TEST_F(TrackSteps, OneStepAtATimeAStoppedTracksStepsWaitForItsRunningCut)
{
    Program().m_bShieldLoad = true;
    m_Work.m_CutMs = 5000;
    StartTracks();
    ASSERT_TRUE(g_Track1.StartAutoRun());
    ASSERT_TRUE(WaitFor([] { return g_Track1.GetStep() == _ETrack_Step_MarkProcess; }));
    Program().StartAutoRun(1);  // the stop
    ASSERT_FALSE(g_Track1.IsAutoRun());
    const int moves = m_Work.CountCalls("move");
    m_Ui.Clear();

    const char* const kBusy = "轨道1 上一步骤执行中,请等待它结束!";
    Program().RunStep(1, 21);
    m_Ui.QueueAnswer(true);
    Program().StartAutoRun(1);
    EXPECT_FALSE(Program().SetTrayOpen(1, true));
    EXPECT_EQ(m_Ui.Messages(),
              (std::vector<std::string>{"轨道1占用平台,不能运行轨道!", kBusy, "轨道1占用平台,不能修改加工数据!"}));
    EXPECT_TRUE(m_Ui.Questions().empty()) << "no restart question while the cut runs";
    EXPECT_FALSE(g_Track1.IsAutoRun());

    ASSERT_TRUE(WaitFor([] { return !g_Track1.IsStepRunning(); }));
    EXPECT_EQ(g_Track1.GetStep(), _ETrack_Step_Mark_Stop);
    Settle();
    EXPECT_EQ(m_Work.CountCalls("move"), moves) << "nothing of the track moved while its cut ran";
    EXPECT_EQ(g_Track1.GetWorkCnt(), 1) << "the finished cut counts its piece";

    Program().RunStep(1, 21);
    ASSERT_TRUE(WaitFor([this] { return m_Work.HasCall("move X 10"); }));
    EXPECT_EQ(m_Work.CountCalls("cut"), 1);
}

}  // namespace

namespace {

// Track 1's catch step pressed, then "错误重置" pressed and confirmed while the watcher starts the catch: the
// reset holds the working state from before its question, so the catch is refused instead of running while the
// servo restart marks the machine uninitialised; the reset still acts.
TEST_F(TrackSteps, ACatchStepBegunWhileAnErrorResetAsksIsRefused)
{
    StartTracks();
    CLookingUi ui;
    SetUiServices(&ui);
    ui.m_OnAsk = [this] {
        // The question stays open until the pressed step's catch began or its step thread ended.
        WaitFor([this] {
            return m_Work.CountCalls("catch") > 0 || (g_Track1.GetLastStep() == 8 && !g_Track1.IsStepRunning());
        });
    };
    Program().RunStep(1, _ETrack_Step_Mark_Waiting);
    DlgPlatformCtrl panel;
    panel.OnResetAllErr();
    SetUiServices(&m_Ui);
    ASSERT_TRUE(WaitFor([] { return !g_Track1.IsStepRunning(); }));
    EXPECT_EQ(ui.Questions(), std::vector<std::string>{"重置所有轴错误?"});
    EXPECT_EQ(m_Work.CountCalls("catch"), 0);
    EXPECT_TRUE(Logged("[Error]轨道1 error : 设备工作中"));
    EXPECT_FALSE(GetDeviceState()->IsInited()) << "the reset acted";
    EXPECT_EQ(GetDeviceState()->GetState(), 0);
}

// "上料完成" follows one step at a time: a stopped track whose step still moves X refuses it as its other step
// buttons do, and no tray frame goes out; the running track that waits in its load takes it while its load waits.
TEST_F(TrackSteps, ManualLoadDoneWaitsForTheStepOfAStoppedTrack)
{
    Program().SetFullAuto(false);
    m_Work.m_MoveMs = 5000;
    StartTracks();
    Program().RunStep(1, _ETrack_Step_Unload_End);
    ASSERT_TRUE(WaitFor([this] { return m_Work.HasCall("move X 600"); }));
    ASSERT_TRUE(g_Track1.IsStepRunning());
    m_Ui.Clear();
    Program().RunStep(1, _ETrack_Step_Load_End);
    EXPECT_EQ(m_Ui.Messages(), std::vector<std::string>{"轨道1 上一步骤执行中,请等待它结束!"});
    EXPECT_EQ(g_Track1.GetStep(), _ETrack_Step_Load);
    EXPECT_TRUE(TrackFrames(1).empty()) << "no tray frame";
    ASSERT_TRUE(WaitFor([] { return !g_Track1.IsStepRunning(); }));
    EXPECT_EQ(g_Track1.GetStep(), _ETrack_Step_Load_Stop);

    m_Log.ClearLines();
    Program().StartAutoRun(1);
    Program().RunStep(1, _ETrack_Step_Load_End);
    // After the first piece the running track's load step waits in step 3 for the next one.
    ASSERT_TRUE(WaitFor([this] { return Logged("轨道1 Load"); }, 120000));
    ASSERT_TRUE(g_Track1.IsStepRunning());
    ASSERT_EQ(g_Track1.GetStep(), _ETrack_Step_Load);
    Program().RunStep(1, _ETrack_Step_Load_End);
    ASSERT_TRUE(WaitFor([this] { return Logged("轨道1 Load End"); }));
    const std::vector<std::string> frames = TrackFrames(1);
    EXPECT_EQ(std::count(frames.begin(), frames.end(), "$(KQF)#"), 2);
}

const char* const kStepBusy = "轨道1 上一步骤执行中,请等待它结束!";

// "上料完成" is taken only by a track that waits for its load: pressed while the running track's load step still
// moves X, it is refused as a step that runs, no tray frame goes out and the track does not move on when the move
// ends; pressed once the load waits, it is taken.
TEST_F(TrackSteps, ManualLoadDoneDuringTheLoadMoveIsRefused)
{
    Program().SetFullAuto(false);
    m_Work.m_MoveMs = 5000;
    StartTracks();
    Program().StartAutoRun(1);
    g_Track1.SetStep(_ETrack_Step_Unload);
    g_Track1.SetStep(_ETrack_Step_Unload_End);  // the next piece's load
    ASSERT_TRUE(WaitFor([this] { return m_Work.HasCall("move X 600"); }));
    const size_t frames = TrackFrames(1).size();
    m_Ui.Clear();
    Program().RunStep(1, _ETrack_Step_Load_End);
    EXPECT_EQ(m_Ui.Messages(), std::vector<std::string>{kStepBusy});
    ASSERT_TRUE(WaitFor([this] { return Logged("轨道1 Load"); }));
    GetClock().SleepMs(1000);
    EXPECT_EQ(g_Track1.GetStep(), _ETrack_Step_Load) << "the load waits for its piece";
    EXPECT_FALSE(m_Work.HasCall("move X 300"));
    EXPECT_EQ(TrackFrames(1).size(), frames) << "no tray frame";

    Program().RunStep(1, _ETrack_Step_Load_End);
    ASSERT_TRUE(WaitFor([this] { return m_Work.HasCall("move X 300"); }));
    EXPECT_EQ(TrackFrames(1).back(), "$(KQF)#");
}

// "停止" does not hold its caller for the PLC frames: "上料完成" pressed right after it, while the stopped track's
// step still moves X, is refused as such and the track does not move again. The stop's frames go out all the same,
// in their order and with the send delay between them.
TEST_F(TrackSteps, ManualLoadDoneRightAfterAStopIsRefusedWhileTheStepRuns)
{
    Program().SetFullAuto(false);
    m_Work.m_MoveMs = 1000;
    StartTracks();
    Program().StartAutoRun(1);
    Program().RunStep(1, _ETrack_Step_Load_End);
    ASSERT_TRUE(WaitFor([this] { return m_Work.HasCall("move X 300"); }));
    GetClock().SleepMs(300);
    Program().StartAutoRun(1);  // the stop
    GetClock().SleepMs(300);
    m_Ui.Clear();
    Program().RunStep(1, _ETrack_Step_Load_End);
    EXPECT_EQ(m_Ui.Messages(), std::vector<std::string>{kStepBusy});
    ASSERT_TRUE(WaitFor([] { return g_Track1.GetStep() == _ETrack_Step_Stop && !g_Track1.IsStepRunning(); }));
    GetClock().SleepMs(1000);
    EXPECT_EQ(m_Work.CountCalls("move X"), 1);
    EXPECT_EQ(TrackFrames(1), (std::vector<std::string>{"$(KQ5)#", "$(KQF)#", "$(KQD)#", "$(KQ6)#"}));
    EXPECT_NEAR(TimeOf("track1", "$(KQ6)#") - TimeOf("track1", "$(KQD)#"), 500, CLinePeers::kTickMs);
}

// A track stopped while its load or frame-removal step moves X to the load position, or while the load's request
// waits to go out, asks the loader for nothing; the step ends in its own stop step and log line.
TEST_F(TrackSteps, StoppedTrackAsksTheLoaderForNothing)
{
    const struct {
        int m_Step;
        const char* m_StopAfterLog;  // null: 300 ms into the move
        int m_Ended;
        const char* m_Log;
    } cases[] = {
        {_ETrack_Step_Unload_End, nullptr, _ETrack_Step_Load_Stop, "轨道1 Load Stop"},
        {_ETrack_Step_Unload_End, "轨道1 Load", _ETrack_Step_Load_Stop, "轨道1 Load Stop"},
        {_ETrack_Step_Mark_End, nullptr, _ETrack_Step_Throw_Edge_Stop, "轨道1 Throw Edge Stop"},
    };
    Program().OpenLoaderComm();
    m_Work.m_MoveMs = 5000;
    for (const auto& c : cases) {
        m_Log.ClearLines();
        const int moves = m_Work.CountCalls("move X 10");
        Run(g_Track1, c.m_Step);
        std::thread step = StartClockThread([&c] {
            if (c.m_Step == _ETrack_Step_Unload_End)
                g_Track1.Load();
            else
                g_Track1.ThrowEdge();
        });
        // The step thread is stopped and joined whatever these waits find.
        if (c.m_StopAfterLog) {
            EXPECT_TRUE(WaitFor([&] { return Logged(c.m_StopAfterLog); })) << c.m_Log;
        } else {
            EXPECT_TRUE(WaitFor([&] { return m_Work.CountCalls("move X 10") > moves; })) << c.m_Log;
            GetClock().SleepMs(300);
        }
        g_Track1.StopAutoRun();
        {
            CClockWaitScope away;
            step.join();
        }
        EXPECT_EQ(g_Track1.GetStep(), c.m_Ended) << c.m_Log;
        EXPECT_TRUE(Logged(c.m_Log)) << c.m_Log;
        EXPECT_FALSE(Logged("轨道1 上料请求") || Logged("轨道1去边框请求")) << c.m_Log;
        const std::vector<std::string> loader = LoaderFrames();
        EXPECT_EQ(std::count(loader.begin(), loader.end(), "@00WD0507000150*"), 0) << c.m_Log;
        EXPECT_EQ(std::count(loader.begin(), loader.end(), "@00WD050900105E*"), 0) << c.m_Log;
    }
}

// The piece is counted right after its cut, which writes the day's record as its last act: nothing of the step
// (the drawing's move back, a PLC frame and its delay) comes between the record and the count.
TEST_F(TrackSteps, PieceIsCountedRightAfterItsCut)
{
    std::vector<uint8_t> countAfterCut;
    m_Work.m_OnCall = [this, &countAfterCut](const std::string& call) {
        if (call.rfind("cut by", 0) != 0 && m_Work.HasCall("cut by 1") && countAfterCut.empty())
            countAfterCut = m_Dir.ReadBytes("CutPar/TrackRecord1.txt");
    };
    Run(g_Track1, _ETrack_Step_Mark_Waiting);
    g_Track1.CatchMark();
    g_Track1.MarkProcess();
    m_Work.m_OnCall = nullptr;
    EXPECT_EQ(countAfterCut, (std::vector<uint8_t>{1, 0, 0, 0}));
    EXPECT_EQ(g_Track1.GetWorkCnt(), 1);
}

}  // namespace

namespace {

// Where the first line ending with `text` stands among the lines; -1 when none does.
int LineIndex(const std::vector<std::string>& lines, const std::string& text)
{
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i].ends_with(text))
            return int(i);
    return -1;
}

// A loader's done moves the track on only once the track's own request of this load step has gone out: a done
// bit left set by an earlier request (a run stopped between its load request and its frame-removal request) is
// not taken while the load still moves X before its request. In semi-automatic mode the loader was asked nothing:
// only the operator's "上料完成" ends the wait.
TEST_F(TrackSteps, ATrackTakesOnlyTheLoadDoneOfItsOwnRequest)
{
    const struct {
        bool m_bFullAuto;
        bool m_bDoneBefore;  // the loader's done bit of track 1 set before the step
    } cases[] = {{true, true}, {true, false}, {false, true}, {false, false}};
    Program().OpenLoaderComm();
    m_Work.m_MoveMs = 2000;  // several polls of the loader during the load's move
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.m_bFullAuto ? "full" : "semi") + " automatic, done bit " +
                     (c.m_bDoneBefore ? "set" : "clear"));
        Program().SetFullAuto(c.m_bFullAuto);
        m_Peers.SetStateWord(c.m_bDoneBefore ? 0x04 : 0);
        m_Log.ClearLines();
        const size_t loaderFrames = LoaderFrames().size();
        ASSERT_TRUE(g_Track1.StartAutoRun());
        std::thread load = StartClockThread([] { g_Track1.Load(); });
        // The step thread is stopped and joined whatever these waits find.
        if (c.m_bFullAuto) {
            EXPECT_TRUE(WaitFor([this] { return Logged("轨道1 Load End"); }, 10000));
            const std::vector<std::string> lines = m_Log.Lines();
            EXPECT_LT(LineIndex(lines, "轨道1 上料请求"), LineIndex(lines, "轨道1 上料完成"));
            EXPECT_NE(LineIndex(lines, "轨道1 上料请求"), -1);
        } else {
            EXPECT_TRUE(WaitFor([this] { return Logged("轨道1 Load"); }));
            GetClock().SleepMs(2000);
            EXPECT_EQ(g_Track1.GetStep(), _ETrack_Step_Load) << "the load waits for the operator";
            EXPECT_FALSE(Logged("轨道1 上料完成"));
            const std::vector<std::string> frames = LoaderFrames();
            EXPECT_TRUE(std::all_of(frames.begin() + loaderFrames, frames.end(),
                                    [](const std::string& frame) { return frame == "@00RD0512000151*"; }))
                << "the loader was asked nothing";
            EXPECT_TRUE(g_Track1.SetManualStep(_ETrack_Step_Load_End));
            EXPECT_TRUE(WaitFor([this] { return Logged("轨道1 Load End"); }));
        }
        g_Track1.StopAutoRun();
        {
            CClockWaitScope away;
            load.join();
        }
    }
}

}  // namespace

namespace {

// A track stopped during its load step's X move and started again at the first moment it is allowed (as an
// operator presses "开始" again once the busy message stops) runs its first step again: the load move comes
// again. The move ends between two looks of the step watcher, so a restart right after it comes before the
// watcher's next look.
TEST_F(TrackSteps, ARestartRightAfterAStoppedLoadRunsTheLoadAgain)
{
    const int stopMsIntoTheMove[] = {300, 600, 900, 1200, 1500, 1800};
    m_Work.m_MoveMs = 2050;
    StartTracks();
    for (const int stopMs : stopMsIntoTheMove) {
        SCOPED_TRACE("stopped " + std::to_string(stopMs) + " ms into the move");
        const int moves = m_Work.CountCalls("move X 10");
        Program().StartAutoRun(1);
        ASSERT_TRUE(WaitFor([&] { return m_Work.CountCalls("move X 10") > moves; }));
        GetClock().SleepMs(stopMs);
        Program().StartAutoRun(1);  // the stop
        ASSERT_FALSE(g_Track1.IsAutoRun());
        ASSERT_TRUE(WaitFor([] {
            Program().StartAutoRun(1);
            return g_Track1.IsAutoRun();
        }));
        EXPECT_TRUE(WaitFor([&] { return m_Work.CountCalls("move X 10") == moves + 2; }, 5000));
        // The load asks the loader, whose link is down: the run ends in the load error.
        if (g_Track1.IsAutoRun())
            g_Track1.StopAutoRun();
        ASSERT_TRUE(WaitFor([] { return !g_Track1.IsAutoRun() && !g_Track1.IsStepRunning(); }));
        GetClock().SleepMs(2 * CTrack::kWatchMs);  // the watcher has seen the stopped track
    }
}

}  // namespace
