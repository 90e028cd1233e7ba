/*
 * Checks COptoWaveLaserMgr, which drives the 532 nm laser over a serial port. It covers set-point
 * and on/off command sequences with their delays, status from the current replies, the start
 * sequence, the power table, status texts and colours, mark-file records and the page. A scripted
 * serial peer on the fixture's terminal records each command and answers queries. The peer clock
 * counts the time slept, so delays are checked without waiting.
 */
#include "core/authoritymgr.h"
#include "core/propertygrid.h"
#include "core/tests/pagemapscope.h"
#include "core/taggedvalue.h"
#include "marking/optowavelasermgr.h"
#include "marking/tests/serialfixture.h"
#include "marking/tests/serialpeer.h"
#include "platform/system/uiservices.h"

#include <cstring>
#include <memory>
#include <sstream>

namespace {

class OptoWaveTest : public SerialFixture {
protected:
    // Tests that never call Init see the port as closed.
    OptoWaveTest()
    {
        SetClock(&m_Clock);
        m_Clock.SetPeer(&m_Peer);
        SetUiServices(&m_Ui);
        m_Laser.m_Com = kPort;
    }
    ~OptoWaveTest() override
    {
        // Undoes the constructor's hooks in reverse order, so no global keeps pointing at this
        // fixture's members.
        SetUiServices(nullptr);
        m_Clock.SetPeer(nullptr);
        SetClock(nullptr);
    }
    // Commands as the source receives them, without their CR LF.
    std::vector<std::string> Commands() const
    {
        std::vector<std::string> out;
        for (std::string text : m_Peer.Texts()) {
            EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
            out.push_back(text.substr(0, text.size() - 2));
        }
        return out;
    }

    // m_Clock must stay declared above m_Peer, whose initializer takes it, because members are
    // built in declaration order.
    CPeerClock m_Clock;
    CSerialPeer m_Peer{m_Pty, m_Clock};
    CScriptedUiServices m_Ui;
    COptoWaveLaserMgr m_Laser;
};

using Cmds = std::vector<std::string>;

TEST_F(OptoWaveTest, SetPointsAreSentInHertzAndTenthsOfAnAmpere)
{
    m_Laser.Init();
    // 20.57 A goes out as IDI=205, the tenths cut rather than rounded (205.7 becomes 205). The
    // default 30 kHz goes out as PRF=30000.
    m_Laser.m_PowerCurr = 20.57;
    m_Laser.m_SendDelay = 150;
    m_Laser.SetPar();
    EXPECT_EQ(Commands(), (Cmds{"PRF=30000", "IDI=205"}));
    std::vector<CSerialPeer::CMessage> sent = m_Peer.Messages();
    // The 150 ms delay separates the two commands, and one delay is slept after each, giving 300
    // ms.
    EXPECT_EQ(sent[1].m_AtMs - sent[0].m_AtMs, 150);
    EXPECT_EQ(m_Clock.TotalSleptMs(), 300);
}

TEST_F(OptoWaveTest, OnAndOffSequences)
{
    m_Laser.Init();
    m_Laser.LaserOn();
    m_Laser.LaserOff();
    m_Laser.DiodeOn(false);
    // The first five commands are the same five the start sequence opens with.
    EXPECT_EQ(Commands(), (Cmds{"MCH", "QSW=1", "SHT=1", "EXT=1", "EXT=0", "MCH", "QSW=0", "SHT=0", "DIO=0", "DIO=0"}));
    EXPECT_TRUE(m_Log.HasLine("532 激光器关闭"));
}

TEST_F(OptoWaveTest, StatusFollowsTheCurrentReplies)
{
    m_Laser.Init();
    struct Case {
        const char* idi;
        const char* ids;
        int status;
    } cases[] = {{"LOC\r\n", "", OPTOWAVE_LOCAL},    {"0\r\n", "", OPTOWAVE_STANDBY},
                 {"198\r\n", "205\r\n", OPTOWAVE_RUNNING}, {"150\r\n", "205\r\n", OPTOWAVE_STARTING},
                 {"", "", OPTOWAVE_NO_ANSWER},       {"abc", "", OPTOWAVE_STANDBY}};
    for (const Case& c : cases) {
        m_Peer.Answer("?IDI\r\n", c.idi);
        m_Peer.Answer("?IDS\r\n", c.ids);
        EXPECT_EQ(m_Laser.GetStatus(), c.status) << c.idi << " / " << c.ids;
    }
}

TEST_F(OptoWaveTest, AClosedPortSendsNothingAndGivesStatusZero)
{
    // Without Init, nothing is sent or slept, and only InitLaser tells the user.
    EXPECT_EQ(m_Laser.GetStatus(), OPTOWAVE_NO_PORT);
    m_Laser.LaserOn();
    m_Laser.SetPar();
    EXPECT_FALSE(m_Laser.InitLaser());
    EXPECT_EQ(m_Ui.Messages(), std::vector<std::string>{"激光器串口打开失败!"});
    m_Peer.Settle();
    EXPECT_TRUE(m_Peer.Texts().empty());
    EXPECT_EQ(m_Clock.TotalSleptMs(), 0);
}

TEST_F(OptoWaveTest, StartSequenceSwitchesTheDiodeOnOnlyWhenItWasOff)
{
    m_Laser.Init();
    m_Peer.Answer("?IDI\r\n", "0\r\n");
    EXPECT_TRUE(m_Laser.InitLaser());
    EXPECT_EQ(Commands(), (Cmds{"MCH", "QSW=1", "SHT=1", "EXT=1", "EXT=0", "?IDI", "PRF=30000", "IDI=200", "DIO=1"}));
    // Nine commands at the default 200 ms each, plus 5000 ms of rise time because the 0 reply made
    // the start send DIO=1.
    EXPECT_EQ(m_Clock.TotalSleptMs(), 9 * 200 + 5000) << "the current's rise time follows the diode";
    EXPECT_TRUE(m_Log.HasLine("532 激光器初始化Start"));

    // A nonzero current makes the start ask ?IDS too. The diode counts as on, so DIO=1 and the
    // 5000 ms rise are both left out.
    m_Peer.Answer("?IDI\r\n", "199\r\n");
    m_Peer.Answer("?IDS\r\n", "200\r\n");
    const size_t before = Commands().size();
    const int64_t slept = m_Clock.TotalSleptMs();
    EXPECT_TRUE(m_Laser.InitLaser());
    Cmds again = Commands();
    again.erase(again.begin(), again.begin() + before);
    EXPECT_EQ(again, (Cmds{"MCH", "QSW=1", "SHT=1", "EXT=1", "EXT=0", "?IDI", "?IDS", "PRF=30000", "IDI=200"}));
    EXPECT_EQ(m_Clock.TotalSleptMs() - slept, 9 * 200);
}

TEST_F(OptoWaveTest, AStartWithoutAnswerFailsWithAMessage)
{
    m_Laser.Init();
    EXPECT_FALSE(m_Laser.InitLaser());
    EXPECT_EQ(m_Ui.Messages(), std::vector<std::string>{"激光器连接失败!"});
    EXPECT_EQ(Commands().back(), "?IDI");
}

TEST_F(OptoWaveTest, PowerTableTakesTheNearestRowOfThreeNumbers)
{
    EXPECT_DOUBLE_EQ(m_Laser.GetPowerFromTable(), 1.0) << "no table";
    const std::string rel = "Parameter/OptoWaveLaserMgr/OptoWavePower.txt";
    struct Case {
        const char* table;
        double current;
        double power;
    } cases[] = {
        {"10,0,1.5\r\n20,0,2.5\r\n30,0,3.5\r\n", 24, 2.5},
        {"10,0,1.5\r\n20,0,2.5\r\n30,0,3.5\r\n", 25, 2.5},
        {"10,0,1.5\r\n20,0,2.5\r\n30,0,3.5\r\n", 26, 3.5},
        {"10,0,1.5\r\n20,0,2.5\r\n30,0,3.5\r\n", 0, 1.5},
        {"5,1\r\n\r\n10,0,1.5\r\n20,0,2.5\r\n", 19, 2.5},
        {"1,2,3,4\r\n", 1, 1.0},
    };
    // The nearest current row wins. At 25, halfway between 20 and 30, the lower row wins. Rows of
    // fewer than three numbers and blank rows are skipped, and a lone four-number row gives 1.0.
    for (const Case& c : cases) {
        // The lookup rereads the file each call: case six would give 1.5 from the earlier table.
        m_Dir.WriteBytes(rel, std::vector<uint8_t>(c.table, c.table + std::strlen(c.table)));
        m_Laser.m_PowerCurr = c.current;
        EXPECT_DOUBLE_EQ(m_Laser.GetPowerFromTable(), c.power) << c.table << " at " << c.current;
    }
}

TEST(OptoWaveStatus, TextsAndColours)
{
    const char* texts[] = {"串口未连接", "未连接", "未初始化", "待机中", "启动中", "运行中"};
    const COLORREF colours[] = {0xFF, 0xFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFF00};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(COptoWaveLaserMgr::GetStatusText(i), texts[i]);
        EXPECT_EQ(COptoWaveLaserMgr::GetStatusColor(i), colours[i]);
    }
    // Codes outside 0..5 give an empty text and colour 0.
    for (int code : {-1, 6, 100}) {
        EXPECT_EQ(COptoWaveLaserMgr::GetStatusText(code), "");
        EXPECT_EQ(COptoWaveLaserMgr::GetStatusColor(code), 0u);
    }
}

TEST(OptoWaveModule, MarkFileCarriesCurrentAndFrequency)
{
    COptoWaveLaserMgr laser;
    laser.m_PowerCurr = 20.0;
    laser.m_Fre = 30;
    std::vector<TaggedValue> values;
    values.emplace_back(TAG_MODULE_BEGIN);
    values.emplace_back(TAG_MODULE_ID, laser.GetModuleId());
    laser.SaveToDocument(values);
    values.emplace_back(TAG_MODULE_END);
    // Begin, id, the two records SaveToDocument adds, then end.
    ASSERT_EQ(values.size(), 5u);
    std::vector<uint8_t> bytes;
    values[2].Write(bytes);
    values[3].Write(bytes);
    // Pins the two records' serialized bytes to a fixed table.
    const std::vector<uint8_t> golden = {2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x34, 0x40,
                                         1, 0, 0, 0, 0, 0, 0, 0, 30, 0, 0, 0};
    EXPECT_EQ(bytes, golden);

    COptoWaveLaserMgr loaded;
    TaggedValueBlock block(&values, 1, 3);
    loaded.LoadFromDocument(block);
    EXPECT_DOUBLE_EQ(loaded.m_PowerCurr, 20.0);
    EXPECT_EQ(loaded.m_Fre, 30);

    COptoWaveLaserMgr kept;
    kept.m_Fre = 31;
    TaggedValueBlock shortBlock(&values, 1, 2);
    kept.LoadFromDocument(shortBlock);
    EXPECT_EQ(kept.m_Fre, 31) << "a block without both records keeps the values";
    // The right values in the wrong kinds, an int first and a double second, are ignored as a
    // whole.
    std::vector<TaggedValue> swapped = {TaggedValue(TAG_MODULE_BEGIN), TaggedValue(TAG_MODULE_ID, 34),
                                        TaggedValue(0, 7), TaggedValue(0, 2.5), TaggedValue(TAG_MODULE_END)};
    TaggedValueBlock wrongKinds(&swapped, 1, 3);
    kept.LoadFromDocument(wrongKinds);
    EXPECT_EQ(kept.m_Fre, 31);
}

TEST(OptoWaveModule, PageAndReport)
{
    CTempDir dir;
    COptoWaveLaserMgr laser;
    EXPECT_EQ(laser.GetModuleId(), 34);
    const int level = g_pAuthorityMgr->GetCurLevel();
    // Level 3 shows five lines and level 0 none. The saved level is restored before checking.
    g_pAuthorityMgr->SetCurLevel(3);
    std::unique_ptr<CPropertyGridProperty> group(laser.CreatePropertyGroup());
    g_pAuthorityMgr->SetCurLevel(0);
    std::unique_ptr<CPropertyGridProperty> hidden(laser.CreatePropertyGroup());
    g_pAuthorityMgr->SetCurLevel(level);
    EXPECT_EQ(group->GetName(), "OptoWave 激光器");
    const char* captions[] = {"通信串口", "电流", "频率", "指令延时", "电流上升时间"};
    ASSERT_EQ(group->GetSubItemsCount(), 5u);
    for (size_t i = 0; i < 5; ++i)
        EXPECT_EQ(group->GetSubItem(i)->GetName(), captions[i]);
    EXPECT_EQ(hidden->GetSubItemsCount(), 0u);
    std::ostringstream os;
    laser.WriteSettingsReport(os);
    EXPECT_EQ(os.str(), "[模块] [COptoWaveLaserMgr]------------------------------------------------\r\n"
                        "[串口号][m_Com] = 2\r\n");
}

// The 532 nm source's frequency takes 1..4000 kHz: a mark file with another keeps the module's values, and the
// page line carries the range.
TEST(OptoWaveModule, FrequencyOutsideTheRangeIsNotRead)
{
    // Each bad frequency rejects the whole block, so the valid 12.5 is not taken either.
    for (int fre : {-5, 0, 4001}) {
        std::vector<TaggedValue> values = {TaggedValue(TAG_MODULE_BEGIN), TaggedValue(TAG_MODULE_ID, 34),
                                           TaggedValue(0, 12.5), TaggedValue(0, fre), TaggedValue(TAG_MODULE_END)};
        COptoWaveLaserMgr laser;
        TaggedValueBlock block(&values, 1, 3);
        laser.LoadFromDocument(block);
        EXPECT_EQ(laser.m_Fre, 30) << fre;
        EXPECT_DOUBLE_EQ(laser.m_PowerCurr, COptoWaveLaserMgr().m_PowerCurr) << fre;
    }
    CTempDir dir;
    CPageMapScope pageMap(g_DevicePropertieMap);
    COptoWaveLaserMgr laser;
    const int level = g_pAuthorityMgr->GetCurLevel();
    g_pAuthorityMgr->SetCurLevel(3);
    std::unique_ptr<CPropertyGridProperty> group(laser.CreatePropertyGroup());
    g_pAuthorityMgr->SetCurLevel(level);
    const CPropertyGridProperty* pFre = group->FindByName("频率");
    ASSERT_TRUE(pFre && pFre->GetRange());
    EXPECT_EQ(pFre->GetRange()->m_Min, 1);
    EXPECT_EQ(pFre->GetRange()->m_Max, 4000);
}

}  // namespace
