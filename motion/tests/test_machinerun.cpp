#include "motion/tests/machinerun.h"
#include "motion/tests/motionfixture.h"

namespace {

class CMachineRunTest : public CMotionTest {
protected:
    void SetUp() override
    {
        CMotionTest::SetUp();
        // X, X2 and Y home on their negative limits 200 mm out; Z on its home switch 300 mm below.
        for (uint32_t axis : {0u, 1u, 3u}) {
            CAcmSimAxisMachine m{400000, -40000, 0, 0};
            AcmSim_SetMachine(axis, &m);
        }
        CAcmSimAxisMachine z{100000, -100000, -60000, 0};
        AcmSim_SetMachine(2, &z);
        for (CMotor* pMotor : {m_X.get(), m_X2.get(), m_Y.get()}) {
            pMotor->m_bReverseMoveDis = 400;
            pMotor->m_OriginOffsetDis = 20;
            pMotor->m_FindOriginDir = false;
        }
        m_Z->m_FindOriginDir = false;
        StartCard();
        m_Platform->m_bUsed = true;
        m_Platform->m_MaxDisR = m_Platform->m_MaxDisL = m_Platform->m_MaxDisU = m_Platform->m_MaxDisD = 500;
    }
};

TEST_F(CMachineRunTest, HomesZeroesAndMovesThePlatformOnTheVirtualClock)
{
    CMachineRunResult r = RunMachineSequence(20, 50);
    ASSERT_TRUE(r.m_bOk) << r.m_Error;
    for (CMotor* pMotor : {m_X.get(), m_X2.get(), m_Y.get(), m_Z.get()})
        EXPECT_EQ(pMotor->GetHomingState(), EHomingState::Homed) << pMotor->GetName();
    // X ended 20 mm off its limit, zeroed there, then went out and back 10 times.
    EXPECT_NEAR(AcmSim_GetMachinePosition(1), -40000 + 4000, 1e-6);
    EXPECT_NEAR(AcmSim_GetMachinePosition(3), -40000 + 4000, 1e-6);
    EXPECT_NEAR(AcmSim_GetMachinePosition(0), -40000 + 4000, 1e-6);
    EXPECT_NEAR(AcmSim_GetMachinePosition(2), -60000, 1e-6);
    EXPECT_NEAR(m_Platform->GetCurPos().value().x, 0, 1e-9);
    // Homing about 8 s (Z: 300 mm at 50 mm/s, then 1 s), 20 moves of 1.4 s each with their waits.
    EXPECT_GT(r.m_MachineMs, 8000 + 20 * 1360);
    EXPECT_LT(r.m_MachineMs, 8000 + 20 * 1800);
}

TEST_F(CMachineRunTest, AMotorThatMissesItsSwitchEndsTheRun)
{
    m_Y->m_bReverseMoveDis = 100;  // stops 100 mm short of the switch
    CMachineRunResult r = RunMachineSequence(1, 50);
    EXPECT_FALSE(r.m_bOk);
    EXPECT_EQ(r.m_Error, "Y电机找原点失败!");
    EXPECT_EQ(m_Y->GetHomingState(), EHomingState::Failed);
    EXPECT_TRUE(m_Log.HasLine("[Error]Y电机找原点失败!"));
}

}  // namespace
