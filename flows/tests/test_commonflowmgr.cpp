// The common-flow module: device initialisation, light tower, marking and cutting lists, document values and
// the parameter file.
#include "core/exceptionmsg.h"
#include "core/modulemgr.h"
#include "flows/tests/flowstest.h"
#include "flows/workcmdinvoker.h"
#include "marking/laser.h"
#include "motion/devicestate.h"
#include "objects/taggedfile.h"

#include <atomic>
#include <thread>

namespace {

using S = std::vector<std::string>;

// Fixture for every test of this file: the base FlowsTest setup runs first, then debug mode is
// switched on, so each test starts in debug mode on top of the base fixture's state.
class CommonFlowTest : public FlowsTest {
protected:
    void SetUp() override
    {
        FlowsTest::SetUp();
        SetDebugMode();
    }
};

// Each case picks which init switches are on and expects the exact commands that ran. With
// platform, X and Y on, X, X2 and Y home, errors reset and the offsets go Y, X, X2. With only Z
// on, Z gets a zero move and waits around its homing and its offset. Without Y, HomeY and OffsetY
// drop out, yet the waits still name X, X2 and Y. Every list ends with ParReset.
TEST_F(CommonFlowTest, InitDeviceListsByTheSwitches)
{
    struct {
        const char* name;
        bool bPlatform, bX, bY, bZ;
        S cmds;
    } cases[] = {
        {"defaults", true, true, true, false,
         {"Speed0XX2YZ", "HomeX", "HomeX2", "HomeY", "WaitXX2Y", "ResetErr", "Speed1XX2YZ", "OffsetY", "OffsetX",
          "OffsetX2", "WaitXX2Y", "ParReset"}},
        {"Z only", false, true, true, true,
         {"Speed0XX2YZ", "Z+=0", "WaitZ", "HomeZ", "WaitZ", "OffsetZ", "WaitZ", "ParReset"}},
        {"platform without Y", true, true, false, false,
         {"Speed0XX2YZ", "HomeX", "HomeX2", "WaitXX2Y", "ResetErr", "Speed1XX2YZ", "OffsetX", "OffsetX2", "WaitXX2Y",
          "ParReset"}},
    };
    for (const auto& c : cases) {
        m_Flow.m_bIniPlatfrom = c.bPlatform;
        m_Flow.m_bIniMotorX = c.bX;
        m_Flow.m_bIniMotorY = c.bY;
        m_Flow.m_bIniMotorZ = c.bZ;
        // InitDevice asks its question once per call, so each case queues its own OK answer.
        m_Ui.QueueAnswer(true);
        // The move-range flag is on before the run and is checked to be still on after it.
        m_Platform->m_bUseMoveRange = true;
        EXPECT_TRUE(m_Flow.InitDevice()) << c.name;
        EXPECT_EQ(Describe(RanList()), c.cmds) << c.name;
        EXPECT_TRUE(GetDeviceState()->IsInited());
        EXPECT_TRUE(m_Platform->m_bUseMoveRange);
        // back() is this case's question, since the questions pile up over the loop.
        EXPECT_EQ(m_Ui.Questions().back(), "初始化设备?");
        EXPECT_EQ(GetDeviceState()->GetState(), 0);
    }
}

// Cancelling the question returns false before anything is queued: the inited flag set beforehand
// stays set and the work list stays empty.
TEST_F(CommonFlowTest, InitDeviceCancelledChangesNothing)
{
    GetDeviceState()->SetInited(true);
    m_Ui.QueueAnswer(false);
    EXPECT_FALSE(m_Flow.InitDevice());
    EXPECT_TRUE(GetDeviceState()->IsInited());
    EXPECT_TRUE(GetWorkCmdList().empty());
}

// With m_bSetLightState off, no light command is made for either state. With it on, true switches
// all four outputs off. False switches the yellow lamp and the buzzer on, the buzzer's on command
// carrying the 1000 shown as "+1000", and then switches the buzzer off.
TEST_F(CommonFlowTest, LightCommandsTable)
{
    struct {
        bool bLight, bState;
        S cmds;
    } cases[] = {
        {false, true, {}},
        {false, false, {}},
        {true, true, {"Off 红灯", "Off 黄灯", "Off 绿灯", "Off 蜂鸣器"}},
        {true, false, {"On 黄灯", "Off 红灯", "Off 绿灯", "On 蜂鸣器+1000", "Off 蜂鸣器"}},
    };
    for (const auto& c : cases) {
        m_Flow.m_bSetLightState = c.bLight;
        WorkCmdList list;
        m_Flow.AddLightCmds(list, c.bState);
        EXPECT_EQ(Describe(list), c.cmds);
    }
}

// Product services stub: each product is last or not as m_bLast says, and each AddWorkTimes call
// counts up m_WorkTimes, so a test can see how many times a run added work times.
class CLastProduct : public CFlowsServices {
public:
    bool IsLastProduct(CProduct*) override { return m_bLast; }
    void AddWorkTimes(CProduct*) override { ++m_WorkTimes; }
    bool m_bLast = true;
    int m_WorkTimes = 0;
};

TEST_F(CommonFlowTest, MultipleAreaMarkListTable)
{
    CLastProduct products;
    SetFlowsServices(&products);
    // The laser sits at x 200, so an area is moved from its centre to (200, 0), as in
    // "Move(40,0>200,0)".
    g_pLaser->m_LaserCoord_x = 200;
    AddArea({0, 0});
    AddArea({40, 0});
    // Only the area at (40, 0) gets a square, so every case marks that one area and the first area
    // adds no commands.
    m_Squares.m_Centres = {{40, 0}};
    // Collected once, before the loop, and used by every case.
    g_pMarkAreaMgr->CollectSrcWorkData();
    struct {
        const char* name;
        bool bLight, bLast;
        int findOriginTimes;
        bool bSel;
        S cmds;
    } cases[] = {
        {"only the second area", false, true, 5, false,
         {"Start", "WaitXY", "Speed2XY", "Move(40,0>200,0)", "WaitXY", "Mark1", "End"}},
        {"lights, last product", true, true, 5, true,
         {"Start", "Off 红灯", "Off 黄灯", "Off 绿灯", "Off 蜂鸣器", "On 绿灯", "WaitXY", "Speed2XY", "Move(40,0>200,0)",
          "WaitXY", "Mark1s", "End", "On 黄灯", "Off 红灯", "Off 绿灯", "On 蜂鸣器+1000", "Off 蜂鸣器"}},
        {"homing due", true, true, 1, false,
         {"Start", "Off 红灯", "Off 黄灯", "Off 绿灯", "Off 蜂鸣器", "On 绿灯", "WaitXY", "Speed2XY", "Move(40,0>200,0)",
          "WaitXY", "Mark1", "End"}},
        {"not the last", true, false, 5, false,
         {"Start", "Off 红灯", "Off 黄灯", "Off 绿灯", "Off 蜂鸣器", "On 绿灯", "WaitXY", "Speed2XY", "Move(40,0>200,0)",
          "WaitXY", "Mark1", "End"}},
    };
    for (const auto& c : cases) {
        m_Flow.m_bSetLightState = c.bLight;
        m_Flow.m_FindOriginTimes = c.findOriginTimes;
        products.m_bLast = c.bLast;
        const int before = products.m_WorkTimes;
        // The light outputs are named ports in this machine.
        const char* names[] = {"红灯", "黄灯", "绿灯", "蜂鸣器"};
        // The light commands find their outputs by name, so ports 0 to 3 are named before each
        // run.
        for (int i = 0; i < 4; ++i)
            m_Ports->m_PciPortVec[i].first = names[i];
        // The leading light commands (all off, then green on) come whenever lights are on. The
        // closing ones come only in the case with bSel true, which is also the one that marks with
        // "Mark1s" instead of "Mark1".
        EXPECT_TRUE(m_Flow.MultipleAreaMark(nullptr, c.bSel)) << c.name;
        // Any log line containing "rror" fails the case, so a run that returns true but logs an
        // error is still caught.
        for (const std::string& line : m_Log.Lines())
            if (line.find("rror") != std::string::npos)
                ADD_FAILURE() << line;
        // Cleared so the next case sees only its own lines.
        m_Log.ClearLines();
        EXPECT_EQ(Describe(RanList()), c.cmds) << c.name;
        // A run with bSel true adds no work times; the others add exactly one.
        EXPECT_EQ(products.m_WorkTimes - before, c.bSel ? 0 : 1) << c.name;
    }
    // g_pLaser is shared across tests, so its coordinate is put back to 0.
    g_pLaser->m_LaserCoord_x = 0;
}

// With an area but no squares there is no work data. MultipleAreaMark logs "没有加工数据", queues
// nothing and returns false. The platform cut and the PCI mark return false as well, and the log
// names "Error---->Not Have Wrok Data".
TEST_F(CommonFlowTest, WithoutWorkDataNothingRunsAndTheFlowsSayFalse)
{
    AddArea({0, 0});
    EXPECT_FALSE(m_Flow.MultipleAreaMark(nullptr, true));
    EXPECT_TRUE(m_Log.Mentions("没有加工数据"));
    EXPECT_TRUE(GetWorkCmdList().empty());
    EXPECT_FALSE(m_Flow.CutShapeByPlatform(nullptr, true));
    EXPECT_FALSE(m_Flow.NormalMarkByPciCard(true, 1, 1));
    EXPECT_TRUE(m_Log.Mentions("Error---->Not Have Wrok Data"));
}

// "PCI Mark" traces every collected polyline 次数 times: the copies count against the collect budget of a work's
// cut data, and a mark whose copies would pass it is refused with a message before anything runs.
TEST_F(CommonFlowTest, PciMarkCopiesPastTheCollectBudgetAreRefused)
{
    SetDebugMode();
    // Squares of 5 points: 1000 times each is 5 + 999 * 4 = 4001 points, 5000 of them 20,005,000.
    m_Squares.m_Centres.assign(5000, Dbxy(0, 0));
    // 5000 squares at 1000 times come to 20,005,000 points, past the 20,000,000 budget. The call
    // returns false with the message, and no MarkArea line is logged.
    EXPECT_FALSE(m_Flow.NormalMarkByPciCard(true, 1000, 1));
    EXPECT_EQ(m_Ui.Messages(), S{"加工数据(含次数复制)超过 20000000 点, 未加工"});
    EXPECT_FALSE(m_Log.Mentions("[WorkCmd][MarkArea]"));
    // Messages are cleared so the check below sees only the second run's.
    m_Ui.Clear();
    // 10 squares at 1000 times make 10 * 4001 = 40,010 points, inside the budget, so the same call
    // marks.
    m_Squares.m_Centres.assign(10, Dbxy(0, 0));
    EXPECT_TRUE(m_Flow.NormalMarkByPciCard(true, 1000, 1));
    EXPECT_TRUE(m_Ui.Messages().empty());
    EXPECT_TRUE(m_Log.Mentions("[WorkCmd][MarkArea]"));
}

// Each press of "PCI Mark" marks the drawing again: the workpieces a press collected are collected afresh.
TEST_F(CommonFlowTest, EveryPciMarkMarksTheWorkpiecesAgain)
{
    m_Squares.m_Centres = {{0, 0}, {10, 10}};
    for (int press = 1; press <= 2; ++press) {
        SCOPED_TRACE(press);
        // Each press's log is checked on its own; a press that found no data would log "Not Have
        // Wrok Data".
        m_Log.ClearLines();
        EXPECT_TRUE(m_Flow.NormalMarkByPciCard(true, 1, 1));
        EXPECT_TRUE(m_Log.Mentions("[WorkCmd][MarkArea]"));
        EXPECT_FALSE(m_Log.Mentions("Not Have Wrok Data"));
    }
}

// A square of half-width 1 around (0, 0) is cut as five corner moves that end back at the start,
// each followed by WaitXY. The laser comes on only after the wait at the first corner and goes off
// once after the last wait, shown as "Off 激光!".
TEST_F(CommonFlowTest, CutShapeByPlatformWaitsForStandstillBeforeEachLaserSwitch)
{
    AddArea({0, 0});
    m_Squares.m_Centres = {{0, 0}};
    m_Squares.m_Half = 1;
    // The laser commands find port 0 by this name.
    m_Ports->m_PciPortVec[0].first = "激光";
    m_Flow.m_bUseLaser = true;
    EXPECT_TRUE(m_Flow.CutShapeByPlatform(nullptr, true));
    EXPECT_EQ(Describe(RanList()),
              (S{"Move(-1,-1>0,0)", "WaitXY", "On 激光", "Move(1,-1>0,0)", "WaitXY", "Move(1,1>0,0)", "WaitXY",
                 "Move(-1,1>0,0)", "WaitXY", "Move(-1,-1>0,0)", "WaitXY", "Off 激光!"}));
    m_Flow.m_bUseLaser = false;
    EXPECT_TRUE(m_Flow.CutShapeByPlatform(nullptr, true));
    // Without the laser only the five moves and five waits run: 10 commands.
    EXPECT_EQ(RanList().size(), 10u);
}

TEST_F(CommonFlowTest, MoveToFirstAreaFailureIsShownAndEndsTheMarkingWithFalse)
{
    StartCard();
    m_Platform->m_bUsed = true;
    m_Platform->m_bUseMoveRange = true;
    // Every move range is 1 while the laser sits at x 500, so bringing the area at (0, 0) under
    // the laser goes out of range.
    m_Platform->m_MaxDisL = m_Platform->m_MaxDisR = m_Platform->m_MaxDisU = m_Platform->m_MaxDisD = 1;
    g_pLaser->m_LaserCoord_x = 500;
    AddArea({0, 0});
    m_Squares.m_Centres = {{0, 0}};
    // The refused move shows its message. The marking returns false with no commands left and the
    // device state back at 0.
    EXPECT_FALSE(m_Flow.MultipleAreaMark(nullptr, true));
    EXPECT_EQ(m_Ui.Messages(), S{"电机不能移动到安全范围外!"});
    EXPECT_TRUE(GetWorkCmdList().empty());
    EXPECT_EQ(GetDeviceState()->GetState(), 0);
    g_pLaser->m_LaserCoord_x = 0;
}

// Only the tags in the block are loaded: cut count 4 and offset y 2.5 replace their values, while
// the cut speed of 650 set beforehand and the cycle count of 1 stay.
TEST_F(CommonFlowTest, DocumentValuesLoadOnlyTheTagsPresent)
{
    CCutPar par;
    par.m_CutSpeed = 650;
    ASSERT_TRUE(m_Flow.SetCutPar(par));
    std::vector<TaggedValue> values{TaggedValue(CCommonFlowMgr::TAG_CUT_CNT, 4),
                                    TaggedValue(CCommonFlowMgr::TAG_OFFSET_Y, 2.5)};
    // Indices 0 to 1 span both values of the vector.
    TaggedValueBlock block(&values, 0, 1);
    m_Flow.LoadFromDocument(block);
    par = m_Flow.GetCutPar();
    EXPECT_EQ(par.m_CutCnt, 4);
    EXPECT_DOUBLE_EQ(par.m_OffsetPt.y, 2.5);
    EXPECT_EQ(par.m_CutSpeed, 650);
    EXPECT_EQ(par.m_CycleCnt, 1);
    // The loaded offset is added to the point set: y 1 + 2.5 = 3.5.
    m_Flow.SetOffsetWorkPt(1, 1);
    EXPECT_DOUBLE_EQ(m_Flow.GetOffsetWorkPt().y, 3.5);
}

// A count outside its range in a mark file or a cutting program's parameter file refuses the whole block.
TEST_F(CommonFlowTest, DocumentCountsOutsideTheirRangesChangeNothing)
{
    const struct {
        int tag;
        int value;
    } cases[] = {
        {CCommonFlowMgr::TAG_CUT_CNT, 20000000},        {CCommonFlowMgr::TAG_CUT_CNT, 0},
        {CCommonFlowMgr::TAG_CUT_CNT, 1001},            {CCommonFlowMgr::TAG_SPECIAL_CUT_CNT, 20000000},
        {CCommonFlowMgr::TAG_SPECIAL_CUT_CNT, -1},      {CCommonFlowMgr::TAG_CYCLE_CNT, 20000000},
        {CCommonFlowMgr::TAG_CYCLE_CNT, 0},
    };
    // Each case pairs one out-of-range count with a valid offset x of 7. After the load all three
    // counts are still 1, and setting the work offset to (0, 0) still reads x 0, so the valid
    // offset is refused along with the bad count.
    for (const auto& c : cases) {
        std::vector<TaggedValue> values{TaggedValue(c.tag, c.value), TaggedValue(CCommonFlowMgr::TAG_OFFSET_X, 7.0)};
        TaggedValueBlock block(&values, 0, 1);
        m_Flow.LoadFromDocument(block);
        EXPECT_EQ(m_Flow.GetCutCnt(), 1) << c.tag << " " << c.value;
        EXPECT_EQ(m_Flow.GetSpecialCutCnt(), 1) << c.tag << " " << c.value;
        EXPECT_EQ(m_Flow.GetCycleCnt(), 1) << c.tag << " " << c.value;
        m_Flow.SetOffsetWorkPt(0, 0);
        EXPECT_DOUBLE_EQ(m_Flow.GetOffsetWorkPt().x, 0) << c.tag << " " << c.value;
    }
    EXPECT_TRUE(m_Log.Mentions("[Error]"));
    // The setters keep the same ranges: 0, 1001 and 20,000,000 are ignored and the counts stay 1,
    // while 1000 is taken.
    for (int n : {0, 1001, 20000000}) {
        m_Flow.SetCutCnt(n);
        m_Flow.SetCycleCnt(n);
    }
    EXPECT_EQ(m_Flow.GetCutCnt(), 1);
    EXPECT_EQ(m_Flow.GetCycleCnt(), 1);
    m_Flow.SetCutCnt(1000);
    m_Flow.SetCycleCnt(1000);
    EXPECT_EQ(m_Flow.GetCutCnt(), 1000);
    EXPECT_EQ(m_Flow.GetCycleCnt(), 1000);
}

// The GUI loads a cutting program's values while a track sets its marking offset and the collection reads the
// settings: a track sees the cut offset of one load or another, never half of each.
TEST_F(CommonFlowTest, TheTrackSeesTheCutOffsetOfOneLoadWhole)
{
    std::atomic<bool> bDone{false};
    std::atomic<int> torn{0};
    // A second thread plays the track while this one loads. Each load sets the same offset in x
    // and y, so an x that differs from y is a torn read.
    std::thread track([&] {
        while (!bDone) {
            m_Flow.SetOffsetWorkPt(0, 0);
            const Dbxy pt = m_Flow.GetOffsetWorkPt();
            torn += pt.x != pt.y;
            const int cnt = m_Flow.GetCutCnt() + m_Flow.GetSpecialCutCnt() + m_Flow.GetCycleCnt();
            // Every count loaded is at least 1, so a sum below 3 is a mid-load read. 800 is both
            // the loaded speed and a fresh module's speed, per the golden file below, so any other
            // speed is torn too.
            torn += cnt < 3 || m_Flow.GetCutSpeed() != 800;
        }
    });
    for (int k = 1; k <= 3000; ++k) {
        const double offset = k % 50;  // within the default work area's reach (+-50 mm)
        std::vector<TaggedValue> values{
            TaggedValue(CCommonFlowMgr::TAG_CUT_CNT, 1 + k % 5), TaggedValue(CCommonFlowMgr::TAG_SPECIAL_CUT_CNT, 1),
            TaggedValue(CCommonFlowMgr::TAG_CYCLE_CNT, 1 + k % 3), TaggedValue(CCommonFlowMgr::TAG_CUT_SPEED, 800),
            TaggedValue(CCommonFlowMgr::TAG_OFFSET_X, offset), TaggedValue(CCommonFlowMgr::TAG_OFFSET_Y, offset)};
        TaggedValueBlock block(&values, 0, 5);
        m_Flow.LoadFromDocument(block);
        // Every 100th load also clears the offset, which the track's reads race in the same way.
        if (k % 100 == 0)
            m_Flow.ClearOffsetPt();
    }
    // Stops the track loop; the join comes before torn is read, so the thread's last count is
    // included.
    bDone = true;
    track.join();
    EXPECT_EQ(torn, 0);
}

// The cutting program's parameter file of a fresh module: 112 bytes, written through a temporary file.
TEST_F(CommonFlowTest, FlowParFileGoldenBytes)
{
    // The flow module is registered so the save writes its values. pop_back removes it again
    // before the ASSERT, so a failed save cannot leave it in the shared module list.
    g_ModuleDeviceMgr.AddModule(&m_Flow);
    const std::string path = m_Dir.File("CutPar/prog.par");
    bool bOk = CTaggedFile().SaveFlowParFile(path);
    auto& modules = const_cast<std::vector<CModule*>&>(g_ModuleDeviceMgr.GetModules());
    modules.pop_back();
    ASSERT_TRUE(bOk);
    // Each record starts with a 4-byte little-endian type: a type 0 marker adds one 4-byte number
    // (8 bytes), type 1 a tag and an int (12), type 2 a tag and a double (16). So 4 + 2 * 8 + 5 *
    // 12 + 2 * 16 = 112 bytes, and 800 = 0x0320 is written as 0x20, 0x03.
    const std::vector<uint8_t> expected = {
        0x09, 0, 0, 0,                                           // records
        0, 0, 0, 0, 1, 0, 0, 0,                                   // marker 1
        1, 0, 0, 0, 3, 0, 0, 0, 43, 0, 0, 0,                      // module id 43
        1, 0, 0, 0, 58, 0, 0, 0, 1, 0, 0, 0,                      // cut count
        1, 0, 0, 0, 59, 0, 0, 0, 1, 0, 0, 0,                      // special cut count
        1, 0, 0, 0, 60, 0, 0, 0, 1, 0, 0, 0,                      // cycle count
        1, 0, 0, 0, 0x3D, 0, 0, 0, 0x20, 0x03, 0, 0,              // cut speed 800
        2, 0, 0, 0, 53, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,          // offset x
        2, 0, 0, 0, 54, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,          // offset y
        0, 0, 0, 0, 2, 0, 0, 0,                                   // marker 2
    };
    EXPECT_EQ(expected.size(), 112u);
    EXPECT_EQ(m_Dir.ReadBytes("CutPar/prog.par"), expected);
    // With the module removed again, SaveFlowParFile returns false.
    EXPECT_FALSE(CTaggedFile().SaveFlowParFile(m_Dir.File("none.par")));
}

}  // namespace
