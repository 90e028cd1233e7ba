/*
 * Tests the platform control panel. It checks how the panel merges motion notifications into one
 * timed refresh, how its displays show positions, and how each button and jog is gated by user
 * level, step limits, the device's working state and the machine gate. The gate covers the line
 * running, the unloader standing on a track and a track holding the gantry. CRecordingTimerHost
 * stands in for the window's timers: the panel arms a timer through it and the test fires it
 * through OnTimer, so refreshes and deferred axis resets happen only when a test says so. Command
 * lines and jogs go through replaceable service callbacks that record what would run, while the
 * simulated card's trace shows which axis calls really happened. The last group checks that
 * buttons asking a question hold the device's working state from before the question to their end.
 */
#include "motion/tests/gatelook.h"
#include "motion/tests/motionfixture.h"

#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace {

// Keeps the timers the panel arms; the test fires them.
class CRecordingTimerHost : public CPanelTimerHost {
public:
    // Records each arm in order without firing it. The notifying threads call this concurrently,
    // hence the lock.
    void ArmTimer(int id, int ms) override
    {
        std::lock_guard lock(m_Mutex);
        m_Armed.push_back({id, ms});
    }
    // Returns a copy taken under the lock, so callers can inspect it while other threads keep
    // arming.
    std::vector<std::pair<int, int>> Armed()
    {
        std::lock_guard lock(m_Mutex);
        return m_Armed;
    }
    std::mutex m_Mutex;
    std::vector<std::pair<int, int>> m_Armed;
};

class CPanelTest : public CMotionTest {
protected:
    void SetUp() override
    {
        // The panel is wired only after the base SetUp, so it observes the motion fixture's
        // platform and Z motor.
        CMotionTest::SetUp();
        m_Panel.SetTimerHost(&m_Host);
        // m_Shown counts how often the panel redraws its positions.
        m_Panel.SetShowHandler([this] { ++m_Shown; });
        m_Platform->Attach(&m_Panel);
        m_Z->Attach(&m_Panel);
    }

    DlgPlatformCtrl m_Panel;
    CRecordingTimerHost m_Host;
    int m_Shown = 0;
};

TEST_F(CPanelTest, NotificationsWithinOneRefreshGiveOneRefresh)
{
    std::vector<std::thread> threads;
    // Ten concurrent notifications before any refresh must arm timer 1, for 200 ms, only once.
    for (int i = 0; i < 10; ++i)
        threads.emplace_back([this] { m_Platform->Notify(); });
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(m_Host.Armed(), (std::vector<std::pair<int, int>>{{1, 200}}));
    // Firing the timer refreshes once and clears the pending state, so the next notification, this
    // time from Z, arms the timer again.
    m_Panel.OnTimer(1);
    EXPECT_EQ(m_Shown, 1);
    m_Z->Notify();
    EXPECT_EQ(m_Host.Armed().size(), 2u);
}

TEST_F(CPanelTest, DisplaysShowTinyPositionsAsZero)
{
    StartCard();
    // A tiny negative value is shown as a zero without the minus sign.
    m_Z->SetCurCoord(-0.0000001);
    m_Z->m_OriginOffsetDis = 4;
    m_Card->SetCoord(-0.0000001, 2.5);
    m_Panel.ShowCurPos();
    EXPECT_EQ(m_Panel.m_ShowX, 0.0);
    EXPECT_FALSE(std::signbit(m_Panel.m_ShowX));
    EXPECT_EQ(m_Panel.m_ShowY, 2.5);
    EXPECT_EQ(m_Panel.m_ShowZ, 0.0);
    // The focus display is the origin offset minus the raw Z coordinate, 4 − (−0.0000001), and is
    // not rounded, while the Z display itself shows 0.
    EXPECT_NEAR(m_Panel.m_ShowFocus, 4.0000001, 1e-12);
}

TEST_F(CPanelTest, WorkCommandsResetTheAxisErrorsThroughTheTimer)
{
    StartCard();
    // The reset is deferred: posting only arms timer 2 for 50 ms, and the axes are reset, four
    // traced calls, only when that timer fires.
    m_Panel.PostResetAllAsixErr();
    EXPECT_EQ(m_Host.Armed().back(), (std::pair<int, int>{2, 50}));
    AcmSim_ClearTrace();
    m_Panel.OnTimer(2);
    EXPECT_EQ(TraceOf("Acm_AxResetError").size(), 4u);
}

TEST_F(CPanelTest, ZJogChecksRightsAndStep)
{
    std::vector<CMotorJog> jogs;
    // The jog service records what would move instead of moving it.
    m_Services.m_Jog = [&](const CMotorJog& jog) { jogs.push_back(jog); };
    const struct {
        const char* m_Name;
        int m_Level;
        double m_Step;
        bool m_bUp;
        bool m_bJogs;
        const char* m_Msg;
    } cases[] = {
        {"step 10 up", 3, 10, true, true, nullptr},
        {"step 10.5", 3, 10.5, true, false, "Z 轴每次最多移动10.000000(mm)！"},
        {"step -11 down", 3, -11, false, false, "Z 轴每次最多移动10.000000(mm)！"},
        {"below factory level", 2, 1, true, false, "需要[厂家]权限!"},
    };
    // Level 3 is required. A step up to 10 mm in either direction jogs; a larger step either way
    // is refused with the 10 mm limit named, and level 2 is refused for lack of rights.
    for (const auto& c : cases) {
        jogs.clear();
        m_Ui.Clear();
        g_pAuthorityMgr->SetCurLevel(c.m_Level);
        m_Panel.m_ZStep = c.m_Step;
        m_Panel.JogZ(c.m_bUp);
        EXPECT_EQ(jogs.size(), c.m_bJogs ? 1u : 0u) << c.m_Name;
        if (c.m_Msg) {
            EXPECT_EQ(m_Ui.Messages(), (std::vector<std::string>{c.m_Msg})) << c.m_Name;
        }
    }
    g_pAuthorityMgr->SetCurLevel(3);
    jogs.clear();
    m_Panel.m_ZStep = 2;
    m_Panel.JogZ(false);
    // A down jog turns the step into −2 on Z and moves at Z's own speed.
    ASSERT_EQ(jogs.size(), 1u);
    EXPECT_EQ(jogs[0].m_pMotor, m_Z.get());
    EXPECT_EQ(jogs[0].m_Dis, -2);
    EXPECT_EQ(jogs[0].m_SpeedMotors, (std::vector<CMotor*>{m_Z.get()}));
    EXPECT_EQ(m_Host.Armed().size(), 1u);  // motor Z told its observers
    // While the line runs automatically the jog is dropped without any message.
    m_Services.m_bAutoRun = true;
    jogs.clear();
    m_Panel.JogZ(true);
    EXPECT_TRUE(jogs.empty());
}

TEST_F(CPanelTest, ActionsRefuseDuringARun)
{
    std::vector<std::string> lines;
    m_Services.m_CmdLines = [&](const std::vector<std::string>& l, bool) { lines = l; };
    std::vector<CMotorJog> jogs;
    m_Services.m_Jog = [&](const CMotorJog& jog) { jogs.push_back(jog); };
    StartCard();
    g_DeviceState.SetInited(true);
    // State 1 means the device is working. Every action is refused with a logged error before any
    // question, so the queued answer goes unused and the X2 group is not switched.
    g_DeviceState.SetState(1);
    m_Ui.QueueAnswer(true);
    m_Panel.OnZeroCoord();
    m_Panel.OnArrow(1);
    m_Panel.JogZ(true);
    m_Panel.OnX2(true);
    m_Panel.OnInitZ();
    EXPECT_TRUE(lines.empty());
    EXPECT_TRUE(jogs.empty());
    EXPECT_EQ(m_Card->GetCurGpIdx(), 0);
    EXPECT_TRUE(m_Ui.Questions().empty());
    EXPECT_TRUE(m_Log.HasLine("error : 设备工作中"));
}

// Homing, zeroing, moves and the servo buttons ask the machine gate: refused while the line runs, while the
// unloader stands on a track and while a track holds the gantry, with the refusal shown; nothing runs.
TEST_F(CPanelTest, MachineButtonsAreRefusedWhileTheLineRunsOrTheUnloaderStandsOnATrack)
{
    std::vector<std::string> lines;
    m_Services.m_CmdLines = [&](const std::vector<std::string>& l, bool) { lines.insert(lines.end(), l.begin(), l.end()); };
    std::vector<CMotorJog> jogs;
    m_Services.m_Jog = [&](const CMotorJog& jog) { jogs.push_back(jog); };
    const struct {
        const char* m_Name;
        void (DlgPlatformCtrl::*m_pAction)();
        const char* m_Action;
    } buttons[] = {
        {"初始化平台", &DlgPlatformCtrl::OnInitPlatform, "初始化设备"},
        {"平台坐标归零", &DlgPlatformCtrl::OnZeroCoord, "初始化设备"},
        {"初始化Z轴", &DlgPlatformCtrl::OnInitZ, "初始化设备"},
        {"当前点为平台原点", &DlgPlatformCtrl::OnSetPlatformOrigin, "初始化设备"},
        {"读取Z轴原点脉冲", &DlgPlatformCtrl::OnReadZOriginPulse, "初始化设备"},
        {"返回原点", &DlgPlatformCtrl::OnMoveToOrigin, "移动电机"},
        {"返回取料点", &DlgPlatformCtrl::OnMoveToWorkPt, "移动电机"},
        {"移动到指定坐标", &DlgPlatformCtrl::OnMoveToPoint, "移动电机"},
        {"错误重置", &DlgPlatformCtrl::OnResetAllErr, "移动电机"},
        {"Sevon", &DlgPlatformCtrl::OnSevon, "移动电机"},
    };
    const struct {
        const char* m_Name;
        std::function<void()> m_Set;
        const char* m_Prefix;
    } states[] = {
        {"line runs", [this] { m_Services.m_bAutoRun = true; }, "自动运行中,不能"},
        {"unloader on a track", [this] { m_Card->m_UnloaderPort = {5, 0, false}; }, "下料机在轨道上,不能"},
        {"track 1 holds the gantry", [this] { m_Services.m_GantryHolder = 1; }, "轨道1占用平台,不能"},
    };
    StartCard();
    m_Platform->m_bUsed = true;
    // Range checks are off, so a target x of 3 would otherwise pass; any refusal then comes from
    // the gate alone.
    m_Platform->m_bUseMoveRange = false;
    m_Panel.m_TargetX = 3;
    for (const auto& state : states) {
        // Each state is set on its own, with the other two cleared first.
        m_Services.m_bAutoRun = false;
        m_Services.m_GantryHolder = 0;
        m_Card->m_UnloaderPort = {};
        state.m_Set();
        for (const auto& b : buttons) {
            SCOPED_TRACE(std::string(state.m_Name) + ": " + b.m_Name);
            // Inited is set before each button, so finding it still true shows no reset or homing
            // ran.
            g_DeviceState.SetInited(true);
            m_Ui.Clear();
            m_Ui.QueueAnswer(true);
            AcmSim_ClearTrace();
            (m_Panel.*b.m_pAction)();
            // The refusal text is the state's prefix, then the button's kind of action, then "!".
            EXPECT_EQ(m_Ui.Messages(), std::vector<std::string>{std::string(state.m_Prefix) + b.m_Action + "!"});
            EXPECT_TRUE(m_Ui.Questions().empty());
            EXPECT_TRUE(TraceOf("Acm_AxSetSvOn").empty());
            EXPECT_TRUE(TraceOf("Acm_AxMove").empty());
            EXPECT_TRUE(g_DeviceState.IsInited());
            m_Ui.Clear();  // the unused answer
        }
        m_Ui.Clear();
        // The X2 switch is gated as a motor move and leaves the card on group 0.
        m_Panel.OnX2(true);
        EXPECT_EQ(m_Card->GetCurGpIdx(), 0) << state.m_Name;
        EXPECT_EQ(m_Ui.Messages(), std::vector<std::string>{std::string(state.m_Prefix) + "移动电机!"}) << state.m_Name;
    }
    EXPECT_TRUE(lines.empty());
    EXPECT_TRUE(jogs.empty());
}

// The jogs refuse silently while the line runs; the unloader on a track and the gantry holder are shown.
TEST_F(CPanelTest, JogsAskTheMachineGate)
{
    std::vector<CMotorJog> jogs;
    m_Services.m_Jog = [&](const CMotorJog& jog) { jogs.push_back(jog); };
    g_DeviceState.SetInited(true);
    m_Platform->m_bUseMoveRange = false;
    m_Services.m_bAutoRun = true;
    m_Panel.OnArrow(1);
    m_Panel.JogZ(true);
    EXPECT_TRUE(m_Ui.Messages().empty());
    m_Services.m_bAutoRun = false;
    m_Card->m_UnloaderPort = {5, 0, false};
    m_Panel.OnArrow(3);
    m_Panel.JogZ(false);
    // With the unloader on a track, the refusal is shown once for each of the two jogs.
    EXPECT_EQ(m_Ui.Messages(), std::vector<std::string>(2, "下料机在轨道上,不能移动电机!"));
    m_Card->m_UnloaderPort = {};
    m_Services.m_GantryHolder = 2;
    m_Ui.Clear();
    m_Panel.OnArrow(2);
    EXPECT_EQ(m_Ui.Messages(), std::vector<std::string>{"轨道2占用平台,不能移动电机!"});
    EXPECT_TRUE(jogs.empty());
    m_Services.m_GantryHolder = 0;
    // Once no track holds the gantry, the same arrow jogs.
    m_Panel.OnArrow(2);
    EXPECT_EQ(jogs.size(), 1u);
}

// A step is a distance along the arrow pressed: a step of zero or below (or no number) is refused with the field
// named, and no axis moves against the arrow.
TEST_F(CPanelTest, StepsThatAreNoDistanceAreRefusedWithTheFieldNamed)
{
    std::vector<CMotorJog> jogs;
    m_Services.m_Jog = [&](const CMotorJog& jog) { jogs.push_back(jog); };
    g_DeviceState.SetInited(true);
    m_Platform->m_bUseMoveRange = false;
    // Negative, zero, tiny negative and NaN steps are each refused for both XY and Z with the
    // field named, and the XY refusal is also logged as an error.
    for (double step : {-5.0, 0.0, -0.001, std::nan("")}) {
        SCOPED_TRACE(step);
        m_Ui.Clear();
        m_Log.ClearLines();
        m_Panel.m_XYStep = step;
        m_Panel.OnArrow(1);
        m_Panel.m_ZStep = step;
        m_Panel.JogZ(true);
        EXPECT_EQ(m_Ui.Messages(), (std::vector<std::string>{"参数无效: XY平台移动距离, 参数未应用",
                                                             "参数无效: Z轴移动距离, 参数未应用"}));
        EXPECT_TRUE(m_Log.HasLine("[Error]参数无效: XY平台移动距离, 参数未应用"));
    }
    EXPECT_TRUE(jogs.empty());
    m_Panel.m_XYStep = 5;
    m_Panel.OnArrow(2);
    ASSERT_EQ(jogs.size(), 1u);
    // Arrow 2 moves against its axis, so a step of 5 becomes −5.
    EXPECT_EQ(jogs[0].m_Dis, -5);
}

TEST_F(CPanelTest, ZeroingAsksThenRunsTheResetLine)
{
    StartCard();
    ASSERT_TRUE(m_Platform->m_bUsed = true);
    m_Platform->m_MaxDisR = 10;
    // A move to x = 5; a minute on the virtual clock lets it finish.
    ASSERT_TRUE(m_Platform->MovePtToPt(0, {0, 0}, {5, 0}, 1));
    GetClock().SleepMs(60000);
    m_Panel.OnZeroCoord();  // Cancel
    EXPECT_NEAR(m_Platform->GetCurPos().value().x, 5, 1e-9);
    m_Ui.QueueAnswer(true);
    m_Panel.OnZeroCoord();
    EXPECT_EQ(m_Ui.Questions().back(), "平台坐标归零?");
    // After the confirmation the reset line brings x back to 0, and the device stays initialised.
    EXPECT_NEAR(m_Platform->GetCurPos().value().x, 0, 1e-9);
    EXPECT_TRUE(g_DeviceState.IsInited());
}

TEST_F(CPanelTest, ErrorResetLeavesTheMachineToBeInitialisedAgain)
{
    StartCard();
    g_DeviceState.SetInited(true);
    m_Ui.QueueAnswer(true);
    AcmSim_ClearTrace();
    int64_t start = GetClock().NowMs();
    m_Panel.OnResetAllErr();
    EXPECT_EQ(m_Ui.Questions().back(), "重置所有轴错误?");
    // Four axes are reset, the servo call is traced 8 times, and the reset spends at least 500 +
    // 800 ms on the clock.
    EXPECT_EQ(TraceOf("Acm_AxResetError").size(), 4u);
    EXPECT_EQ(TraceOf("Acm_AxSetSvOn").size(), 8u);
    EXPECT_GE(GetClock().NowMs() - start, 500 + 800);
    // The reset clears initialisation, so a later MoveToWorkPt runs no command lines.
    EXPECT_FALSE(g_DeviceState.IsInited());
    // A move to the work point is refused until the machine is initialised again.
    std::vector<std::string> lines;
    m_Services.m_CmdLines = [&](const std::vector<std::string>& l, bool) { lines = l; };
    m_Platform->MoveToWorkPt();
    EXPECT_TRUE(lines.empty());
}

TEST_F(CPanelTest, X2NeedsFactoryLevelAndMovesTheDisplays)
{
    StartCard();
    m_X2->m_OnePulseDis = 0.01;
    ASSERT_TRUE(m_Card->MoveAsixTo(m_X2.get(), 7));
    GetClock().SleepMs(60000);
    g_pAuthorityMgr->SetCurLevel(2);
    // At level 2 the switch to X2 is refused. At level 3 the panel switches and its X display
    // follows X2 (7 mm), and switching back returns the card to group 0.
    m_Panel.OnX2(true);
    EXPECT_FALSE(m_Panel.IsX2Current());
    g_pAuthorityMgr->SetCurLevel(3);
    m_Panel.OnX2(true);
    EXPECT_TRUE(m_Panel.IsX2Current());
    m_Panel.ShowCurPos();
    EXPECT_NEAR(m_Panel.m_ShowX, 7, 1e-9);
    m_Panel.OnX2(false);
    EXPECT_EQ(m_Card->GetCurGpIdx(), 0);
}

TEST_F(CPanelTest, HiddenButtonsRunTheirCommands)
{
    std::vector<std::pair<std::vector<std::string>, bool>> runs;
    // bSingle records whether the lines were run as a single run.
    m_Services.m_CmdLines = [&](const std::vector<std::string>& l, bool bSingle) { runs.push_back({l, bSingle}); };
    m_Ui.QueueAnswer(true);
    m_Panel.OnSetPlatformOrigin();
    ASSERT_EQ(runs.size(), 1u);
    // Setting the platform origin homes X then Y, then moves each to its offset position with Y
    // before X.
    EXPECT_EQ(runs[0].first, (std::vector<std::string>{"CmdName[CMD_MOTOR_TO_MACHINE_ORIGIN] Par1[X]",
                                                       "CmdName[CMD_MOTOR_TO_MACHINE_ORIGIN] Par1[Y]",
                                                       "CmdName[CMD_MOTOR_TO_OFFSET_POS] Par1[Y]",
                                                       "CmdName[CMD_MOTOR_TO_OFFSET_POS] Par1[X]"}));
    EXPECT_TRUE(runs[0].second);
    EXPECT_EQ(m_Ui.Questions().back(), "设置当前位置为平台原点\n 重启软件后生效");

    runs.clear();
    m_Ui.QueueAnswer(true);
    m_Panel.OnInitZ();
    // A completed Z initialisation marks Z as initialised.
    EXPECT_TRUE(m_Panel.m_bZInited);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].first, (std::vector<std::string>{"CmdName[CMD_MOTOR_TO_MACHINE_ORIGIN] Par1[Z]",
                                                       "CmdName[CMD_MOTOR_TO_OFFSET_POS] Par1[Z]"}));

    runs.clear();
    m_Ui.QueueAnswer(true);
    m_Panel.OnReadZOriginPulse();
    EXPECT_EQ(runs.size(), 1u);
    EXPECT_EQ(m_Ui.Questions().back(), "测试Z 轴脉冲个数?");
}

// "初始化Z轴" whose homing or move to the origin offset failed leaves Z not initialised, also after an earlier
// initialisation: "当前点为Z轴焦点" then stays refused.
TEST_F(CPanelTest, AFailedZInitialisationLeavesZNotInitialised)
{
    m_Services.m_CmdLines = [](const std::vector<std::string>&, bool) {};
    // With the command run reported as stopped, OnInitZ clears m_bZInited even though it was
    // already set.
    m_Services.m_bCmdLinesStopped = true;
    m_Panel.m_bZInited = true;
    m_Ui.QueueAnswer(true);
    m_Panel.OnInitZ();
    EXPECT_FALSE(m_Panel.m_bZInited);
    StartCard();
    m_Ui.QueueAnswer(true);
    m_Panel.OnSetZFocus();
    // Setting the Z focus is then refused with a request to initialise Z first.
    EXPECT_EQ(m_Ui.Messages(), (std::vector<std::string>{"请先初始化Z 轴"}));
}

TEST_F(CPanelTest, ZFocusOnTheCardNeedsAnInitialisedZ)
{
    StartCard();
    m_Z->m_OriginOffsetDis = 5;
    m_Z->SetCurCoord(2);
    m_Ui.QueueAnswer(true);
    m_Panel.OnSetZFocus();
    EXPECT_EQ(m_Ui.Messages(), (std::vector<std::string>{"请先初始化Z 轴"}));
    EXPECT_EQ(m_Z->GetOriginOffsetDis(), 5);
    m_Panel.m_bZInited = true;
    m_Ui.QueueAnswer(true);
    m_Panel.OnSetZFocus();
    // The focus offset becomes the old offset minus the current Z: 5 − 2 = 3. Before Z was
    // initialised it stayed 5.
    EXPECT_EQ(m_Z->GetOriginOffsetDis(), 3);
}

TEST_F(CPanelTest, TypedInPointOutsideTheBoxIsShown)
{
    StartCard();
    m_Platform->m_bUsed = true;
    m_Panel.m_TargetX = 3;
    // With the default move range, the typed-in x of 3 lies outside it and the move is refused
    // with a message.
    m_Panel.OnMoveToPoint();
    EXPECT_EQ(m_Ui.Messages(), (std::vector<std::string>{"电机不能移动到安全范围外!"}));
}

TEST_F(CPanelTest, ServoRestartWithoutQuestion)
{
    StartCard();
    g_DeviceState.SetInited(true);
    AcmSim_ClearTrace();
    // The servo restart asks nothing, traces 8 servo calls and leaves the machine uninitialised.
    m_Panel.OnSevon();
    EXPECT_TRUE(m_Ui.Questions().empty());
    EXPECT_EQ(TraceOf("Acm_AxSetSvOn").size(), 8u);
    EXPECT_FALSE(g_DeviceState.IsInited());
}

}  // namespace

namespace {

// The buttons that ask a question first hold the working state of their kind from before the question to their
// end: a track's step that begins while the question is open is refused, and the button still acts.
TEST_F(CPanelTest, ATrackStepBegunDuringAQuestionIsRefusedAndTheButtonActs)
{
    CLookingUi ui;
    SetUiServices(&ui);
    std::vector<std::string> stepAnswers;
    // Each question the button asks lets a track step try to begin, and the step's answer is
    // recorded.
    ui.m_OnAsk = [&stepAnswers] { stepAnswers.push_back(TrackStepAnswer()); };
    int runs = 0;
    m_Services.m_CmdLines = [&runs](const std::vector<std::string>&, bool) { ++runs; };
    // Most buttons act by running command lines; the error reset acts by clearing initialisation
    // instead.
    const std::function<bool()> ran = [&runs] { return runs > 0; };
    const struct {
        const char* m_Name;
        void (DlgPlatformCtrl::*m_pAction)();
        std::function<bool()> m_Acted;
    } buttons[] = {
        {"平台坐标归零", &DlgPlatformCtrl::OnZeroCoord, ran},
        {"错误重置", &DlgPlatformCtrl::OnResetAllErr, [] { return !g_DeviceState.IsInited(); }},
        {"初始化平台", &DlgPlatformCtrl::OnInitPlatform, ran},
        {"当前点为平台原点", &DlgPlatformCtrl::OnSetPlatformOrigin, ran},
        {"当前点为Z轴焦点", &DlgPlatformCtrl::OnSetZFocus, ran},
        {"读取Z轴原点脉冲", &DlgPlatformCtrl::OnReadZOriginPulse, ran},
        {"初始化Z轴", &DlgPlatformCtrl::OnInitZ, ran},
    };
    for (const auto& b : buttons) {
        SCOPED_TRACE(b.m_Name);
        g_DeviceState.SetInited(true);
        stepAnswers.clear();
        runs = 0;
        (m_Panel.*b.m_pAction)();
        // Each button asks exactly one question, and the step begun during it is refused because
        // the device is working.
        EXPECT_EQ(stepAnswers, std::vector<std::string>{"error : 设备工作中"});
        EXPECT_TRUE(b.m_Acted());
        EXPECT_EQ(g_DeviceState.GetState(), 0) << "given back at the end";
    }
    // The fixture's UI is put back so later tests and teardown use it.
    SetUiServices(&m_Ui);
}

// "当前点为取料点" holds the working state as a move from before its question to its end: a track's step that
// begins while the question is open is refused, so no catch or cut moves the gantry meanwhile and the stored
// pick-up point is where the platform stood.
TEST_F(CPanelTest, APickUpPointQuestionRefusesATrackStepAndStoresWhereThePlatformStood)
{
    StartCard();
    g_DeviceState.SetInited(true);
    m_Platform->m_bUsed = true;
    // The limits are wide enough for the move to (4, −2).
    m_Platform->m_MaxDisL = m_Platform->m_MaxDisR = m_Platform->m_MaxDisU = m_Platform->m_MaxDisD = 100;
    ASSERT_TRUE(m_Platform->MovePtToPt(0, {0, 0}, {4, -2}, 1));
    GetClock().SleepMs(60000);
    CLookingUi ui;
    SetUiServices(&ui);
    std::string stepAnswer;
    ui.m_OnAsk = [this, &stepAnswer] {
        stepAnswer = TrackStepAnswer();
        // Were the step allowed, its catch would move the platform to (9, −7) before the point is
        // stored.
        if (stepAnswer == "yes") {  // the step's catch moves the gantry to its mark
            m_Platform->MovePtToPt(0, {0, 0}, {9, -7}, 1);
            GetClock().SleepMs(60000);
        }
    };
    m_Panel.OnSetProductPt();
    SetUiServices(&m_Ui);
    EXPECT_EQ(stepAnswer, "error : 设备工作中");
    // The stored pick-up point (4, 2) comes from the platform standing at (4, −2), which shows the
    // step's move never happened.
    EXPECT_EQ(m_Platform->GetProductPoint(), Dbxy(4, 2));
    EXPECT_EQ(g_DeviceState.GetState(), 0) << "given back at the end";
}

// "Sevon" holds the working state through its servo restart: a track's step that begins once the servos are off
// is refused.
TEST_F(CPanelTest, ATrackStepBegunDuringTheServoRestartIsRefused)
{
    StartCard();
    g_DeviceState.SetInited(true);
    AcmSim_ClearTrace();
    std::string stepAnswer;
    // The step thread runs on the virtual clock and polls every 10 ms of it until the first servo
    // call is traced, so it asks while the restart is under way.
    std::thread step = StartClockThread([&stepAnswer] {
        while (TraceOf("Acm_AxSetSvOn").empty())
            GetClock().SleepMs(10);
        stepAnswer = TrackStepAnswer();
    });
    m_Panel.OnSevon();
    {
        const CClockWaitScope away;
        step.join();
    }
    EXPECT_EQ(stepAnswer, "error : 设备工作中");
    // The restart still completes all 8 servo calls despite the refused step.
    EXPECT_EQ(TraceOf("Acm_AxSetSvOn").size(), 8u);
    EXPECT_FALSE(g_DeviceState.IsInited());
}

}  // namespace
