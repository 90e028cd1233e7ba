/*
 * Tests the PLC output and input manager over a pseudo terminal. A serial peer plays the PLC and
 * answers chosen commands, and a peer clock turns every wait and retry into exact elapsed
 * milliseconds. The fixture switches the manager on, points it at the test port and writes the
 * output table file before each test; Init reads that file into name/port pairs. SetOutput looks
 * up the name, sends the frame and sends it again up to three times in all while no OK arrives.
 * ReadInput sends a query and waits within its budget.
 */
#include "marking/tests/serialfixture.h"
#include "marking/tests/serialpeer.h"
#include "motion/plciomgr.h"

#include <sstream>

namespace {

// 红灯 Y10 绿灯 Y11, GBK, CR LF lines.
const std::vector<uint8_t> kOutTable = {0xBA, 0xEC, 0xB5, 0xC6, '\r', '\n', 'Y', '1', '0', '\r', '\n',
                                        0xC2, 0xCC, 0xB5, 0xC6, '\r', '\n', 'Y', '1', '1', '\r', '\n'};
const char* kOutPath = "Parameter/PlcIOMgr/PlcIO_Out.txt";

class PlcIOTest : public SerialFixture {
protected:
    PlcIOTest()
    {
        // The clock is installed before any call that waits, and the destructor removes it in the
        // reverse order.
        SetClock(&m_Clock);
        m_Clock.SetPeer(&m_Peer);
        m_Plc.m_ComPort = kPort;
        m_Plc.m_bUse = true;
        m_Dir.WriteBytes(kOutPath, kOutTable);
    }
    ~PlcIOTest() override
    {
        m_Clock.SetPeer(nullptr);
        SetClock(nullptr);
    }

    CPeerClock m_Clock;
    // m_Peer is declared after m_Clock, so the clock it takes by reference is built first.
    CSerialPeer m_Peer{m_Pty, m_Clock};
    CPlcIOMgr m_Plc;
};

TEST_F(PlcIOTest, OutputTableAndGreenLampOnFrame)
{
    m_Plc.Init();
    ASSERT_EQ(m_Plc.OutTable().size(), 2u);
    EXPECT_EQ(m_Plc.FindPortNum("红灯", m_Plc.OutTable()), "Y10");
    EXPECT_EQ(m_Plc.FindPortNum("绿灯", m_Plc.OutTable()), "Y11");
    // Switching an output on sends A, six zeros and the port, then CR LF. One send plus the 200
    // after it puts the clock at 250.
    m_Peer.Answer("A000000Y11\r\n", "OK\r\n");
    EXPECT_TRUE(m_Plc.SetOutput("绿灯", true));
    const std::string golden = {0x41, 0x30, 0x30, 0x30, 0x30, 0x30, 0x30, 0x59, 0x31, 0x31, 0x0D, 0x0A};
    EXPECT_EQ(m_Peer.Texts(), std::vector<std::string>{golden});
    EXPECT_EQ(m_Clock.NowMs(), 50 + 200);
}

TEST_F(PlcIOTest, OddLineCountDropsTheLastName)
{
    // Lines pair up as name then port. The unpaired last name b is dropped but still logged, as is
    // the port of the kept pair.
    m_Dir.WriteBytes(kOutPath, {'a', '\n', 'Y', '1', '\n', 'b', '\n'});
    m_Plc.m_bShowLog = true;
    m_Plc.Init();
    ASSERT_EQ(m_Plc.OutTable().size(), 1u);
    EXPECT_EQ(m_Plc.OutTable()[0].m_CtrlContent, "a");
    EXPECT_TRUE(m_Log.HasLine("[CtrlContent] = b"));
    EXPECT_TRUE(m_Log.HasLine("[port] = Y1"));
    EXPECT_EQ(m_Plc.FindPortNum("c", m_Plc.OutTable()), "");
    EXPECT_TRUE(m_Log.HasLine("Err---->not find plc port num of : c"));
}

TEST_F(PlcIOTest, SwitchedOffReadsNoTableAndFindsNothing)
{
    m_Plc.m_bUse = false;
    m_Plc.Init();
    EXPECT_TRUE(m_Plc.OutTable().empty());
    std::vector<CPlcIOPar> table = {{"Y10", "红灯"}};
    // Switched off, lookup fails even in a table passed in, and nothing is sent.
    EXPECT_EQ(m_Plc.FindPortNum("红灯", table), "");
    EXPECT_FALSE(m_Plc.SetOutput("红灯", true));
    EXPECT_TRUE(m_Peer.Texts().empty());
}

// A PLC that never says OK gets the command three times, 50 ms apart, and the call reports the failure.
TEST_F(PlcIOTest, SilentPlcGetsThreeSendsAndAnswersFalse)
{
    m_Plc.Init();
    // Off sends B instead of A. With no OK the frame goes out at 0, 50 and 100 ms, and the call
    // ends at 150 + 200.
    EXPECT_FALSE(m_Plc.SetOutput("红灯", false));
    std::vector<CSerialPeer::CMessage> sent = m_Peer.WaitMessages(3);
    ASSERT_EQ(sent.size(), 3u);
    for (size_t i = 0; i < sent.size(); i++) {
        EXPECT_EQ(sent[i].m_Bytes, "B000000Y10\r\n");
        EXPECT_EQ(sent[i].m_AtMs, static_cast<int64_t>(i) * 50);
    }
    EXPECT_EQ(m_Clock.NowMs(), 150 + 200);
}

TEST_F(PlcIOTest, OkWithBlanksCountsAndOtherRepliesDoNot)
{
    m_Plc.Init();
    struct Case {
        const char* reply;
        bool bOk;
        size_t sends;
    } cases[] = {{"OK", true, 1}, {"OK \r\n", true, 1}, {"NG\r\n", false, 3}, {"OKAY\r\n", false, 3}};
    size_t total = 0;
    for (const Case& c : cases) {
        m_Peer.Answer("A000000Y10\r\n", c.reply);
        EXPECT_EQ(m_Plc.SetOutput("红灯", true), c.bOk) << c.reply;
        total += c.sends;
        EXPECT_EQ(m_Peer.WaitMessages(total).size(), total) << c.reply;
    }
}

TEST_F(PlcIOTest, InputQueryAnswers)
{
    const std::string query = {0x43, 0x30, 0x30, 0x30, 0x30, 0x30, 0x30, 0x58, 0x33, 0x0D, 0x0A};
    // The reply C100000X3 reads as on, and the query echoed back reads as off.
    m_Peer.Answer(query, "C100000X3\r\n");
    EXPECT_TRUE(m_Plc.ReadInput("X3", 1000));
    EXPECT_EQ(m_Peer.Texts(), std::vector<std::string>{query});

    m_Peer.Answer(query, query);
    EXPECT_FALSE(m_Plc.ReadInput("X3", 1000));
    EXPECT_EQ(m_Peer.Texts().size(), 2u);
    // An empty port name gives false.
    EXPECT_FALSE(m_Plc.ReadInput("", 1000));
}

TEST_F(PlcIOTest, SilentInputTimesOutAfterItsBudget)
{
    const int64_t start = m_Clock.NowMs();
    // A silent PLC gets three queries within the 900 ms budget, and the call returns at 900 + 200.
    EXPECT_FALSE(m_Plc.ReadInput("X4", 900));
    EXPECT_EQ(m_Peer.WaitMessages(3).size(), 3u);
    EXPECT_EQ(m_Clock.NowMs() - start, 900 + 200);
}

TEST_F(PlcIOTest, MissingPortFails)
{
    m_Plc.Init();
    // With port 99, which the fixture never provides, both the output and the input call fail.
    m_Plc.m_ComPort = 99;
    EXPECT_FALSE(m_Plc.SetOutput("红灯", true));
    EXPECT_FALSE(m_Plc.ReadInput("X3", 300));
}

TEST_F(PlcIOTest, SettingsReportListsOutputs)
{
    m_Plc.Init();
    std::ostringstream os;
    m_Plc.WriteSettingsReport(os);
    // The report lists the settings, then one line per output pair, with name and port on the same
    // line.
    EXPECT_EQ(os.str(), "[模块] [CPlcIOMgr]------------------------------------------------\r\n"
                        "[m_bUse] = 1\r\n[m_bShowLog] = 0\r\n[m_BaudRate] = 115200\r\n[m_ComPort] = 7\r\n"
                        "[m_ExcuteTimes] = 200\r\n"
                        "[Out CtrlContent] = 红灯[Out CtrlPort] = Y10\r\n"
                        "[Out CtrlContent] = 绿灯[Out CtrlPort] = Y11\r\n");
}

}  // namespace
