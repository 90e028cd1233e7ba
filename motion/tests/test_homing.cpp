#include "core/appexit.h"
#include "core/exceptionmsg.h"
#include "motion/tests/motionfixture.h"

#include <optional>

namespace {

class CHomingTest : public CMotionTest {
protected:
    void SetUp() override
    {
        CMotionTest::SetUp();
        // X (axis 1) has its positive limit 50 mm away; Z (axis 2) its home switch 30 mm below.
        CAcmSimAxisMachine x{10000, -200000, 0, 0};
        AcmSim_SetMachine(1, &x);
        CAcmSimAxisMachine z{200000, -200000, -6000, 0};
        AcmSim_SetMachine(2, &z);
        StartCard();
        m_Card->SetMotorSpeed(m_X.get(), 0);
        m_Card->SetMotorSpeed(m_Z.get(), 0);
    }
    std::string HomingError(CMotor* pMotor)
    {
        try {
            m_Card->MotorFindOrigin(pMotor);
        } catch (const CExceptionMsg& e) {
            return e.GetMsg();
        }
        return "";
    }
};

TEST_F(CHomingTest, LimitHomingCountsWhenTheLimitStopsTheAxis)
{
    m_X->m_bReverseMoveDis = 300;
    EXPECT_EQ(HomingError(m_X.get()), "");
    EXPECT_EQ(m_X->GetHomingState(), EHomingState::Running);
    EXPECT_TRUE(m_Log.HasLine("Fuc---->FindOriginByLimit [Asix Idx]: 1"));
    GetClock().SleepMs(30000);
    EXPECT_EQ(m_X->GetHomingState(), EHomingState::Homed);
    EXPECT_NEAR(AcmSim_GetMachinePosition(1), 10000, 1e-9);
}

TEST_F(CHomingTest, LimitHomingThatEndsShortOfTheSwitchFails)
{
    m_X->m_bReverseMoveDis = 20;  // 4000 pulses, the switch is at 10000
    EXPECT_EQ(HomingError(m_X.get()), "");
    GetClock().SleepMs(30000);
    EXPECT_EQ(m_X->GetHomingState(), EHomingState::Failed);
    EXPECT_TRUE(m_Log.HasLine("[Error]X电机找原点失败!"));
}

TEST_F(CHomingTest, LimitHomingThatRunsOverTimeIsStopped)
{
    m_X->m_bReverseMoveDis = 300;  // about 6.4 s at the homing speed
    EXPECT_EQ(HomingError(m_X.get()), "");
    // The state cannot be read: the axis counts as moving until travel time + 10 s have passed.
    AcmSim_SetError("Acm_AxGetState", 0x3);
    GetClock().SleepMs(15000);
    EXPECT_EQ(m_X->GetHomingState(), EHomingState::Running);
    EXPECT_TRUE(TraceOf("Acm_AxStopDec").empty());
    GetClock().SleepMs(3000);
    EXPECT_EQ(m_X->GetHomingState(), EHomingState::Failed);
    EXPECT_EQ(TraceOf("Acm_AxStopDec").size(), 1u);
}

TEST_F(CHomingTest, LimitHomingWithoutTravelOrRefusedFailsAtOnce)
{
    m_X->m_bReverseMoveDis = 0;
    EXPECT_EQ(HomingError(m_X.get()), "X电机找原点失败!");
    EXPECT_EQ(m_X->GetHomingState(), EHomingState::Failed);
    m_X->m_bReverseMoveDis = 10;
    AcmSim_SetError("Acm_AxMoveAbs", 0x12);
    EXPECT_EQ(HomingError(m_X.get()), "X电机找原点失败!");
}

TEST_F(CHomingTest, LimitHomingDirectionIsTheSwitchesNotTheReversal)
{
    m_X->m_bReverseMoveDis = 10;
    m_X->m_bReverseDir = true;
    m_X->m_FindOriginDir = false;
    AcmSim_ClearTrace();
    EXPECT_EQ(HomingError(m_X.get()), "");
    EXPECT_EQ(TraceOf("Acm_AxMoveAbs"), (std::vector<std::string>{"Acm_AxMoveAbs ax1 -2000"}));
}

TEST_F(CHomingTest, CardHomingEndsOnTheHomeSwitch)
{
    m_Z->m_FindOriginDir = false;
    AcmSim_ClearTrace();
    EXPECT_EQ(HomingError(m_Z.get()), "");
    EXPECT_EQ(TraceOf("Acm_AxHome"), (std::vector<std::string>{"Acm_AxHome ax2 6 0"}));
    EXPECT_EQ(m_Z->GetHomingState(), EHomingState::Homed);
    EXPECT_EQ(m_Card->GetAsixCoord(m_Z.get()), 0.0);
    EXPECT_TRUE(m_Log.HasLine("Fuc---->FindOrigin Success[Asix Idx]: 2"));
}

TEST_F(CHomingTest, CardHomingOnALimitOrRefusedOrTooLongFails)
{
    m_Z->m_FindOriginDir = true;  // away from the home switch: ends on the positive limit
    EXPECT_EQ(HomingError(m_Z.get()), "Z电机找原点失败!");
    m_Card->ResetAllAsixErr();
    AcmSim_SetError("Acm_AxHome", 0x44);
    EXPECT_EQ(HomingError(m_Z.get()), "Z电机找原点失败!");
    AcmSim_SetError("Acm_AxHome", 0);

    CAcmSimAxisMachine far{2e9, -2e9, -1.9e9, 0};
    AcmSim_SetMachine(2, &far);
    m_Z->m_FindOriginDir = false;
    int64_t start = GetClock().NowMs();
    EXPECT_EQ(HomingError(m_Z.get()), "Z电机找原点失败!");
    EXPECT_LE(GetClock().NowMs() - start, 121000);
    EXPECT_FALSE(TraceOf("Acm_AxStopDec ax2").empty());
    EXPECT_TRUE(m_Log.HasLine("[Error]Z homing timed out"));
}

// The card homing is the one axis wait: the caller's stop request or the program's exit ends it at once, the
// axis is stopped, the log says which, and the homing counts as failed without an error text of its own.
TEST_F(CHomingTest, CardHomingEndsAtAStopRequestOrTheExit)
{
    CAcmSimAxisMachine far{2e9, -2e9, -1.9e9, 0};
    AcmSim_SetMachine(2, &far);
    m_Z->m_FindOriginDir = false;
    const struct {
        const char* name;
        bool bExit;  // else a stop request (the exit ends the card's poll: the last case)
        const char* line;
    } cases[] = {
        {"stop request", false, "Z homing ended by a stop request"},
        {"exit", true, "Z homing ended by the program's exit"},
    };
    for (const auto& c : cases) {
        AcmSim_ClearTrace();
        int looks = 0;
        const int64_t start = GetClock().NowMs();
        bool bHomed = true;
        // At the exit only the exit's own thread logs.
        std::optional<CAppExitScope> exitWork;
        if (c.bExit)
            exitWork.emplace();
        EXPECT_NO_THROW(bHomed = m_Card->MotorFindOrigin(m_Z.get(), [&] {
            if (++looks < 3)
                return false;
            g_bAppExit = c.bExit;
            return !c.bExit;
        })) << c.name;
        g_bAppExit = false;
        exitWork.reset();
        EXPECT_FALSE(bHomed) << c.name;
        EXPECT_LT(GetClock().NowMs() - start, 1000) << c.name;
        EXPECT_EQ(TraceOf("Acm_AxStopDec"), (std::vector<std::string>{"Acm_AxStopDec ax2"})) << c.name;
        EXPECT_TRUE(m_Log.HasLine(c.line)) << c.name;
        EXPECT_EQ(m_Z->GetHomingState(), EHomingState::Failed) << c.name;
    }
}

TEST_F(CHomingTest, ByLimitSwitchOffHomesXYOnTheCardToo)
{
    m_Card->m_XYFindOriginByLimit = false;
    CAcmSimAxisMachine y{200000, -200000, 1000, 0};
    AcmSim_SetMachine(0, &y);
    AcmSim_ClearTrace();
    EXPECT_EQ(HomingError(m_Y.get()), "");
    EXPECT_EQ(TraceOf("Acm_AxHome"), (std::vector<std::string>{"Acm_AxHome ax0 6 1"}));
}

}  // namespace
