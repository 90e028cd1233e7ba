// The one axis wait on the simulated card and the shared virtual clock: each of its ends, when it comes and
// which axis it names.
#include "core/logmgr.h"
#include "motion/axiswait.h"
#include "motion/tests/motionfixture.h"

#include <functional>

namespace {

class AxisWaitTest : public CMotionTest {
protected:
    void SetUp() override
    {
        CMotionTest::SetUp();
        // X (axis 1) has its positive limit switch 50 mm away.
        CAcmSimAxisMachine x{10000, -200000, 0, 0};
        AcmSim_SetMachine(1, &x);
        StartCard();
        m_Card->SetMotorSpeed(m_X.get(), 1);
        m_Card->SetMotorSpeed(m_Y.get(), 1);
    }
};

TEST_F(AxisWaitTest, EachEndAndWhenItComes)
{
    const int64_t travelMs = int64_t(m_Card->GetTravelTime(m_X.get(), 40) * 1000);
    const int64_t longTravelMs = int64_t(m_Card->GetTravelTime(m_X.get(), 60) * 1000);
    // The poll's period and one look: how late the wait may see an axis come to rest.
    const int64_t lateMs = 20 + 100;
    const struct {
        const char* name;
        double target;          // mm, X's absolute move from 0
        bool bStandstillOnly;
        int stopFromLook;       // the stop request is true from this look on; 0: never
        bool bStateUnreadable;  // the card cannot read the axis state: X counts as running
        bool bExit;             // the program exits before the wait (the card's poll then ends: the last case)
        EAxisWaitEnd end;
        bool bXFailed;
        int64_t minMs, maxMs;  // of the wait
    } cases[] = {
        {"arrives", 40, false, 0, false, false, EAxisWaitEnd::Arrived, false, travelMs, travelMs + lateMs},
        {"a limit switch on the way", 60, false, 0, false, false, EAxisWaitEnd::Short, true, 300,
         longTravelMs + lateMs},
        {"standstill is enough", 60, true, 0, false, false, EAxisWaitEnd::Arrived, false, 300,
         longTravelMs + lateMs},
        {"stop request", 40, false, 2, false, false, EAxisWaitEnd::StopRequest, false, 400, 400},
        {"time limit", 40, false, 0, true, false, EAxisWaitEnd::TimeLimit, true, travelMs + 10000,
         travelMs + 10000 + 100},
        {"exit", 40, false, 0, false, true, EAxisWaitEnd::Exit, false, 300, 300},
    };
    for (const auto& c : cases) {
        AcmSim_SetMachinePosition(1, 0);
        m_Card->ResetAllAsixErr();
        m_Card->ResetAllAsixCoord();
        ASSERT_TRUE(m_X->MoveTo(c.target)) << c.name;
        AcmSim_SetError("Acm_AxGetState", c.bStateUnreadable ? 0x3 : 0);
        CAxisWait wait({m_X.get(), nullptr});
        if (c.bStandstillOnly)
            wait.SetStandstillOnly();
        int looks = 0;
        wait.SetStopRequest([&] { return c.stopFromLook > 0 && ++looks >= c.stopFromLook; });
        g_bAppExit = c.bExit;
        const int64_t start = GetClock().NowMs();
        EXPECT_EQ(wait.Wait(), c.end) << c.name;
        const int64_t took = GetClock().NowMs() - start;
        g_bAppExit = false;
        AcmSim_SetError("Acm_AxGetState", 0);
        EXPECT_GE(took, c.minMs) << c.name;
        EXPECT_LE(took, c.maxMs) << c.name;
        EXPECT_EQ(wait.GetFailedMotor(), c.bXFailed ? m_X.get() : nullptr) << c.name;
        EXPECT_EQ(wait.GetFailText(), c.bXFailed ? "X电机移动失败!" : "") << c.name;
        m_Card->StopAxis(m_X.get());
        GetClock().SleepMs(100);
    }
}

// The wait takes X's target when it starts: another thread that changes or forgets it during the wait (here at
// the wait's second look) leaves the wait short of its own target, wherever the axis comes to rest.
TEST_F(AxisWaitTest, ATargetChangedOrForgottenDuringTheWaitEndsItShort)
{
    const struct {
        const char* name;
        std::function<void(MotionCard_PCI1245&, CMotor&)> change;
    } cases[] = {
        {"stopped and forgotten (a failed run's stop)",
         [](MotionCard_PCI1245& card, CMotor& x) {
             card.StopAxis(&x);
             card.ForgetMoveTarget(&x);
         }},
        {"stopped and sent elsewhere",
         [](MotionCard_PCI1245& card, CMotor& x) {
             card.StopAxis(&x);
             x.MoveTo(5);
         }},
        {"positions zeroed", [](MotionCard_PCI1245& card, CMotor&) { card.ResetAllAsixCoord(); }},
        {"platform axes chosen again", [](MotionCard_PCI1245& card, CMotor&) { card.SetCurGpIdx(0); }},
    };
    for (const auto& c : cases) {
        AcmSim_SetMachinePosition(1, 0);
        m_Card->ResetAllAsixErr();
        m_Card->ResetAllAsixCoord();
        ASSERT_TRUE(m_X->MoveTo(40)) << c.name;
        CAxisWait wait({m_X.get()});
        int looks = 0;
        wait.SetStopRequest([&] {
            if (++looks == 2)
                c.change(*m_Card, *m_X);
            return false;
        });
        EXPECT_EQ(wait.Wait(), EAxisWaitEnd::Short) << c.name;
        EXPECT_EQ(wait.GetFailText(), "X电机移动失败!") << c.name;
        m_Card->StopAxis(m_X.get());
        GetClock().SleepMs(100);
    }
}

// A homing has no target: its axis arrives where the homing left it once the homing has ended.
TEST_F(AxisWaitTest, AHomingArrivesWhereItEnds)
{
    m_X->m_bReverseMoveDis = 300;
    ASSERT_TRUE(m_Card->MotorFindOrigin(m_X.get()));
    EXPECT_FALSE(m_Card->GetMoveTarget(m_X.get()));
    EXPECT_EQ(CAxisWait({m_X.get()}).Wait(), EAxisWaitEnd::Arrived);
    EXPECT_EQ(m_X->GetHomingState(), EHomingState::Homed);
}

// Overwritten positions leave no target to compare with.
TEST_F(AxisWaitTest, ZeroedPositionsForgetTheTargets)
{
    ASSERT_TRUE(m_X->MoveTo(10));
    EXPECT_EQ(m_Card->GetMoveTarget(m_X.get()).value_or(0), 10);
    EXPECT_EQ(CAxisWait({m_X.get()}).Wait(), EAxisWaitEnd::Arrived);
    m_Card->ResetAllAsixCoord();
    EXPECT_FALSE(m_Card->GetMoveTarget(m_X.get()));
    ASSERT_TRUE(m_X->MoveTo(10));
    EXPECT_EQ(CAxisWait({m_X.get()}).Wait(), EAxisWaitEnd::Arrived);
    m_Card->SetCoord(0, 0);
    EXPECT_FALSE(m_Card->GetMoveTarget(m_X.get()));
}

}  // namespace
