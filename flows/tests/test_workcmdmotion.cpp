// The motion commands on the simulated motion card and a shared virtual clock: the initialisation run, a
// homing that fails, the bounded wait for standstill, a stop during a wait, and the port check.
#include "core/exceptionmsg.h"
#include "core/tests/exceptiontext.h"
#include "flows/tests/flowstest.h"
#include "flows/workcmdinvoker.h"
#include "motion/devicestate.h"
#include "motion/motor.h"

namespace {

using S = std::vector<std::string>;

// Notes the clock when it runs (never skipped): the run's own time, apart from the join after it.
struct CClockMarkCmd : CWorkCmd {
    explicit CClockMarkCmd(int64_t& at) : m_At(at) { SetNoSkip(); }
    bool Execute() override
    {
        m_At = GetClock().NowMs();
        return true;
    }
    int64_t& m_At;
};

class MotionCmdTest : public FlowsTest {
protected:
    void SetUp() override
    {
        FlowsTest::SetUp();
        // X (axis 1), X2 (axis 3) and Y (axis 0) have their positive limits 50 mm away.
        CAcmSimAxisMachine limits{10000, -200000, 0, 0};
        for (uint32_t axis : {0u, 1u, 3u})
            AcmSim_SetMachine(axis, &limits);
        StartCard();
        for (CMotor* pMotor : {m_X.get(), m_X2.get(), m_Y.get()}) {
            pMotor->m_bReverseMoveDis = 300;
            pMotor->m_OriginOffsetDis = -10;
        }
        m_Flow.m_bIniConfirmMsgBox = false;
    }
    size_t CountLines(const std::string& text) const
    {
        size_t n = 0;
        for (const std::string& line : m_Log.Lines())
            n += line.find(text) != std::string::npos;
        return n;
    }
};

TEST_F(MotionCmdTest, InitDeviceHomesOnTheRunnerAndZeroesTheAxes)
{
    EXPECT_TRUE(m_Flow.InitDevice());
    EXPECT_TRUE(GetDeviceState()->IsInited());
    EXPECT_EQ(CountLines("[WorkCmd][马达X][返回机械原点]"), 1u);
    EXPECT_EQ(CountLines("[WorkCmd][马达Y][移动到指定位置]"), 1u);
    EXPECT_EQ(m_X->GetHomingState(), EHomingState::Homed);
    EXPECT_EQ(m_Y->GetHomingState(), EHomingState::Homed);
    EXPECT_NEAR(AcmSim_GetMachinePosition(1), 10000 - 2000, 1e-6);  // 10 mm back from the switch
    EXPECT_NEAR(m_Card->GetAsixCoord(m_X.get()).value_or(-1), 0, 1e-9);
    EXPECT_TRUE(m_Ui.Messages().empty());
    EXPECT_EQ(GetDeviceState()->GetState(), 0);
}

// The platform's own initialisation lines: homings started together, each move off its switch after its
// homing ended, the reset at standstill.
TEST_F(MotionCmdTest, PlatformInitLinesHomeAndMoveOffTheSwitches)
{
    CWorkCmdInvoker invoker;
    invoker.ExcuteCmdLines({"CmdName[CMD_MOTOR_TO_MACHINE_ORIGIN] Par1[X]", "CmdName[CMD_MOTOR_TO_MACHINE_ORIGIN] Par1[Y]",
                            "CmdName[CMD_MOTOR_TO_OFFSET_POS] Par1[Y]", "CmdName[CMD_MOTOR_TO_OFFSET_POS] Par1[X]",
                            "CmdName[CMD_DEVICE_PAR_RESET]"});
    EXPECT_FALSE(invoker.IsStop());
    EXPECT_TRUE(m_Ui.Messages().empty());
    EXPECT_TRUE(GetDeviceState()->IsInited());
    EXPECT_NEAR(AcmSim_GetMachinePosition(1), 8000, 1e-6);
    EXPECT_NEAR(AcmSim_GetMachinePosition(0), 8000, 1e-6);
    EXPECT_EQ(CountLines("[WorkCmd][马达X][返回机械原点]"), 1u);
}

// A limit homing that ends short of its switch fails after the wait: the offset moves and the reset are
// skipped and the machine stays not initialised.
TEST_F(MotionCmdTest, AFailedHomingEndsTheRunNotInitialised)
{
    m_Y->m_bReverseMoveDis = 20;  // 4000 pulses, the switch is at 10000
    GetDeviceState()->SetInited(true);
    EXPECT_FALSE(m_Flow.InitDevice());
    EXPECT_FALSE(GetDeviceState()->IsInited());
    EXPECT_EQ(m_Ui.Messages(), S{"第 5 条命令(等待电机XX2Y停止)执行失败: Y电机找原点失败!"});
    EXPECT_EQ(CountLines("[WorkCmd][马达Y][移动到指定位置]"), 0u);
    EXPECT_EQ(CountLines("[WorkCmd][设备参数复位]"), 0u);
}

TEST_F(MotionCmdTest, ARefusedHomingEndsTheRunNotInitialised)
{
    AcmSim_SetError("Acm_AxMoveAbs", 0x12);
    EXPECT_FALSE(m_Flow.InitDevice());
    EXPECT_FALSE(GetDeviceState()->IsInited());
    EXPECT_EQ(m_Ui.Messages(), S{"第 2 条命令(马达X返回机械原点)执行失败: X电机找原点失败!"});
}

// An axis that never reports standstill: the wait ends at the move's travel time + 10 s and fails the run,
// which then stops the axis it moved.
TEST_F(MotionCmdTest, TheWaitForStandstillIsBounded)
{
    m_Card->SetMotorSpeed(m_X.get(), 1);
    const int64_t start = GetClock().NowMs();
    AddWorkCmd(GetWorkCmdList(), new CWorkCmdMoveMotor(m_X.get(), 10));
    auto* pWait = new CWorkCmdWaitMotorStop;
    pWait->SetWaitX(true);
    AddWorkCmd(GetWorkCmdList(), pWait);
    int64_t markAt = -1;
    AddWorkCmd(GetWorkCmdList(), new CClockMarkCmd(markAt));
    AcmSim_SetError("Acm_AxGetState", 0x3);
    AcmSim_ClearTrace();
    CWorkCmdInvoker invoker;
    invoker.Excute(true);
    AcmSim_SetError("Acm_AxGetState", 0);
    EXPECT_TRUE(invoker.IsStop());
    EXPECT_EQ(m_Ui.Messages(), S{"第 2 条命令(等待电机X停止)执行失败: X电机移动失败!"});
    const int64_t travelMs = int64_t(m_Card->GetTravelTime(m_X.get(), 10) * 1000);
    EXPECT_GE(markAt - start, travelMs + 10000);
    EXPECT_LE(markAt - start, travelMs + 10000 + 1000);
    EXPECT_EQ(TraceOf("Acm_AxStopDec"), S{"Acm_AxStopDec ax1"});  // the failed run stops only its own axis
}

TEST_F(MotionCmdTest, ShiftDuringAWaitStopsTheAxesWithoutAnError)
{
    m_Card->SetMotorSpeed(m_X.get(), 1);
    AddWorkCmd(GetWorkCmdList(), new CWorkCmdMoveMotor(m_X.get(), 10));
    auto* pWait = new CWorkCmdWaitMotorStop;
    pWait->SetWaitX(true);
    AddWorkCmd(GetWorkCmdList(), pWait);
    int64_t markAt = -1;
    AddWorkCmd(GetWorkCmdList(), new CClockMarkCmd(markAt));
    AcmSim_SetError("Acm_AxGetState", 0x3);
    AcmSim_ClearTrace();
    m_Keys.m_From = 3;  // before the move, before the wait, then inside it
    m_Ui.QueueAnswer(true);
    const int64_t start = GetClock().NowMs();
    CWorkCmdInvoker invoker;
    invoker.Excute(true);
    m_Keys.m_From = 0;
    AcmSim_SetError("Acm_AxGetState", 0);
    EXPECT_TRUE(invoker.IsStop());
    EXPECT_TRUE(m_Ui.Messages().empty());
    EXPECT_EQ(m_Ui.Questions(), S{"停止执行?"});
    EXPECT_LT(markAt - start, 2000);
    EXPECT_FALSE(TraceOf("Acm_AxStopDec ax1").empty());
}

// The card's homing of Z hears the operator's stop: the run ends at once without an error, Z is stopped and the
// machine is not initialised.
TEST_F(MotionCmdTest, ShiftDuringTheCardHomingStopsItWithoutAnError)
{
    CAcmSimAxisMachine far{2e9, -2e9, -1.9e9, 0};  // a home switch the homing does not reach in its time
    AcmSim_SetMachine(2, &far);
    m_Z->m_FindOriginDir = false;
    m_Card->SetMotorSpeed(m_Z.get(), 0);
    AddWorkCmd(GetWorkCmdList(), new CWorkCmdMotorToMachineOrigin(m_Z.get()));
    int64_t markAt = -1;
    AddWorkCmd(GetWorkCmdList(), new CClockMarkCmd(markAt));
    AcmSim_ClearTrace();
    m_Keys.m_From = 3;  // before the homing, then inside its wait
    m_Ui.QueueAnswer(true);
    GetDeviceState()->SetInited(true);
    const int64_t start = GetClock().NowMs();
    CWorkCmdInvoker invoker;
    invoker.Excute(true);
    m_Keys.m_From = 0;
    EXPECT_TRUE(invoker.IsStop());
    EXPECT_TRUE(m_Ui.Messages().empty());
    EXPECT_EQ(m_Ui.Questions(), S{"停止执行?"});
    EXPECT_LT(markAt - start, 2000);
    EXPECT_FALSE(TraceOf("Acm_AxStopDec ax2").empty());
    EXPECT_FALSE(GetDeviceState()->IsInited());
}

TEST_F(MotionCmdTest, TheProgramsExitEndsAWait)
{
    // Exit comes once the card has seen the axis move.
    struct CExitCmd : CWorkCmd {
        bool Execute() override
        {
            GetClock().SleepMs(300);
            g_bAppExit = true;
            return true;
        }
    };
    AcmSim_SetError("Acm_AxGetState", 0x3);
    AddWorkCmd(GetWorkCmdList(), new CWorkCmdMoveMotor(m_X.get(), 10));
    AddWorkCmd(GetWorkCmdList(), new CExitCmd);
    auto* pWait = new CWorkCmdWaitMotorStop;
    pWait->SetWaitX(true);
    AddWorkCmd(GetWorkCmdList(), pWait);
    CWorkCmdInvoker invoker;
    invoker.Excute(false);
    g_bAppExit = false;
    AcmSim_SetError("Acm_AxGetState", 0);
    EXPECT_TRUE(invoker.IsStop());
    EXPECT_TRUE(m_Ui.Messages().empty());
}

// Fails the run where it stands.
struct CFailCmd : CWorkCmd {
    bool Execute() override { throw CExceptionMsg("定位点抓取失败!"); }
};

// X2 runs a long move that no run commanded (the other track's conveyor); a run that moves Y and then fails
// stops Y and leaves X2 to run on to its target.
TEST_F(MotionCmdTest, AFailedRunStopsOnlyTheAxesItCommanded)
{
    m_Card->SetMotorSpeed(m_X2.get(), 1);
    ASSERT_TRUE(m_X2->MoveTo(-600));
    AddWorkCmd(GetWorkCmdList(), new CWorkCmdMoveMotor(m_Y.get(), 20));
    AddWorkCmd(GetWorkCmdList(), new CFailCmd);
    AcmSim_ClearTrace();
    CWorkCmdInvoker invoker;
    invoker.Excute(true);
    EXPECT_TRUE(invoker.IsStop());
    EXPECT_EQ(m_Ui.Messages(), S{"第 2 条命令(CFailCmd)执行失败: 定位点抓取失败!"});
    EXPECT_EQ(TraceOf("Acm_AxStopDec"), S{"Acm_AxStopDec ax0"});
    GetClock().SleepMs(int64_t(m_Card->GetTravelTime(m_X2.get(), 600) * 1000) + 1000);
    EXPECT_NEAR(m_Card->GetAsixCoord(m_X2.get()).value_or(0), -600, m_X2->GetOnePulseDis());
}

// A run that is stopped by the operator or ends by an error stops its axes and returns only once they stand;
// a later wait for one of them does not fail on the target of the move that was stopped.
TEST_F(MotionCmdTest, AStoppedRunReturnsWithTheAxesItStoppedAtRest)
{
    for (const bool bOperator : {true, false}) {
        m_Card->SetMotorSpeed(m_X.get(), 1);
        GetWorkCmdList().clear();
        AddWorkCmd(GetWorkCmdList(), new CWorkCmdMoveMotor(m_X.get(), -300));
        if (bOperator) {
            auto* pWait = new CWorkCmdWaitMotorStop;
            pWait->SetWaitX(true);
            AddWorkCmd(GetWorkCmdList(), pWait);
            m_Keys.m_Looks = 0;
            m_Keys.m_From = 3;  // before the move, before the wait, then inside it
            m_Ui.QueueAnswer(true);
        } else {
            auto* pFail = new CFailCmd;
            pFail->SetDelayBefore(1000);
            AddWorkCmd(GetWorkCmdList(), pFail);
        }
        CWorkCmdInvoker invoker;
        invoker.Excute(false);  // on this thread: nothing between the run's end and the look below
        m_Keys.m_From = 0;
        EXPECT_TRUE(invoker.IsStop()) << bOperator;
        EXPECT_TRUE(m_Card->IsMotorXStop()) << bOperator;
        EXPECT_LT(m_Card->GetAsixCoord(m_X.get()).value_or(-300), 0) << bOperator;
        EXPECT_GT(m_Card->GetAsixCoord(m_X.get()).value_or(-300), -300) << bOperator;
        // The next run only waits for X: the stopped move's target is not X's any more.
        GetWorkCmdList().clear();
        auto* pWait = new CWorkCmdWaitMotorStop;
        pWait->SetWaitX(true);
        AddWorkCmd(GetWorkCmdList(), pWait);
        m_Ui.Clear();
        CWorkCmdInvoker next;
        next.Excute(false);
        EXPECT_FALSE(next.IsStop()) << bOperator;
        EXPECT_TRUE(m_Ui.Messages().empty()) << bOperator;
    }
}

// An axis that comes to rest away from its target (here on a limit switch) has not arrived: the wait fails.
TEST_F(MotionCmdTest, AnAxisAtRestShortOfItsTargetFailsTheWait)
{
    auto* pMove = new CWorkCmdMoveMotor(m_X.get(), 60);  // the positive limit is at 50 mm
    pMove->SetRelative(false);
    AddWorkCmd(GetWorkCmdList(), pMove);
    auto* pWait = new CWorkCmdWaitMotorStop;
    pWait->SetWaitX(true);
    AddWorkCmd(GetWorkCmdList(), pWait);
    CWorkCmdInvoker invoker;
    invoker.Excute(true);
    EXPECT_TRUE(invoker.IsStop());
    EXPECT_EQ(m_Ui.Messages(), S{"第 2 条命令(等待电机X停止)执行失败: X电机移动失败!"});
    EXPECT_TRUE(m_Log.Mentions("X stands at 50.000000 mm, its target is 60.000000 mm"));
}

// A move the card refuses (here: sent to a running axis) fails the run instead of passing for done.
TEST_F(MotionCmdTest, AMoveTheCardRefusesFailsTheRun)
{
    m_Card->SetMotorSpeed(m_X.get(), 1);
    ASSERT_TRUE(m_X->MoveTo(-300));
    AddWorkCmd(GetWorkCmdList(), new CWorkCmdMoveMotor(m_X.get(), 10));
    CWorkCmdInvoker invoker;
    invoker.Excute(true);
    EXPECT_TRUE(invoker.IsStop());
    EXPECT_EQ(m_Ui.Messages(), S{"第 1 条命令(马达X移动)执行失败: X电机移动失败!"});
}

// The move off the switch after a limit homing, refused by the card (here every move from the homing's end on)
// or impossible on a card that did not start, fails the run: the machine is not initialised with its zero on
// the switch.
TEST_F(MotionCmdTest, AnOffsetMoveThatDoesNotStartFailsTheRun)
{
    // Makes the card refuse every later move.
    struct CRefuseMovesCmd : CWorkCmd {
        bool Execute() override
        {
            AcmSim_SetError("Acm_AxMoveAbs", 0x12);
            return true;
        }
    };
    MotionCard_PCI1245 closedCard;
    closedCard.m_bUsed = true;
    for (const bool bStarted : {true, false}) {
        SCOPED_TRACE(bStarted ? "card refuses" : "card not started");
        g_pMotionCard = bStarted ? m_Card.get() : &closedCard;
        if (bStarted) {
            AddWorkCmd(GetWorkCmdList(), new CWorkCmdMotorToMachineOrigin(m_X.get()));
            AddWorkCmd(GetWorkCmdList(), new CRefuseMovesCmd);
        }
        AddWorkCmd(GetWorkCmdList(), new CWorkCmdMotorToOffsetPos(m_X.get()));
        AddWorkCmd(GetWorkCmdList(), new CWorkCmdDeviceParReset);
        GetDeviceState()->SetInited(false);
        m_Ui.Clear();
        CWorkCmdInvoker invoker;
        invoker.Excute(true);
        AcmSim_SetError("Acm_AxMoveAbs", 0);
        g_pMotionCard = m_Card.get();
        EXPECT_TRUE(invoker.IsStop());
        const std::string place = bStarted ? "3" : "1";
        EXPECT_EQ(m_Ui.Messages(), S{"第 " + place + " 条命令(马达X移动到指定位置)执行失败: X电机移动失败!"});
        EXPECT_FALSE(GetDeviceState()->IsInited());
    }
}

TEST_F(MotionCmdTest, AnUnknownPortFailsTheCheck)
{
    EXPECT_EQ(ThrownText([] { CWorkCmdPciPortCheck("nowhere", true).Execute(); }), "nowhere端口检查ERR");
    EXPECT_EQ(ThrownText([] { CWorkCmdPciPortSwitch("nowhere", true).Execute(); }), "nowhere端口不存在");
}

TEST_F(MotionCmdTest, DeviceParResetZeroesAndMarksInitialised)
{
    AcmSim_SetMachinePosition(1, 1234);
    m_Card->ResetAllAsixCoord();
    CWorkCmdDeviceParReset().Execute();
    EXPECT_TRUE(GetDeviceState()->IsInited());
    EXPECT_EQ(m_Card->GetAsixCoord(m_X.get()), 0.0);
}

}  // namespace
