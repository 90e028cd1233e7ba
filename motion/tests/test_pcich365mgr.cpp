/*
 * Tests the CH365 PCI card manager against the simulated card. Each test opens the card through
 * the simulator, drives port reads, writes and pulses, then compares the simulator's bus trace,
 * page register and latch shadows with exact values. SetUp clears the simulator and marks the card
 * present before each test. TearDown restores the library name, the mirror's laser setting and the
 * simulator, so no test passes state to the next. Byte writes are checked as (bus address, value)
 * pairs, and the order of page, write and read steps as a string of op letters.
 */
#include "core/exceptionmsg.h"
#include "core/tests/exceptiontext.h"
#include "marking/mirror.h"
#include "motion/pcich365mgr.h"
#include "motion/tests/motionfixture.h"
#include "platform/ch365/ch365dll.h"
#include "platform/ch365/latchshadows.h"

namespace {

class CPciCh365Test : public CMotionTest {
protected:
    void SetUp() override
    {
        CMotionTest::SetUp();
        // Reset runs before SetAbsent(0) so that the presence flag set here is not cleared again.
        CH365Sim_Reset();
        CH365Sim_SetAbsent(0);
    }
    void TearDown() override
    {
        CPciCh365Mgr::SetLibraryName("libCH365DLL.so");
        g_pMirror->m_LaserSwitch = false;
        CH365Sim_Reset();
        CMotionTest::TearDown();
    }
    // The byte writes of the trace as (bus address, value).
    static std::vector<std::pair<int, int>> Writes()
    {
        std::vector<std::pair<int, int>> out;
        for (size_t i = 0; i < CH365Sim_GetTraceCount(); ++i) {
            CH365SimTraceEntry e{};
            if (CH365Sim_GetTraceEntry(i, &e) && e.op == 'W')
                out.push_back({e.busAddress, e.value});
        }
        return out;
    }
    // Joins the op letter of every trace entry, so one paged write reads as "PWP": page switch,
    // write, page switch.
    static std::string Ops()
    {
        std::string ops;
        for (size_t i = 0; i < CH365Sim_GetTraceCount(); ++i) {
            CH365SimTraceEntry e{};
            if (CH365Sim_GetTraceEntry(i, &e))
                ops += e.op;
        }
        return ops;
    }

    CPciCh365Mgr m_Card365;
};

TEST_F(CPciCh365Test, StartOpensTheCardAndSwitchesTheLaserOff)
{
    m_Card365.Init();
    EXPECT_TRUE(m_Card365.IsInit());
    EXPECT_TRUE(m_Log.HasLine("获取高精度计时器频率成功"));
    EXPECT_TRUE(m_Log.HasLine("ch 365 pci 初始化成功"));
    // Init switches the laser port 7 off. With the laser setting not inverted, that is one write
    // of 0x00 to the low latch at 0xFFDE, and the card is left on page 0xFF.
    EXPECT_TRUE(m_Log.HasLine("关闭端口[PortNum] = 7.000000"));
    EXPECT_EQ(Writes(), (std::vector<std::pair<int, int>>{{0xFFDE, 0x00}}));
    EXPECT_EQ(CH365Sim_GetPage(), 0xFF);
}

TEST_F(CPciCh365Test, InvertedLaserSettingSetsBitSeven)
{
    g_pMirror->m_LaserSwitch = true;
    m_Card365.Init();
    // With the laser setting inverted, off for port 7 means bit 7 set, so the single write is 0x80
    // and the low latch shadow keeps it.
    EXPECT_EQ(Writes(), (std::vector<std::pair<int, int>>{{0xFFDE, 0x80}}));
    EXPECT_EQ(m_Card365.GetOutPortState(true), 0x80);
    EXPECT_EQ(CCh365LatchShadows::Get(ECh365Latch::Low), 0x80);
}

TEST_F(CPciCh365Test, MissingLibraryOrCardLeavesItClosed)
{
    CPciCh365Mgr::SetLibraryName("libCH365DLL-missing.so");
    m_Card365.Init();
    // Without the library, Init stops before the laser port is touched, so no CloseLaserPort line
    // appears. With the library but no card, the close is still attempted and logs that the card
    // is not initialised.
    EXPECT_FALSE(m_Card365.IsInit());
    EXPECT_TRUE(m_Log.HasLine("[Error]pci 卡动态链接库CH365DLL.DLL 读取失败"));
    for (const std::string& line : m_Log.Lines())
        EXPECT_EQ(line.find("CloseLaserPort"), std::string::npos);
    // Without the library an unchecked read gives false, a checked one throws.
    EXPECT_FALSE(m_Card365.ReadPortBit({3, false}, false));
    EXPECT_FALSE(m_Card365.ReadPortBit({3, true}, false));
    EXPECT_EQ(ThrownText([&] { m_Card365.ReadPortBit({3, false}, true); }), "PCI 卡未初始化");

    CPciCh365Mgr::SetLibraryName("libCH365DLL.so");
    CH365Sim_SetAbsent(1);
    CPciCh365Mgr absent;
    absent.Init();
    EXPECT_FALSE(absent.IsInit());
    EXPECT_TRUE(m_Log.HasLine("[Error]未发现ch365 pci 卡"));
    EXPECT_TRUE(m_Log.HasLine("[Error]Func : CloseLaserPort---->PCI 卡未初始化"));
    // With the card absent, writes, pulses and CheckInit throw the same text as a checked read,
    // even for port -1.
    EXPECT_EQ(ThrownText([&] { absent.WritePortBit({-1, false}, true); }), "PCI 卡未初始化");
    EXPECT_EQ(ThrownText([&] { absent.PulsePortBit({1, false}, 0); }), "PCI 卡未初始化");
    EXPECT_EQ(ThrownText([&] { absent.CheckInit(); }), "PCI 卡未初始化");
}

TEST_F(CPciCh365Test, OutputBitsKeepTheOtherBitsOfTheirLatch)
{
    m_Card365.Init();
    CH365Sim_ClearTrace();
    // Ports 0 to 7 sit in the low latch at 0xFFDE and 8 to 15 in the high latch at 0xFFDD, one bit
    // each, and each write keeps the bits already set. Port 3 on gives 0x08, port 5 on then gives
    // 0x28, and port 12 sets bit 4 of the high latch (0x10). Inverted port 2 on clears bit 2,
    // leaving 0x28; off sets it (0x2C); port 3 off then leaves 0x24.
    const struct {
        CPciPort m_Port;
        bool m_bOn;
        std::pair<int, int> m_Write;
    } cases[] = {
        {{3, false}, true, {0xFFDE, 0x08}}, {{5, false}, true, {0xFFDE, 0x28}},
        {{12, false}, true, {0xFFDD, 0x10}}, {{2, true}, true, {0xFFDE, 0x28}},  // inverted on clears bit 2
        {{2, true}, false, {0xFFDE, 0x2C}}, {{3, false}, false, {0xFFDE, 0x24}},
    };
    for (const auto& c : cases) {
        CH365Sim_ClearTrace();
        m_Card365.WritePortBit(c.m_Port, c.m_bOn);
        EXPECT_EQ(Writes(), (std::vector<std::pair<int, int>>{c.m_Write})) << c.m_Port.m_Port;
    }
    CH365Sim_ClearTrace();
    // Port -1 is unassigned, so nothing reaches the bus and the high latch still holds the 0x10
    // from port 12.
    m_Card365.WritePortBit({-1, false}, true);
    EXPECT_EQ(CH365Sim_GetTraceCount(), 0u);
    EXPECT_EQ(m_Card365.GetOutPortState(false), 0x10);
}

TEST_F(CPciCh365Test, InputsReadTheirBankAndBit)
{
    m_Card365.Init();
    CH365Sim_SetInputs(0x0202);  // inputs 1 and 9 high
    // With inputs 0x0202, port 9 reads true and false when inverted. Port 0 is low, so inverted it
    // reads true. Port -1 reads false.
    const struct {
        CPciPort m_Port;
        bool m_bOn;
    } cases[] = {{{9, false}, true}, {{9, true}, false}, {{8, false}, false}, {{1, false}, true},
                 {{0, true}, true}, {{-1, false}, false}};
    for (const auto& c : cases)
        EXPECT_EQ(m_Card365.ReadPortBit(c.m_Port, true), c.m_bOn) << c.m_Port.m_Port;
    CH365Sim_ClearTrace();
    // Even an input of the high bank is read with a single 'R' at 0xFFDF.
    m_Card365.ReadPortBit({9, false}, true);
    CH365SimTraceEntry e{};
    ASSERT_TRUE(CH365Sim_GetTraceEntry(0, &e));
    EXPECT_EQ(e.op, 'R');
    EXPECT_EQ(e.busAddress, 0xFFDF);
}

TEST_F(CPciCh365Test, FailedInputReadGivesFalseAndIsLoggedOnce)
{
    m_Card365.Init();
    CH365Sim_SetInputs(0xFFFF);
    // Closing the device under the manager makes the later input reads fail while the simulated
    // inputs are still all high.
    CH365mCloseDevice(0);
    EXPECT_FALSE(m_Card365.ReadPortBit({4, false}, true));
    EXPECT_FALSE(m_Card365.ReadPortBit({4, false}, true));
    // Both failed reads must give false, yet only one "input read failed" line may be logged.
    int said = 0;
    for (const std::string& line : m_Log.Lines())
        said += line.find("input read failed") != std::string::npos;
    EXPECT_EQ(said, 1);
}

TEST_F(CPciCh365Test, PulseIgnoresInversionAndPagedAccessReturnsToPageFF)
{
    m_Card365.Init();
    CH365Sim_ClearTrace();
    // The pulse drives bit 6 high then low (0x40, then 0x00), even though the port is marked
    // inverted.
    m_Card365.PulsePortBit({6, true}, 0);
    EXPECT_EQ(Writes(), (std::vector<std::pair<int, int>>{{0xFFDE, 0x40}, {0xFFDE, 0x00}}));
    CH365Sim_ClearTrace();
    // Addresses outside page 0xFF are reached by switching the page, accessing the byte and
    // switching back. So a write and a read give "PWP" then "PRP", and the card ends on page 0xFF.
    m_Card365.WriteIoByte(0x7BDF, 0x05);
    uint8_t byte = 0;
    EXPECT_TRUE(m_Card365.ReadIoByte(0x77DF, byte));
    EXPECT_EQ(Ops(), "PWPPRP");
    EXPECT_EQ(CH365Sim_GetPage(), 0xFF);
    EXPECT_EQ(CH365Sim_GetRegister(0x7BDF), 0x05);
}

TEST_F(CPciCh365Test, DefaultOutputStateSwitchesTheSetBitsOn)
{
    m_Card365.Init();
    m_Ports->m_OutPortDefaultStateL = 0x81;
    m_Ports->m_OutPortDefaultStateH = 0x02;
    CH365Sim_ClearTrace();
    // Each set default bit is written on its own and added to the latch. L = 0x81 gives 0x01 then
    // 0x81 at 0xFFDE; H = 0x02 gives one write of 0x02 at 0xFFDD.
    m_Card365.IniOutPortState();
    EXPECT_EQ(Writes(), (std::vector<std::pair<int, int>>{{0xFFDE, 0x01}, {0xFFDE, 0x81}, {0xFFDD, 0x02}}));
    EXPECT_TRUE(m_Log.HasLine("[Function]IniOutPortState"));
}

TEST_F(CPciCh365Test, ZeroWaitReturnsAtOnceAndBitHelpers)
{
    m_Card365.Init();
    // A zero wait must return at once, and a 50 µs wait must also return under the simulator.
    m_Card365.WaitMicroseconds(0);
    m_Card365.WaitMicroseconds(50);
    EXPECT_EQ(m_Card365.GetCounterFreq(), 1000000000);
    EXPECT_EQ(SetBitOn(0x01, 7), 0x81);
    // The bit helpers keep to one byte: 0x1FF with bit 0 cleared is 0xFE, not 0x1FE. Bit numbers
    // outside 0..7 never read as on.
    EXPECT_EQ(SetBitOff(0x1FF, 0), 0xFE);
    EXPECT_TRUE(IsBitOn(0x80, 7));
    EXPECT_FALSE(IsBitOn(0xFF, -1));
    EXPECT_FALSE(IsBitOn(0xFF, 8));
}

}  // namespace
