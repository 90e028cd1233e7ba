// Command lines: the keyword order, comments, parameters, Par0, the creators' lists and the lines that
// cannot be built.
#include "flows/tests/flowstest.h"
#include "flows/workcmdfactory.h"
#include "flows/workcmdinvoker.h"
#include "marking/laser.h"
#include "motion/devicestate.h"

#include <set>

namespace {

class FactoryTest : public FlowsTest {
protected:
    // Builds the lines into the shared work list without running them, inside a guard for a
    // MoveAxis action, and returns the built commands' descriptions.
    std::vector<std::string> Build(const std::vector<std::string>& lines)
    {
        CWorkRunGuard guard(EMachineAction::MoveAxis);
        CWorkCmdInvoker().BuildCmdList(lines);
        return Describe(GetWorkCmdList());
    }
    // Names port 0 "激光" and port 16 "上料到位", the ports the lines below refer to.
    void NamePorts()
    {
        m_Ports->m_PciPortVec[0].first = "激光";
        m_Ports->m_PciPortVec[16].first = "上料到位";
    }
};

// GetPar(n) reads between "Par<n>[" and the next "]". Par1 does not match inside Par10, and an
// empty, missing or reversed bracket gives "". Par0 is read like any other. StrIsTrue takes only
// "TRUE" as true, and StrToInt reads the leading digits of "12ms".
TEST(CreaterPar, ParameterTable)
{
    struct {
        const char* line;
        int n;
        const char* value;
    } cases[] = {
        {"CmdName[CMD_MSG] Par1[hello]", 1, "hello"},
        {"CmdName[CMD_MSG] Par10[ten] Par1[one]", 1, "one"},  // Par1 is not the start of Par10
        {"CmdName[CMD_MSG] Par10[ten]", 1, ""},
        {"CmdName[CMD_MSG] Par10[ten]", 10, "ten"},
        {"CmdName[CMD_MSG] Par1[]", 1, ""},
        {"CmdName[CMD_MSG] Par1]x[", 1, ""},  // "]" before "["
        {"CmdName[CMD_MSG] Par1", 1, ""},
        {"CmdName[CMD_MSG] Par2[b] Par1[a]", 2, "b"},
        {"CmdName[CMD_MSG]", 0, ""},
        {"CmdName[CMD_MSG] Par0[250]", 0, "250"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CCreaterWorkCmd(c.line).GetPar(c.n), c.value) << c.line << " Par" << c.n;
    EXPECT_TRUE(StrIsTrue("TRUE"));
    EXPECT_FALSE(StrIsTrue("true"));
    EXPECT_EQ(StrToInt("12ms"), 12);
}

TEST_F(FactoryTest, KeywordAndLineTable)
{
    NamePorts();
    // The product point (12, -7) is the TO_WORK_PT target.
    m_Platform->m_ProductPoint_x = 12;
    m_Platform->m_ProductPoint_y = -7;
    using S = std::vector<std::string>;
    struct {
        const char* line;
        S cmds;
    } cases[] = {
        {"CmdName[CMD_MOTOR_TO_MACHINE_ORIGIN] Par1[X2]", {"HomeX2"}},
        {"CmdName[CMD_MOTOR_TO_OFFSET_POS] Par1[Y]", {"OffsetY"}},
        {"CmdName[CMD_MOTOR_CHECK_LIMIT]", {}},
        {"CmdName[CMD_PCI_PORT_CHECK] Par1[上料到位] Par2[TRUE] Par3[100]", {"Check 上料到位 on 100"}},
        {"CmdName[CMD_PCI_PORT_CHECK] Par1[上料到位] Par2[true] Par3[-5]", {"Check 上料到位 off 0"}},
        {"CmdName[CMD_PCI_PORT_SWITCH] Par1[激光] Par2[TRUE]", {"On 激光"}},
        {"CmdName[CMD_PCI_PORT_SWITCH] Par1[激光]", {"Off 激光"}},
        {"CmdName[CMD_DEVICE_PAR_RESET]", {"ParReset"}},
        {"CmdName[CMD_PLATFORM_MOVE] Par1[TO_ORIGIN]", {"Move(0,0>0,0)"}},
        {"CmdName[CMD_PLATFORM_MOVE] Par1[TO_WORK_PT]", {"Move(0,0>12,-7)"}},
        {"CmdName[CMD_PLATFORM_MOVE] Par1[ELSEWHERE]", {}},
        {"CmdName[CMD_PLATFORM_MOVE]", {}},
        {"CmdName[CMD_AUTO_CATCH_MARK_FLOW]", {}},
        {"CmdName[CMD_CATCH_MARK] CMD_MSG Par1[x]", {}},  // row 11 before row 12
        {"CmdName[CMD_MSG] Par1[hi] CMD_WORK_START", {"Msg hi"}},
        {"CmdName[CMD_MSG] Par1[http://host]", {}},  // a comment
        {"CmdName[CMD_WORK_END]", {"End"}},
        {"CmdName[CMD_WORK_START]", {"Start"}},
        {"CmdName[cmd_work_start]", {}},
        {"", {}},
    };
    // These lines build nothing: an unknown or lowercase keyword, an unknown or missing move
    // target, CMD_MOTOR_CHECK_LIMIT and an empty line. A port check with lowercase "true" checks
    // for off, and its -5 becomes 0. A switch without Par2 switches off. CMD_MSG wins over a
    // CMD_WORK_START later in the line.
    for (const auto& c : cases)
        EXPECT_EQ(Build({c.line}), c.cmds) << c.line;
}

TEST_F(FactoryTest, Par0IsTheAfterDelayUntilAPlatformMoveTakesTheSettlingDelay)
{
    NamePorts();
    Build({"CmdName[CMD_PCI_PORT_SWITCH] Par0[500] Par1[激光]", "CmdName[CMD_PLATFORM_MOVE] Par0[500] Par1[TO_ORIGIN]"});
    ASSERT_EQ(GetWorkCmdList().size(), 2u);
    // Par0 gives both commands an after-delay of 500.
    EXPECT_EQ(GetWorkCmdList()[0]->GetDelayAfter(), 500);
    EXPECT_EQ(GetWorkCmdList()[1]->GetDelayAfter(), 500);
    m_Platform->m_MoveDelay = 120;
    // Running the platform move replaces its delay with the platform's settling delay of 120.
    GetWorkCmdList()[1]->Run(false);
    EXPECT_EQ(GetWorkCmdList()[1]->GetDelayAfter(), 120);
}

// An unknown motor or port fails its line: the error is shown and nothing of the lines runs.
TEST_F(FactoryTest, ALineThatFailsToBuildRunsNothing)
{
    NamePorts();
    struct {
        const char* bad;
        const char* message;
    } cases[] = {
        {"CmdName[CMD_MOTOR_TO_MACHINE_ORIGIN] Par1[W]", "电机[W]不存在"},
        {"CmdName[CMD_MOTOR_TO_OFFSET_POS] Par1[]", "电机[]不存在"},
        {"CmdName[CMD_PCI_PORT_SWITCH] Par1[红灯] Par2[TRUE]", "端口[红灯]不存在"},
        {"CmdName[CMD_PCI_PORT_CHECK] Par1[nowhere]", "端口[nowhere]不存在"},
    };
    for (const auto& c : cases) {
        m_Ui.Clear();
        // Cleared each case, so a ParReset that ran before the bad line would show as inited.
        GetDeviceState()->SetInited(false);
        CWorkCmdInvoker invoker;
        // The bad line sits between two good ones; the build fails as a whole, so not even the
        // first ParReset runs.
        invoker.ExcuteCmdLines({"CmdName[CMD_DEVICE_PAR_RESET]", c.bad, "CmdName[CMD_DEVICE_PAR_RESET]"});
        EXPECT_TRUE(invoker.IsStop()) << c.bad;
        EXPECT_FALSE(GetDeviceState()->IsInited()) << c.bad;
        EXPECT_EQ(m_Ui.Messages(), std::vector<std::string>{c.message});
        EXPECT_TRUE(GetWorkCmdList().empty());
        EXPECT_EQ(GetDeviceState()->GetState(), 0);
    }
    // The same line on its own builds, runs and inits the device; an empty list runs nothing and
    // leaves the state at 0.
    CWorkCmdInvoker invoker;
    invoker.ExcuteCmdLines({"CmdName[CMD_DEVICE_PAR_RESET]"});
    EXPECT_FALSE(invoker.IsStop());
    EXPECT_TRUE(GetDeviceState()->IsInited());
    invoker.ExcuteCmdLines({});
    EXPECT_EQ(GetDeviceState()->GetState(), 0);
}

TEST_F(FactoryTest, CutFlowFollowsEveryPolylineWithTheLaserOffNeverSkipped)
{
    g_pLaser->m_LaserCoord_x = 100;
    AddArea({0, 0});
    {
        auto lock = g_pMarkAreaMgr->LockAreas();
        CMarkArea& area = g_pMarkAreaMgr->GetAreaVec()[0];
        area.m_bCollectByObj = true;
        // Three polylines: one of three points, one of a single point and an empty one.
        area.m_WorkData = {{{1, 1}, {2, 1}, {2, 2}}, {{5, 5}}, {}};
    }
    using S = std::vector<std::string>;
    // Each polyline gets a move and wait to its first point, laser on, a move and wait per further
    // point, then "Off 激光!". The single point gets on and off with nothing between, and the empty
    // one still gets its off command.
    EXPECT_EQ(Build({"CmdName[CMD_CUT_FLOW]"}),
              (S{"Move(1,1>100,0)", "WaitXY", "On 激光", "Move(2,1>100,0)", "WaitXY", "Move(2,2>100,0)", "WaitXY",
                 "Off 激光!", "Move(5,5>100,0)", "WaitXY", "On 激光", "Off 激光!", "Off 激光!"}));
    g_pLaser->m_LaserCoord_x = 0;
}

class CProductServices : public CFlowsServices {
public:
    int GetProductCnt() override { return 3; }
    // GetProduct returns the numbers 1 to 3 as pointers; IsProductSel treats the second as
    // unselected.
    CProduct* GetProduct(int idx) override { return reinterpret_cast<CProduct*>(intptr_t(idx + 1)); }
    bool IsProductSel(CProduct* p) override { return p != GetProduct(1); }
    void SetCurProductIdx(int idx) override { m_CurIdx.push_back(idx); }
    int GetFocalAdjustCnt() override { return m_Cnt; }
    double GetFocalAdjustDis() override { return m_Dis; }
    std::vector<int> m_CurIdx;
    int m_Cnt = 2;
    double m_Dis = 0.5;
};

// Each area with data is brought under the laser by its real base point, then marked n + 1 times with the
// focus steps between and back after.
TEST_F(FactoryTest, MarkFlowMovesEachAreasRealBasePointUnderTheLaser)
{
    CProductServices products;
    SetFlowsServices(&products);
    g_pLaser->m_LaserCoord_x = 50;
    g_pLaser->m_LaserCoord_y = 20;
    AddArea({10, 0});
    AddArea({40, 0});
    {
        auto lock = g_pMarkAreaMgr->LockAreas();
        auto& areas = g_pMarkAreaMgr->GetAreaVec();
        areas[0].m_bCollectByObj = true;
        areas[0].SetRealBasePt({11, 1});
        areas[0].m_WorkData = {{{0, 0}, {1, 1}}};
        areas[1].m_bCollectByObj = true;  // no data: no commands
    }
    using S = std::vector<std::string>;
    // With two focus steps of 0.5, the area is marked 3 times with a +0.5 Z step and its wait
    // between marks, then two -0.5 steps bring Z back. Products 0 and 2 are selected, so the list
    // appears twice.
    S one{"Move(11,1>50,20)", "WaitXYZ", "Mark0", "Z+=0.5", "WaitZ", "Mark0", "Z+=0.5", "WaitZ", "Mark0",
          "Z+=-0.5", "WaitZ", "Z+=-0.5", "WaitZ"};
    S two = one;
    two.insert(two.end(), one.begin(), one.end());
    EXPECT_EQ(Build({"CmdName[CMD_MARK_FLOW]"}), two);
    // SetCurProductIdx is called only for the selected products.
    EXPECT_EQ(products.m_CurIdx, (std::vector<int>{0, 2}));
    // With a focus distance of 0, no Z steps are made and the move waits for XY only.
    products.m_Dis = 0;
    EXPECT_EQ(Build({"CmdName[CMD_MARK_FLOW]"}), (S{"Move(11,1>50,20)", "WaitXY", "Mark0", "Mark0", "Mark0",
                                                   "Move(11,1>50,20)", "WaitXY", "Mark0", "Mark0", "Mark0"}));
    g_pLaser->m_LaserCoord_x = g_pLaser->m_LaserCoord_y = 0;
}

// Every mark of a command line's marking flow follows a wait for the axes moved since the last wait: the
// platform (with Z while focus steps are in use) after each area's move, Z after each focus step. A focus step
// is sent only to a Z at rest (the card refuses a move of a running axis), and the flow ends with Z at rest.
TEST_F(FactoryTest, MarkFlowMarksOnlyAtStandstill)
{
    CProductServices products;
    SetFlowsServices(&products);
    AddArea({10, 0});
    {
        auto lock = g_pMarkAreaMgr->LockAreas();
        CMarkArea& area = g_pMarkAreaMgr->GetAreaVec()[0];
        area.m_bCollectByObj = true;
        area.m_WorkData = {{{0, 0}, {1, 1}}};
    }
    // Checked without focus steps and with two.
    for (int cnt : {0, 2}) {
        products.m_Cnt = cnt;
        const std::vector<std::string> cmds = Build({"CmdName[CMD_MARK_FLOW]"});
        // A Move sets X and Y moving; a Z step must find Z at rest and then sets it moving. A Wait
        // stops the axes its text names, and a Mark needs every axis stopped.
        std::set<char> moved;  // the axes moved since a wait for them
        for (const std::string& cmd : cmds) {
            if (cmd.rfind("Move", 0) == 0) {
                moved.insert({'X', 'Y'});
            } else if (cmd.rfind("Z+=", 0) == 0) {
                EXPECT_EQ(moved.count('Z'), 0u) << cnt << ": " << cmd << " while Z may still move";
                moved.insert('Z');
            } else if (cmd.rfind("Wait", 0) == 0) {
                std::erase_if(moved, [&](char axis) { return cmd.find(axis) != std::string::npos; });
            } else if (cmd.rfind("Mark", 0) == 0) {
                EXPECT_TRUE(moved.empty()) << cnt << ": " << cmd << " while an axis may still move";
            }
        }
        EXPECT_TRUE(moved.empty()) << cnt << ": the flow ends with an axis moving";
    }
}

}  // namespace
