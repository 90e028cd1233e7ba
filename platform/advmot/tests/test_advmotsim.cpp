/*
 * Tests the header-only trapezoid profile against hand-worked numbers, then drives the simulated
 * motion card through its C-style API. The fixture replaces the simulator's clock with a lambda
 * that reads the member m_NowMs, so each test moves time forward just by assigning milliseconds,
 * and every query then reports the axis at that instant. Each test starts from AcmSim_Reset, one
 * device, axis 0 and a 0 to 1000 pulses/s profile with 1000 pulses/s² ramps. The tests cover timed
 * moves, limit switches, error stop and reset, homing, decelerated stop, the bounded call trace,
 * injected errors, digital inputs and loading a configuration file.
 */
#include "platform/advmot/advmot.h"
#include "platform/advmot/trapezoid.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// One row of the closed-form table: the Make arguments and the expected total time, peak velocity
// and distance after 0.5 s.
struct CProfileCase {
    const char* m_Name;
    double m_Dist, m_VelLow, m_VelHigh, m_Acc, m_Dec;
    double m_Time;   // seconds
    double m_Peak;   // highest velocity
    // A negative value skips the 0.5 s check, as in the 0.4 s move that has already ended by then.
    double m_AtHalfSecond;
};

TEST(Trapezoid, TravelTimePeakAndPositionFollowTheClosedForm)
{
    const CProfileCase cases[] = {
        // 0 -> 100 in 1 s (50), run 1 s (100), 100 -> 0 in 1 s (50).
        {"trapezoid", 200, 0, 100, 100, 100, 3.0, 100, 12.5},
        // The ramps meet at 100 after 50 each, far below VelHigh.
        {"triangle", 100, 0, 1000, 100, 100, 2.0, 100, 12.5},
        // From VelLow 20: peak² = 20² + 10 · 50 = 900, ramps of 0.2 s each.
        {"short from VelLow", 10, 20, 50, 50, 50, 0.4, 30, -1},
        // no ramps: constant velocity.
        {"constant", 30, 10, 10, 0, 0, 3.0, 10, 5},
    };
    for (const CProfileCase& c : cases) {
        CTrapezoid p;
        ASSERT_TRUE(CTrapezoid::Make(c.m_Dist, c.m_VelLow, c.m_VelHigh, c.m_Acc, c.m_Dec, p)) << c.m_Name;
        EXPECT_NEAR(p.TotalTime(), c.m_Time, 1e-9) << c.m_Name;
        EXPECT_NEAR(p.m_VPeak, c.m_Peak, 1e-9) << c.m_Name;
        if (c.m_AtHalfSecond >= 0) {
            EXPECT_NEAR(p.DistanceAt(0.5), c.m_AtHalfSecond, 1e-9) << c.m_Name;
        }
        EXPECT_NEAR(p.DistanceAt(p.TotalTime()), c.m_Dist, 1e-9) << c.m_Name;
        // TimeAt bisects DistanceAt, so the round trip at a third of the travel is held only to
        // 1e-6.
        EXPECT_NEAR(p.DistanceAt(p.TimeAt(c.m_Dist / 3)), c.m_Dist / 3, 1e-6) << c.m_Name;
    }
}

TEST(Trapezoid, NoVelocityCannotMove)
{
    CTrapezoid p;
    // With no velocity at all, Make fails for a real distance but succeeds for a zero one.
    EXPECT_FALSE(CTrapezoid::Make(10, 0, 0, 100, 100, p));
    EXPECT_TRUE(CTrapezoid::Make(0, 0, 0, 100, 100, p));
}

class CAdvmotSim : public ::testing::Test {
protected:
    void SetUp() override
    {
        AcmSim_Reset();
        // The simulator calls the lambda with &m_NowMs, so its clock is whatever the test last
        // stored there.
        AcmSim_SetTimeSource([](void* p) { return *static_cast<double*>(p); }, &m_NowMs);
        uint32_t count = 0;
        CAcmDevList list[4];
        ASSERT_EQ(Acm_GetAvailableDevs(list, 4, &count), 0u);
        ASSERT_EQ(count, 1u);
        ASSERT_EQ(Acm_DevOpen(list[0].m_DeviceNum, &m_Dev), 0u);
        ASSERT_EQ(Acm_AxOpen(m_Dev, 0, &m_Ax), 0u);
        // 0 -> 1000 pulses/s in 1 s, back down in 1 s.
        Acm_SetF64Property(m_Ax, ACM_PAR_AX_VEL_LOW, 0);
        Acm_SetF64Property(m_Ax, ACM_PAR_AX_VEL_HIGH, 1000);
        Acm_SetF64Property(m_Ax, ACM_PAR_AX_ACC, 1000);
        Acm_SetF64Property(m_Ax, ACM_PAR_AX_DEC, 1000);
    }
    void TearDown() override { AcmSim_Reset(); }
    uint16_t State()
    {
        uint16_t s = 0;
        EXPECT_EQ(Acm_AxGetState(m_Ax, &s), 0u);
        return s;
    }
    double Cmd()
    {
        double p = 0;
        EXPECT_EQ(Acm_AxGetCmdPosition(m_Ax, &p), 0u);
        return p;
    }

    double m_NowMs = 0;
    AcmHandle m_Dev = nullptr;
    AcmHandle m_Ax = nullptr;
};

TEST_F(CAdvmotSim, MoveRunsTheTrapezoidInTime)
{
    ASSERT_EQ(Acm_AxMoveAbs(m_Ax, 3000), 0u);  // 1 s up (500), 2 s run (2000), 1 s down (500)
    // 4000 pulses/s² of travel worked out by hand: at 500 ms 0.5·1000·0.5² = 125; at 3500 ms 2500
    // + 1000·0.5 − 0.5·1000·0.5² = 2875; after 4000 ms the axis stays at 3000 and READY.
    struct { double ms, pos; uint16_t state; } steps[] = {
        {500, 125, ACM_STA_MOVING}, {1000, 500, ACM_STA_MOVING}, {2000, 1500, ACM_STA_MOVING},
        {3500, 2875, ACM_STA_MOVING}, {4000, 3000, ACM_STA_READY}, {9000, 3000, ACM_STA_READY},
    };
    for (auto& s : steps) {
        m_NowMs = s.ms;
        EXPECT_NEAR(Cmd(), s.pos, 1e-6) << s.ms;
        EXPECT_EQ(State(), s.state) << s.ms;
    }
}

TEST_F(CAdvmotSim, LimitSwitchStopsTheAxisInErrorStopUntilReset)
{
    CAcmSimAxisMachine m{1000, -1000, 0, 0};
    AcmSim_SetMachine(0, &m);
    // With this machine the move to 5000 ends at 1000 in ERROR_STOP rather than reaching its
    // target.
    ASSERT_EQ(Acm_AxMoveAbs(m_Ax, 5000), 0u);
    m_NowMs = 60000;
    EXPECT_EQ(State(), ACM_STA_ERROR_STOP);
    EXPECT_NEAR(Cmd(), 1000, 1e-9);
    // While in ERROR_STOP, both moves and homing are refused with ACM_ERR_ERROR_STOP until
    // Acm_AxResetError.
    EXPECT_EQ(Acm_AxMoveAbs(m_Ax, 6000), uint32_t(ACM_ERR_ERROR_STOP));
    EXPECT_EQ(Acm_AxHome(m_Ax, 6, 0), uint32_t(ACM_ERR_ERROR_STOP));
    EXPECT_EQ(Acm_AxResetError(m_Ax), 0u);
    EXPECT_EQ(State(), ACM_STA_READY);
    // Still standing at 1000, a move further the same way stops at once, while a move back toward
    // 0 runs.
    EXPECT_EQ(Acm_AxMoveAbs(m_Ax, 6000), 0u);  // on the switch again at once
    EXPECT_EQ(State(), ACM_STA_ERROR_STOP);
    EXPECT_EQ(Acm_AxMoveAbs(m_Ax, 0), 0u);  // off the switch
    EXPECT_EQ(State(), ACM_STA_MOVING);
}

TEST_F(CAdvmotSim, HomingEndsOnTheHomeSwitchWithThePositionZeroed)
{
    CAcmSimAxisMachine m{5000, -5000, 2000, 0};
    AcmSim_SetMachine(0, &m);
    // The 123 set here must be replaced by 0 when homing ends, while the machine itself stands at
    // 2000.
    Acm_AxSetCmdPosition(m_Ax, 123);
    ASSERT_EQ(Acm_AxHome(m_Ax, 6, 1), 0u);
    m_NowMs = 100;
    EXPECT_EQ(State(), ACM_STA_HOMING);
    m_NowMs = 60000;
    EXPECT_EQ(State(), ACM_STA_READY);
    EXPECT_NEAR(Cmd(), 0, 1e-9);
    EXPECT_NEAR(AcmSim_GetMachinePosition(0), 2000, 1e-9);
}

TEST_F(CAdvmotSim, HomingAwayFromTheSwitchEndsOnTheLimit)
{
    CAcmSimAxisMachine m{5000, -5000, 2000, 0};
    AcmSim_SetMachine(0, &m);
    // With last argument 0 instead of 1, homing runs into the negative end at −5000 and ends in
    // ERROR_STOP.
    ASSERT_EQ(Acm_AxHome(m_Ax, 6, 0), 0u);
    m_NowMs = 60000;
    EXPECT_EQ(State(), ACM_STA_ERROR_STOP);
    EXPECT_NEAR(AcmSim_GetMachinePosition(0), -5000, 1e-9);
}

TEST_F(CAdvmotSim, StopDecHaltsWhereTheAxisIs)
{
    ASSERT_EQ(Acm_AxMoveAbs(m_Ax, 3000), 0u);
    m_NowMs = 1000;
    // Stopped at 1000 ms, where the ramp has reached 500; the command position must stay 500 long
    // after.
    EXPECT_EQ(Acm_AxStopDec(m_Ax), 0u);
    m_NowMs = 5000;
    EXPECT_NEAR(Cmd(), 500, 1e-9);
    EXPECT_EQ(State(), ACM_STA_READY);
}

// A card polled for hours keeps a bounded trace: the latest calls, oldest first.
TEST_F(CAdvmotSim, TraceKeepsTheLatestCallsOnly)
{
    AcmSim_ClearTrace();
    // Ten calls over capacity: the first ten are dropped, so entry 0 holds value 10 and the last
    // entry holds calls − 1.
    const size_t calls = ACM_SIM_TRACE_CAPACITY + 10;
    for (size_t i = 0; i < calls; ++i)
        Acm_SetF64Property(m_Ax, 401, double(i));
    ASSERT_EQ(AcmSim_GetTraceCount(), ACM_SIM_TRACE_CAPACITY);
    char buf[64];
    ASSERT_TRUE(AcmSim_GetTraceEntry(0, buf, sizeof buf));
    EXPECT_STREQ(buf, "Acm_SetF64Property ax0 401 10");
    ASSERT_TRUE(AcmSim_GetTraceEntry(ACM_SIM_TRACE_CAPACITY - 1, buf, sizeof buf));
    EXPECT_EQ(std::string(buf), "Acm_SetF64Property ax0 401 " + std::to_string(calls - 1));
    // An index equal to the capacity is past the newest entry and reads false.
    EXPECT_FALSE(AcmSim_GetTraceEntry(ACM_SIM_TRACE_CAPACITY, buf, sizeof buf));
    AcmSim_ClearTrace();
    Acm_SetF64Property(m_Ax, 401, 7);
    ASSERT_EQ(AcmSim_GetTraceCount(), 1u);
    ASSERT_TRUE(AcmSim_GetTraceEntry(0, buf, sizeof buf));
    EXPECT_STREQ(buf, "Acm_SetF64Property ax0 401 7");
}

TEST_F(CAdvmotSim, ErrorsInputsTraceAndConfiguration)
{
    // An injected code is returned by the named call until it is set back to 0.
    AcmSim_SetError("Acm_AxMoveAbs", 0x1234);
    EXPECT_EQ(Acm_AxMoveAbs(m_Ax, 10), 0x1234u);
    AcmSim_SetError("Acm_AxMoveAbs", 0);
    EXPECT_EQ(Acm_AxMoveAbs(m_Ax, 10), 0u);

    // Inputs 0x05 sets bits 0 and 2: bit 2 reads 1, bit 1 reads 0, and bit 8 is rejected.
    CAcmSimAxisMachine m{1000, -1000, 0, 0x05};
    AcmSim_SetMachine(0, &m);
    uint8_t v = 9;
    ASSERT_EQ(Acm_AxDiGetBit(m_Ax, 2, &v), 0u);
    EXPECT_EQ(v, 1);
    ASSERT_EQ(Acm_AxDiGetBit(m_Ax, 1, &v), 0u);
    EXPECT_EQ(v, 0);
    EXPECT_NE(Acm_AxDiGetBit(m_Ax, 8, &v), 0u);

    AcmSim_ClearTrace();
    Acm_SetF64Property(m_Ax, 401, 4000);
    char buf[64];
    ASSERT_EQ(AcmSim_GetTraceCount(), 1u);
    ASSERT_TRUE(AcmSim_GetTraceEntry(0, buf, sizeof buf));
    EXPECT_STREQ(buf, "Acm_SetF64Property ax0 401 4000");

    std::string path = (std::filesystem::temp_directory_path() / "acm-sim-test.cfg").string();
    {
        std::ofstream out(path);
        // A comment line and a CRLF line end must both be accepted; the loaded path is then
        // reported back.
        out << "# machine\nAxis1.PosLimit=300\nAxis1.Inputs=2\r\n";
    }
    EXPECT_EQ(Acm_DevLoadConfig(m_Dev, path.c_str()), 0u);
    EXPECT_EQ(std::string(AcmSim_GetLoadedConfig()), path);
    {
        std::ofstream out(path);
        out << "Axis1.Speed=3\n";
    }
    // An unknown key, and later a missing file, both fail with ACM_ERR_CONFIG.
    EXPECT_EQ(Acm_DevLoadConfig(m_Dev, path.c_str()), uint32_t(ACM_ERR_CONFIG));
    std::filesystem::remove(path);
    EXPECT_EQ(Acm_DevLoadConfig(m_Dev, path.c_str()), uint32_t(ACM_ERR_CONFIG));
}

TEST_F(CAdvmotSim, AxisCountAndMissingDevice)
{
    AcmHandle ax = nullptr;
    // Axis 4 is rejected.
    EXPECT_NE(Acm_AxOpen(m_Dev, 4, &ax), 0u);
    AcmSim_SetDeviceCount(0);
    // Count starts at 7 so the test sees that an empty device list overwrites it with 0.
    uint32_t count = 7;
    CAcmDevList list[1];
    EXPECT_EQ(Acm_GetAvailableDevs(list, 1, &count), 0u);
    EXPECT_EQ(count, 0u);
}

}  // namespace
