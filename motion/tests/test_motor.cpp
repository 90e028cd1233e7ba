/*
 * Tests CMotor's pulse output, homing and limit handling, and the platform's pulse jogs. Each test
 * installs a recording PCI card as the global PCI manager. The recorder logs every pulse delay and
 * direction write, and a script answers limit reads based on how many pulses have gone out. Card
 * moves go through the simulated motion library instead. The length of the delay list is the
 * number of pulses sent, so each expected count or delay sequence below is the pulse train the
 * motor produced; at 0.005 mm per pulse, 1 mm is 200 pulses.
 */
#include "core/exceptionmsg.h"
#include "core/tests/exceptiontext.h"
#include "motion/pcich365mgr.h"
#include "motion/tests/motionfixture.h"

#include <functional>

namespace {

// A PCI card that records the pulse path: pulse delays, direction writes, and limit reads answered by a
// script of the pulses sent so far.
class CRecordingPciCard : public CPciCh365Mgr {
public:
    // Direction outputs are recorded as pairs of port number and level.
    void WritePortBit(CPciPort port, bool bOn) override { m_Writes.push_back({port.m_Port, bOn}); }
    std::optional<bool> TryReadPortBit(CPciPort port) override
    {
        ++m_Reads;
        // The script receives the number of pulses sent so far, so a switch can close after n
        // pulses. Returning nullopt makes the read fail. Without a script, every limit reads open.
        return m_LimitAt ? m_LimitAt(port, int(m_Delays.size())) : std::optional<bool>(false);
    }
    void PulsePortBit(CPciPort port, int us) override
    {
        (void)port;
        m_Delays.push_back(us);
    }
    // Waits return at once, so trains of hundreds of pulses run instantly.
    void WaitMicroseconds(uint32_t) override {}

    std::vector<std::pair<int, bool>> m_Writes;
    std::vector<int> m_Delays;
    int m_Reads = 0;
    std::function<std::optional<bool>(CPciPort, int)> m_LimitAt;  // (port, pulses sent) -> input on, or unread
};

class CMotorTest : public CMotionTest {
protected:
    void SetUp() override
    {
        CMotionTest::SetUp();
        // The previous global manager is kept so TearDown can restore it. The recorder becomes the
        // global manager before the ports and X are initialised.
        m_pSaved = g_pPciCh365Mgr;
        g_pPciCh365Mgr = &m_Pci;
        // X: direction output 2, pulse 1, positive limit input 0 (entry 16), negative limit input 1.
        m_Ports->m_PciPortVec[2] = {"X 轴方向", false};
        m_Ports->m_PciPortVec[1] = {"X 轴脉冲", false};
        m_Ports->m_PciPortVec[16] = {"X 正限位", false};
        m_Ports->m_PciPortVec[17] = {"X 负限位", false};
        m_Ports->Init();
        m_X->Init();
        // Limit trips clear this flag, so each test starts with it set.
        g_DeviceState.SetInited(true);
    }
    void TearDown() override
    {
        // The global manager is restored before the base teardown runs.
        g_pPciCh365Mgr = m_pSaved;
        CMotionTest::TearDown();
    }

    CRecordingPciCard m_Pci;
    CPciCh365Mgr* m_pSaved = nullptr;
};

TEST_F(CMotorTest, MotorsAreFoundByTheirExactName)
{
    // Names must match exactly: lower-case "x" finds nothing, and neither does the empty name.
    EXPECT_EQ(GetMotorByName("X2"), m_X2.get());
    EXPECT_EQ(GetMotorByName("Z"), m_Z.get());
    EXPECT_EQ(GetMotorByName("x"), nullptr);
    EXPECT_EQ(GetMotorByName(""), nullptr);
}

TEST_F(CMotorTest, CardMovesNeedTheCardInUse)
{
    // Before StartCard, MoveTo fails and leaves the coordinate at 10. After the start,
    // MoveRelative(2.5) from 10 targets 12.5 mm, which is 2500 pulses on axis 1. A failed move
    // then logs its code in hex and keeps 12.5.
    m_X->SetCurCoord(10);
    EXPECT_FALSE(m_X->MoveTo(3));
    EXPECT_EQ(m_X->GetCurCoord(), 10);
    StartCard();
    m_X->SetCurCoord(10);
    AcmSim_ClearTrace();
    EXPECT_TRUE(m_X->MoveRelative(2.5));
    EXPECT_EQ(TraceOf("Acm_AxMoveAbs"), (std::vector<std::string>{"Acm_AxMoveAbs ax1 2500"}));
    EXPECT_EQ(m_X->GetCurCoord(), 12.5);
    EXPECT_TRUE(m_Log.HasLine("Move Coord: 12.500000"));
    EXPECT_TRUE(m_Log.HasLine("Move Position: 2500"));
    AcmSim_SetError("Acm_AxMoveAbs", 0xA1);
    EXPECT_FALSE(m_X->MoveTo(1));
    EXPECT_EQ(m_X->GetCurCoord(), 12.5);
    EXPECT_TRUE(m_Log.HasLine("[Error]Move Failed With Error Code: a1"));
}

TEST_F(CMotorTest, PulseCountsBelowTwoSendAtMostOne)
{
    const struct {
        double m_N;
        size_t m_Pulses;
    } cases[] = {{0.7, 0}, {1.0, 1}, {1.5, 1}, {2.0, 2}, {3.9, 3}};
    // Fractional counts are cut down: 0.7 sends none, 1.5 sends one and 3.9 sends three.
    for (const auto& c : cases) {
        m_Pci.m_Delays.clear();
        m_X->MovePulse(c.m_N, false);
        EXPECT_EQ(m_Pci.m_Delays.size(), c.m_Pulses) << c.m_N;
    }
}

TEST_F(CMotorTest, RampDelaysFallAndRiseByTheStep)
{
    const struct {
        double m_N;
        int m_Start, m_Per, m_Base;
        std::vector<int> m_Head, m_Tail;
    } cases[] = {
        {10, 300, 1, 30, {329, 328, 327, 326, 325, 326, 327, 328, 329, 330}, {}},
        {1000, 300, 100, 30, {230, 130, 30, 30}, {30, 130, 230, 330, 430}},
    };
    // The ramp starts one step below start plus base: 300 + 30 − 1 = 329. Over 10 pulses with a
    // step of 1, the delay falls to 325 and climbs back to 330. With a step of 100, it reaches the
    // base 30 after three pulses, stays there, and rises over the last pulses to 430.
    for (const auto& c : cases) {
        m_X->m_bAccelerateCtrl = true;
        m_X->m_StartDelay = c.m_Start;
        m_X->m_PerChangeDelay = c.m_Per;
        m_X->m_MoveDelay = c.m_Base;
        m_Pci.m_Delays.clear();
        m_X->MovePulse(c.m_N, false);
        ASSERT_EQ(m_Pci.m_Delays.size(), size_t(c.m_N));
        EXPECT_EQ(std::vector<int>(m_Pci.m_Delays.begin(), m_Pci.m_Delays.begin() + c.m_Head.size()), c.m_Head);
        EXPECT_EQ(std::vector<int>(m_Pci.m_Delays.end() - c.m_Tail.size(), m_Pci.m_Delays.end()), c.m_Tail);
    }
    EXPECT_TRUE(m_Log.HasLine("MoveByPluseAccelerate"));
}

TEST_F(CMotorTest, ConstantSpeedUsesTheWorkOrIdleDelay)
{
    // The bool chooses the delay: true uses m_WorkDelay, 40 for three pulses; false uses
    // m_MoveDelay, 25 for two.
    m_X->m_WorkDelay = 40;
    m_X->m_MoveDelay = 25;
    m_X->MovePulse(3, true);
    m_X->MovePulse(2, false);
    EXPECT_EQ(m_Pci.m_Delays, (std::vector<int>{40, 40, 40, 25, 25}));
}

TEST_F(CMotorTest, LimitStopsThePulsesAndMarksTheMachineNotInitialised)
{
    // SetDir(true) writes X's direction output, port 2, high. The script closes the positive
    // limit, port 0, once 3 pulses are out. So the fourth pulse is never sent, the move throws,
    // and the device is marked not initialised.
    m_X->SetDir(true);
    EXPECT_EQ(m_Pci.m_Writes, (std::vector<std::pair<int, bool>>{{2, true}}));
    m_Pci.m_LimitAt = [](CPciPort port, int sent) { return port.m_Port == 0 && sent >= 3; };
    EXPECT_EQ(ThrownText([&] { m_X->MovePulse(10, false); }), "异常，电机限位触发!");
    EXPECT_EQ(m_Pci.m_Delays.size(), 3u);
    EXPECT_FALSE(g_DeviceState.IsInited());

    g_DeviceState.SetInited(true);
    m_Pci.m_Delays.clear();
    // A limit already closed before the first pulse means nothing is sent at all.
    m_Pci.m_LimitAt = [](CPciPort, int) { return true; };
    EXPECT_EQ(ThrownText([&] { m_X->MovePulse(1, false); }), "异常，电机限位触发!");
    EXPECT_TRUE(m_Pci.m_Delays.empty());
    EXPECT_FALSE(g_DeviceState.IsInited());
}

// A switch that cannot be read stops the axis as a closed one does: no pulse goes out blind.
TEST_F(CMotorTest, AnUnreadableLimitSwitchCountsAsReached)
{
    m_X->SetDir(true);
    // Every limit read fails here.
    m_Pci.m_LimitAt = [](CPciPort, int) { return std::nullopt; };
    EXPECT_EQ(ThrownText([&] { m_X->MovePulse(10, false); }), "异常，电机限位触发!");
    EXPECT_TRUE(m_Pci.m_Delays.empty());
    EXPECT_FALSE(g_DeviceState.IsInited());
    EXPECT_EQ(ThrownText([&] { m_X->FindOrigin(false); }), "X电机找原点失败!") << "no home at an unread switch";
    EXPECT_TRUE(m_Pci.m_Delays.empty());
    EXPECT_TRUE(m_Log.HasLine("[Error]X电机限位无法读取"));

    // The back-off off the switch stops at an unreadable switch and the homing fails.
    m_X->m_FindOriginDelay = 2;
    int reads = 0;
    m_Pci.m_LimitAt = [&reads](CPciPort, int sent) -> std::optional<bool> {
        ++reads;
        if (sent < 3)
            return false;
        if (reads == 4 || reads == 5)
            return true;
        return std::nullopt;
    };
    EXPECT_EQ(ThrownText([&] { m_X->FindOrigin(true); }), "X电机找原点失败!");
    EXPECT_EQ(m_Pci.m_Delays.size(), 3u);
    EXPECT_EQ(reads, 6);
}

TEST_F(CMotorTest, WithoutLimitCheckNoInputIsReadButPulseHomingStillChecks)
{
    // With limit checks off, five pulses go out with no read. FindOrigin still reads and finds the
    // switch at 7 pulses, and the flag is still false afterwards.
    m_X->m_bNeedCheckLimit = false;
    m_X->SetDir(true);
    m_X->MovePulse(5, false);
    EXPECT_EQ(m_Pci.m_Reads, 0);
    m_Pci.m_LimitAt = [](CPciPort port, int sent) { return port.m_Port == 0 && sent >= 7; };
    EXPECT_TRUE(m_X->FindOrigin(false));
    EXPECT_GT(m_Pci.m_Reads, 0);
    EXPECT_FALSE(m_X->m_bNeedCheckLimit);
}

TEST_F(CMotorTest, PulseHomingBacksOffTheSwitchAndCalibrates)
{
    m_X->m_FindOriginDelay = 10;
    m_X->m_OriginPulseDelay = 50;
    m_X->m_ReverseMoveDelay = 500;
    // The switch closes after 120 pulses and opens again after 5 pulses of back-off.
    m_Pci.m_LimitAt = [](CPciPort port, int sent) { return port.m_Port == 0 && sent >= 120 && sent < 125; };
    EXPECT_TRUE(m_X->FindOrigin(true));
    ASSERT_EQ(m_Pci.m_Delays.size(), 125u);
    EXPECT_EQ(m_Pci.m_Delays[119], 50);
    EXPECT_EQ(m_Pci.m_Delays[120], 500);
    EXPECT_NEAR(m_X->GetOriginOffsetDis(), 0.005 * 115, 1e-12);
    EXPECT_TRUE(m_Log.HasLine("[反向移动脉冲] = 5.000000"));
    EXPECT_TRUE(m_Log.HasLine("[找原点脉冲] = 115.000000"));
}

TEST_F(CMotorTest, PulseHomingWithoutASwitchFailsAfterTheMaximum)
{
    // With no switch, homing gives up after m_MaxPulseCnt = 50 pulses and throws.
    m_X->m_MaxPulseCnt = 50;
    EXPECT_EQ(ThrownText([&] { m_X->FindOrigin(false); }), "X电机找原点失败!");
    EXPECT_EQ(m_Pci.m_Delays.size(), 50u);
}

TEST_F(CMotorTest, BackOffEndsAfterTheMaximumPulses)
{
    m_X->m_FindOriginDelay = 2;
    m_X->m_MaxPulseCnt = 30;
    // The back-off stops at the 30-pulse maximum, logs the failure, and FindOrigin still returns
    // true: 10 + 30 = 40 pulses in all.
    m_Pci.m_LimitAt = [](CPciPort port, int sent) { return port.m_Port == 0 && sent >= 10; };  // never opens
    EXPECT_TRUE(m_X->FindOrigin(false));
    EXPECT_EQ(m_Pci.m_Delays.size(), 10u + 30u);
    EXPECT_TRUE(m_Log.HasLine("[Error]X电机移出限位失败"));
}

TEST_F(CMotorTest, BadPulseSettingsAreRefused)
{
    const std::function<void(CMotor&)> bad[] = {
        [](CMotor& m) { m.m_PerChangeDelay = 0; },   [](CMotor& m) { m.m_OnePulseDis = 0; },
        [](CMotor& m) { m.m_MoveDelay = -1; },       [](CMotor& m) { m.m_StartDelay = -5; },
    };
    // Each setting is broken alone on a fresh motor named X. MovePulse then sends nothing, and
    // FindOrigin and MoveToOffsetByPulse return false rather than throwing.
    for (const auto& setBad : bad) {
        CMotor motor("X");
        setBad(motor);
        motor.m_bAccelerateCtrl = true;
        m_Pci.m_Delays.clear();
        motor.MovePulse(10, false);
        EXPECT_TRUE(m_Pci.m_Delays.empty());
        EXPECT_FALSE(motor.FindOrigin(false));
        EXPECT_FALSE(motor.MoveToOffsetByPulse(1));
    }
    EXPECT_TRUE(m_Log.HasLine("[Error]电机X: m_OnePulseDis <= 0, m_PerChangeDelay < 1 or a negative delay"));
}

TEST_F(CMotorTest, OffsetMoveByPulseKeepsItsBound)
{
    m_X->m_OriginOffsetDis = 1;
    m_X->m_MaxOriginOffsetDis = 1.5;
    // Asking for 1 more on top of the stored offset of 1 passes the 1.5 limit and is refused.
    // Asking for 0.25 moves 1.25 mm = 250 pulses in the negative direction (output 2 low), after
    // which the coordinate reads 0.
    EXPECT_FALSE(m_X->MoveToOffsetByPulse(1));
    EXPECT_TRUE(m_Log.HasLine("[Error]偏移距离超过限制"));
    m_X->SetCurCoord(4);
    EXPECT_TRUE(m_X->MoveToOffsetByPulse(0.25));
    EXPECT_EQ(m_Pci.m_Delays.size(), 250u);
    EXPECT_EQ(m_Pci.m_Writes.front(), (std::pair<int, bool>{2, false}));
    EXPECT_EQ(m_X->GetCurCoord(), 0);
}

TEST_F(CMotorTest, ParameterPageAtFactoryLevel)
{
    // At the starting level the group holds 8 entries, including the maximum homing pulse setting;
    // at level 2 it is empty.
    std::unique_ptr<CPropertyGridProperty> pGroup(m_Z->CreatePropertyGroup());
    EXPECT_EQ(pGroup->GetName(), "电机Z");
    EXPECT_EQ(pGroup->GetSubItemsCount(), 8u);
    ASSERT_NE(pGroup->FindByName("原点最大脉冲"), nullptr);
    g_pAuthorityMgr->SetCurLevel(2);
    std::unique_ptr<CPropertyGridProperty> pLow(m_Z->CreatePropertyGroup());
    EXPECT_EQ(pLow->GetSubItemsCount(), 0u);
}

}  // namespace

namespace {

class CPlatformPulseTest : public CMotorTest {};

TEST_F(CPlatformPulseTest, PulseJogSetsTheDirectionAndPulsesOneMotor)
{
    // Distance 0 sends nothing. Direction 2 with distance 4 writes X's direction output low and
    // sends 4 pulses. Direction 7 sends none.
    EXPECT_TRUE(m_Platform->MovePulseByDir(0, 1));
    EXPECT_TRUE(m_Pci.m_Delays.empty());
    EXPECT_TRUE(m_Platform->MovePulseByDir(4, 2));
    EXPECT_EQ(m_Pci.m_Writes, (std::vector<std::pair<int, bool>>{{2, false}}));
    EXPECT_EQ(m_Pci.m_Delays.size(), 4u);
    m_Pci.m_Delays.clear();
    EXPECT_TRUE(m_Platform->MovePulseByDir(4, 7));
    EXPECT_TRUE(m_Pci.m_Delays.empty());
}

TEST_F(CPlatformPulseTest, BresenhamSendsTheMinorPulsesAlongTheMajor)
{
    // Every X and Y pulse passes through the one recorder: 10 + 4 = 14 pulses, and the 3 by 3
    // diagonal gives 6.
    EXPECT_TRUE(m_Platform->MoveBresenham(false, m_X.get(), 10, m_Y.get(), 4));
    EXPECT_EQ(m_Pci.m_Delays.size(), 14u);
    m_Pci.m_Delays.clear();
    EXPECT_TRUE(m_Platform->MoveBresenham(false, m_X.get(), 3, m_Y.get(), 3));
    EXPECT_EQ(m_Pci.m_Delays.size(), 6u);
    EXPECT_TRUE(m_Log.HasLine("[Bresenham 算法脉冲补偿]"));
}

}  // namespace
