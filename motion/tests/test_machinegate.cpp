#include "motion/machinegate.h"
#include "motion/tests/motionfixture.h"

#include <array>
#include <atomic>
#include <functional>
#include <thread>

namespace {

constexpr EMachineAction kKinds[] = {EMachineAction::InitDevice,    EMachineAction::MoveAxis,
                                     EMachineAction::SwitchLaser,   EMachineAction::ChangeWork,
                                     EMachineAction::ChangeSettings, EMachineAction::UseCamera,
                                     EMachineAction::MoveTrackAxis, EMachineAction::RunTrack,
                                     EMachineAction::StepTrack};
using CKindMsgs = std::array<const char*, std::size(kKinds)>;  // per kind; empty: yes

// A case of the machine's mode and what the gate answers each kind in it.
struct CGateCase {
    const char* m_Name;
    std::function<void()> m_Set;
    CKindMsgs m_Msgs;
};

class CGateTest : public CMotionTest {
protected:
    // An unloader input that cannot be read counts as the unloader standing on a track.
    void UnloaderOnTrack() { m_Card->m_UnloaderPort = {5, 0, false}; }

    // The working state held by a run of the track (0: the operator) on a thread other than the test's.
    static void TakeWorkOnAnotherThread(int track)
    {
        std::thread([track] {
            CGateTrackScope actor(track);
            EXPECT_TRUE(g_DeviceState.TryStartWork());
        }).join();
    }

    template <size_t N>
    void ExpectAnswers(const CGateCase (&cases)[N])
    {
        for (const CGateCase& c : cases) {
            m_Services = CFakeMotionServices();
            m_Card->m_UnloaderPort = {};
            g_DeviceState.EndWork();
            g_DeviceState.SetInited(true);
            c.m_Set();
            for (size_t i = 0; i < std::size(kKinds); ++i) {
                const CGateAnswer answer = CMachineGate::Ask(kKinds[i]);
                EXPECT_EQ(answer.m_Msg, c.m_Msgs[i]) << c.m_Name << ", kind " << i;
                EXPECT_EQ(answer.IsYes(), *c.m_Msgs[i] == '\0') << c.m_Name << ", kind " << i;
            }
        }
        g_DeviceState.EndWork();
    }
};

// The operator (a pane, a dialog, a menu): each kind asks its guards, in the order initialised, automatic run,
// unloader, working state, gantry holder, working track.
TEST_F(CGateTest, EachKindAsksItsGuards)
{
    const CGateCase cases[] = {
        {"idle", [] {}, {"", "", "", "", "", "", "", "", ""}},
        {"not initialised",
         [] { g_DeviceState.SetInited(false); },
         {"", "", "", "", "", "", "", "设备未初始化!", "设备未初始化!"}},
        {"line runs",
         [this] { m_Services.m_bAutoRun = true; },
         {"自动运行中,不能初始化设备!", "自动运行中,不能移动电机!", "自动运行中,不能开关激光!",
          "自动运行中,不能修改加工数据!", "", "自动运行中,不能使用相机!", "自动运行中,不能移动电机!", "",
          "自动运行中,不能运行轨道!"}},
        {"unloader on a track",
         [this] { UnloaderOnTrack(); },
         {"下料机在轨道上,不能初始化设备!", "下料机在轨道上,不能移动电机!", "下料机在轨道上,不能开关激光!", "", "", "",
          "下料机在轨道上,不能移动电机!", "", ""}},
        {"unloader not checked",
         [this] {
             UnloaderOnTrack();
             m_Services.m_bCheckUnloadState = false;
         },
         {"", "", "", "", "", "", "", "", ""}},
        {"a run works",
         [] { g_DeviceState.SetState(1); },
         {"error : 设备工作中", "error : 设备工作中", "error : 设备工作中", "error : 设备工作中",
          "error : 设备工作中", "error : 设备工作中", "error : 设备工作中", "error : 设备工作中",
          "error : 设备工作中"}},
        {"track 2 holds the gantry",
         [this] { m_Services.m_GantryHolder = 2; },
         {"轨道2占用平台,不能初始化设备!", "轨道2占用平台,不能移动电机!", "轨道2占用平台,不能开关激光!",
          "轨道2占用平台,不能修改加工数据!", "", "轨道2占用平台,不能使用相机!", "轨道2占用平台,不能移动电机!", "",
          "轨道2占用平台,不能运行轨道!"}},
        // A track's catch or cut: the other track may start and take its load.
        {"track 2's run works",
         [this] {
             m_Services.m_bAutoRun = true;
             m_Services.m_GantryHolder = 2;
             m_Services.m_WorkingTrack = 2;
             TakeWorkOnAnotherThread(2);
         },
         {"自动运行中,不能初始化设备!", "自动运行中,不能移动电机!", "自动运行中,不能开关激光!",
          "自动运行中,不能修改加工数据!", "error : 设备工作中", "自动运行中,不能使用相机!",
          "自动运行中,不能移动电机!", "", "自动运行中,不能运行轨道!"}},
        {"a step of track 1 works",
         [this] { m_Services.m_WorkingTrack = 1; },
         {"轨道1执行中,不能初始化设备!", "轨道1执行中,不能移动电机!", "轨道1执行中,不能开关激光!",
          "轨道1执行中,不能修改加工数据!", "", "轨道1执行中,不能使用相机!", "轨道1执行中,不能移动电机!", "",
          "轨道1执行中,不能运行轨道!"}},
        {"line runs while its cut works",
         [this] {
             m_Services.m_bAutoRun = true;
             m_Services.m_GantryHolder = 1;
             m_Services.m_WorkingTrack = 1;
             UnloaderOnTrack();
             g_DeviceState.SetState(1);
         },
         {"自动运行中,不能初始化设备!", "自动运行中,不能移动电机!", "自动运行中,不能开关激光!",
          "自动运行中,不能修改加工数据!", "error : 设备工作中", "自动运行中,不能使用相机!",
          "自动运行中,不能移动电机!", "error : 设备工作中", "自动运行中,不能运行轨道!"}},
    };
    ExpectAnswers(cases);
    EXPECT_TRUE(m_Ui.Messages().empty()) << "asking shows nothing";
}

// A track's step thread: neither the line's automatic run nor the unloader nor a track's steps stop it; an
// operator's run does, and so does the gantry for everything but the track's own conveyor axis and its runs,
// unless the track holds the claim itself.
TEST_F(CGateTest, ATrackIsAskedAboutTheOperatorsRunsAndTheGantryOnly)
{
    CGateTrackScope actor(1);
    const CGateCase cases[] = {
        {"line runs, unloader on a track, track 1 works",
         [this] {
             m_Services.m_bAutoRun = true;
             m_Services.m_WorkingTrack = 1;
             m_Services.m_GantryHolder = 1;
             UnloaderOnTrack();
         },
         {"", "", "", "", "", "", "", "", ""}},
        {"gantry free",
         [] {},
         {"轨道1未占用平台,不能初始化设备!", "轨道1未占用平台,不能移动电机!", "轨道1未占用平台,不能开关激光!",
          "轨道1未占用平台,不能修改加工数据!", "", "轨道1未占用平台,不能使用相机!", "", "", ""}},
        {"track 2 holds the gantry",
         [this] { m_Services.m_GantryHolder = 2; },
         {"轨道2占用平台,不能初始化设备!", "轨道2占用平台,不能移动电机!", "轨道2占用平台,不能开关激光!",
          "轨道2占用平台,不能修改加工数据!", "", "轨道2占用平台,不能使用相机!", "", "", ""}},
        {"track 2's run works",
         [this] {
             m_Services.m_GantryHolder = 1;
             TakeWorkOnAnotherThread(2);
         },
         {"", "", "", "", "", "", "", "", ""}},
        {"the operator's run works",
         [this] {
             m_Services.m_GantryHolder = 1;
             TakeWorkOnAnotherThread(0);
         },
         {"error : 设备工作中", "error : 设备工作中", "error : 设备工作中", "error : 设备工作中",
          "error : 设备工作中", "error : 设备工作中", "error : 设备工作中", "error : 设备工作中",
          "error : 设备工作中"}},
        {"not initialised",
         [this] {
             m_Services.m_GantryHolder = 1;
             g_DeviceState.SetInited(false);
         },
         {"", "", "", "", "", "", "", "设备未初始化!", "设备未初始化!"}},
    };
    ExpectAnswers(cases);
}

// Allow shows the refusal (the working state as an error); the quiet form says nothing about the line's
// automatic run but still shows the other refusals.
TEST_F(CGateTest, AllowShowsTheRefusalAndTheQuietFormNotTheAutomaticRun)
{
    EXPECT_TRUE(CMachineGate::Allow(EMachineAction::MoveAxis));
    m_Services.m_bAutoRun = true;
    EXPECT_FALSE(CMachineGate::AllowQuietInAutoRun(EMachineAction::MoveAxis));
    EXPECT_TRUE(m_Ui.Messages().empty());
    EXPECT_FALSE(CMachineGate::Allow(EMachineAction::MoveAxis));
    EXPECT_EQ(m_Ui.Messages(), std::vector<std::string>{"自动运行中,不能移动电机!"});
    EXPECT_TRUE(m_Log.HasLine("自动运行中,不能移动电机!"));
    m_Ui.Clear();
    m_Services.m_bAutoRun = false;
    g_DeviceState.SetState(1);
    EXPECT_FALSE(CMachineGate::AllowQuietInAutoRun(EMachineAction::ChangeWork));
    EXPECT_EQ(m_Ui.Messages(), std::vector<std::string>{"error : 设备工作中"});
    EXPECT_TRUE(m_Log.HasLine("[Error]error : 设备工作中"));
}

}  // namespace

namespace {

// A run takes the working state only when the gate allows its kind: a refusal is shown to the operator and only
// logged, with the track's name, on a track's step thread; the state stays free. A thread that holds the state
// borrows it whatever the gate would say now.
TEST_F(CGateTest, AWorkRunAsksTheGateBeforeItTakesTheWorkingState)
{
    g_DeviceState.SetInited(true);
    m_Services.m_GantryHolder = 2;
    {
        CWorkRunGuard guard(EMachineAction::MoveAxis);
        EXPECT_FALSE(guard);
    }
    EXPECT_EQ(m_Ui.Messages(), std::vector<std::string>{"轨道2占用平台,不能移动电机!"});
    EXPECT_EQ(g_DeviceState.GetState(), 0);
    m_Ui.Clear();
    {
        CGateTrackScope actor(1);
        CWorkRunGuard guard(EMachineAction::SwitchLaser);
        EXPECT_FALSE(guard);
    }
    EXPECT_TRUE(m_Ui.Messages().empty());
    EXPECT_TRUE(m_Log.HasLine("[Error]轨道1 轨道2占用平台,不能开关激光!"));
    {
        CGateTrackScope actor(2);
        CWorkRunGuard guard(EMachineAction::SwitchLaser);
        ASSERT_TRUE(guard);
        EXPECT_EQ(g_DeviceState.GetOwnerTrack(), 2);
        m_Services.m_bAutoRun = true;
        CGateTrackScope operatorCall(0);
        CWorkRunGuard borrowed(EMachineAction::InitDevice);
        EXPECT_TRUE(borrowed);
    }
    EXPECT_EQ(g_DeviceState.GetState(), 0);
    EXPECT_EQ(g_DeviceState.GetOwnerTrack(), 0);
}

}  // namespace

namespace {

// An operator's run asks the gate and takes the working state in one step: a track's step entry ask that comes
// while the operator's answer is being decided gets its answer only after the take, and is refused.
TEST_F(CGateTest, AnOperatorsAskAndTakeAreOneStepBeforeATracksStepAsk)
{
    g_DeviceState.SetInited(true);
    std::atomic<int> trackYes{-1};
    std::thread track;
    m_Services.m_OnWorkingTrackRead = [&] {
        if (track.joinable())
            return;
        track = StartClockThread([&] {
            const CGateTrackScope actor(1);
            trackYes = CMachineGate::Allow(EMachineAction::RunTrack);
        });
        // The track's answer, unless the operator's ask holds it back until the take.
        const int64_t end = GetClock().NowMs() + 1000;
        while (trackYes < 0 && GetClock().NowMs() < end)
            GetClock().SleepMs(10);
    };
    {
        const CWorkRunGuard run(EMachineAction::MoveAxis);
        EXPECT_TRUE(run);
        const CClockWaitScope away;
        track.join();
    }
    EXPECT_EQ(trackYes, 0) << "the track's step began beside the operator's run";
    EXPECT_TRUE(m_Log.HasLine("[Error]轨道1 error : 设备工作中"));
}

// A track's run gives the working state back only between two answers: an answer being decided meanwhile sees
// the state whole (held by the track), never half given back.
TEST_F(CGateTest, AnAnswerBeingDecidedSeesTheWorkingStateWholeWhileARunGivesItBack)
{
    g_DeviceState.SetInited(true);
    std::atomic<bool> bTaken{false};
    std::atomic<bool> bRelease{false};
    std::thread track = StartClockThread([&] {
        const CGateTrackScope actor(2);
        const CWorkRunGuard run(EMachineAction::MoveTrackAxis);
        bTaken = bool(run);
        while (!bRelease)
            GetClock().SleepMs(10);
    });
    while (!bTaken)
        GetClock().SleepMs(10);
    int stateSeen = -1, ownerSeen = -1;
    m_Services.m_OnAutoRunRead = [&] {
        if (bRelease)
            return;
        bRelease = true;
        // The track's run ends now, unless the answer holds its give-back until it is decided.
        GetClock().SleepMs(100);
        stateSeen = g_DeviceState.GetState();
        ownerSeen = g_DeviceState.GetOwnerTrack();
    };
    EXPECT_EQ(CMachineGate::Ask(EMachineAction::MoveAxis).m_Msg, "error : 设备工作中");
    {
        const CClockWaitScope away;
        track.join();
    }
    EXPECT_EQ(stateSeen, 1);
    EXPECT_EQ(ownerSeen, 2);
    EXPECT_EQ(g_DeviceState.GetState(), 0) << "given back once the answer was decided";
}

}  // namespace
