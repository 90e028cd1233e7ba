#include "core/logmgr.h"
#include "editor/mousetoolmgr.h"
#include "editor/viewmodel.h"
#include "marking/markareamgr.h"
#include "motion/pcich365mgr.h"
#include "production/dlgtest.h"
#include "production/tests/panelfixture.h"

#include <vector>

namespace {

class DebugPanel : public PanelFixture {
protected:
    CDlgTest m_Panel;
};

// Port numbers outside 0..15: the three port buttons do nothing and log nothing.
TEST_F(DebugPanel, PortsOutsideTheCardDoNothing)
{
    for (int port : {16, -1}) {
        SCOPED_TRACE(port);
        m_Panel.m_PortNum = port;
        m_Log.ClearLines();
        m_Panel.OnOpenPort();
        m_Panel.OnClosePort();
        m_Panel.OnReadPort();
        EXPECT_TRUE(m_Log.Lines().empty());
        EXPECT_EQ(m_Panel.m_strState, "状态: ");
    }
}

TEST_F(DebugPanel, ClosingAPortOfACardNotOpenLogsTheError)
{
    ASSERT_FALSE(g_pPciCh365Mgr->IsInit());
    m_Panel.m_PortNum = 3;
    m_Panel.OnClosePort();
    EXPECT_TRUE(m_Log.HasLine("关闭端口[m_PortNum] = 3.000000"));
    EXPECT_TRUE(m_Log.HasLine("[Error]Func : OpenPciPort---->PCI 卡未初始化"));
    m_Panel.OnReadPort();
    EXPECT_TRUE(m_Log.HasLine("[Error]Func : ReadPciPort---->PCI 卡未初始化"));
    EXPECT_EQ(m_Panel.m_strState, "状态: ");
}

TEST_F(DebugPanel, PortTestsNeedTheFactoryLevel)
{
    g_pAuthorityMgr->SetCurLevel(2);
    m_Panel.m_PortNum = 3;
    m_Panel.OnOpenPort();
    EXPECT_EQ(m_Ui.Messages(), std::vector<std::string>{"需要[厂家]权限!"});
    EXPECT_FALSE(m_Log.Mentions("打开端口"));
}

// "PCI Mark" copies every polyline 次数 times in memory and marks 循环 times: each has the range of the
// cut and cycle counts; outside it the button is refused with the field named and nothing is marked.
TEST_F(DebugPanel, PciMarkCountsOutsideTheirRangesMarkNothing)
{
    const struct {
        int times;
        int loops;
        const char* label;
    } cases[] = {{0, 1, "次数"},    {1001, 1, "次数"},    {20000000, 1, "次数"},
                 {1, 0, "循环"},    {1, 1001, "循环"},    {1, 20000000, "循环"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.times) + " " + std::to_string(c.loops));
        m_Panel.m_MarkTimes = c.times;
        m_Panel.m_MarkLoops = c.loops;
        m_Ui.Clear();
        m_Log.ClearLines();
        m_Panel.OnPciMark(false);
        EXPECT_EQ(m_Ui.Messages(), std::vector<std::string>{std::string("参数无效: ") + c.label + ", 参数未应用"});
        EXPECT_FALSE(m_Log.Mentions("NormalMarkByPciCard"));
    }
    m_Panel.m_MarkTimes = 1000;
    m_Panel.m_MarkLoops = 1000;
    m_Ui.Clear();
    m_Panel.OnPciMark(false);
    EXPECT_TRUE(m_Ui.Messages().empty());
    EXPECT_TRUE(m_Log.Mentions("NormalMarkByPciCard"));
}

// Enter is swallowed; Ctrl, Esc, the arrows, Delete, A, Y and Z go to the view on key-down, only Ctrl on
// key-up; everything else stays with the panel.
TEST_F(DebugPanel, KeyRouting)
{
    using R = CDlgTest::EKeyRoute;
    const struct {
        int vk;
        bool bDown;
        R route;
    } cases[] = {{CDlgTest::VK_RETURN, true, R::Swallow},          {CViewModel::VK_CONTROL, true, R::ToView},
                 {CViewModel::VK_ESCAPE, true, R::ToView},          {CViewModel::VK_LEFT, true, R::ToView},
                 {CViewModel::VK_UP, true, R::ToView},              {CViewModel::VK_RIGHT, true, R::ToView},
                 {CViewModel::VK_DOWN, true, R::ToView},            {CViewModel::VK_DELETE, true, R::ToView},
                 {'A', true, R::ToView},                            {'Y', true, R::ToView},
                 {'Z', true, R::ToView},                            {'B', true, R::ToDialog},
                 {CViewModel::VK_SPACE, true, R::ToDialog},         {CViewModel::VK_CONTROL, false, R::ToView},
                 {'A', false, R::ToDialog},                         {CDlgTest::VK_RETURN, false, R::ToDialog}};
    for (const auto& c : cases)
        EXPECT_EQ(CDlgTest::RouteKey(c.vk, c.bDown), c.route) << c.vk << (c.bDown ? " down" : " up");
}

// Without a blank the frame's command line shows the text with "_" at the caret; the first blank hands the
// whole text to the current tool and empties the box.
TEST_F(DebugPanel, CommandEdit)
{
    std::vector<std::string> inputs;
    int clears = 0;
    m_Panel.SetCmdLine([&](const std::string& t) { inputs.push_back(t); }, [&] { ++clears; });
    EXPECT_FALSE(m_Panel.OnCmdEditChange("12", 2));
    EXPECT_FALSE(m_Panel.OnCmdEditChange("125", 1));
    EXPECT_EQ(inputs, (std::vector<std::string>{"12_", "1_25"}));
    EXPECT_TRUE(m_Panel.OnCmdEditChange("125 ", 4));
    EXPECT_TRUE(m_Panel.m_strCmd.empty());
    EXPECT_EQ(clears, 0);  // no tool took it
    EXPECT_TRUE(m_Log.Lines().empty());  // the refusal goes to the debug file only
}

TEST_F(DebugPanel, MultiMarkWithNoProductsDoesNothingAfterTheQuestion)
{
    g_pProductMgr->CreateProducts(0);
    m_Ui.QueueAnswer(true);
    m_Panel.OnPciMultiMark(false);
    EXPECT_EQ(m_Ui.Questions(), std::vector<std::string>{"Start PCI MultiMark?"});
    EXPECT_FALSE(m_Log.Mentions("MultipleAreaMark"));
}

// A product whose run ends stopped, refused or failed ends the loop: the products after it are not run.
TEST_F(DebugPanel, AStoppedProductEndsMultiMarkAndCut)
{
    ASSERT_FALSE(g_pMarkAreaMgr->HasWorkData());  // the first product's run fails: no area has work data
    m_Ui.QueueAnswer(true);
    m_Panel.OnPciMultiMark(false);
    m_Ui.QueueAnswer(true);
    m_Panel.OnPlatformCut(false);
    int marks = 0, cuts = 0;
    for (const std::string& line : m_Log.Lines()) {
        marks += line.find("MultipleAreaMark") != std::string::npos;
        cuts += line.find("CutShapeByPlatform") != std::string::npos;
    }
    EXPECT_EQ(marks, 1);
    EXPECT_EQ(cuts, 1);
}

// While a run holds the working state, the data buttons refuse with "error : 设备工作中".
TEST_F(DebugPanel, RunRefusals)
{
    int dialogs = 0;
    m_Panel.SetDialogRunner(CDlgTest::EDialog::ObjComponent, [&] { ++dialogs; });
    m_Panel.SetDialogRunner(CDlgTest::EDialog::MarkArea, [&] { ++dialogs; });
    const struct {
        const char* name;
        std::function<void(CDlgTest&)> act;
    } cases[] = {
        {"ObjComp设置", [](CDlgTest& p) { p.OnObjComponent(); }},
        {"MarkArea设置", [](CDlgTest& p) { p.OnMarkArea(); }},
        {"Creat Obj By Shape", [](CDlgTest& p) { p.OnCreatObjByShape(); }},
        {"DXF", [](CDlgTest& p) { p.OnDxf(); }},
        {"PLT", [](CDlgTest& p) { p.OnPlt(); }},
        {"Read Obj", [](CDlgTest& p) { p.OnReadObj(); }},
        {"Save Obj", [](CDlgTest& p) { p.OnSaveObj(); }},
        {"MAK", [](CDlgTest& p) { p.OnMak(); }},
        {"指定mark", [](CDlgTest& p) { p.OnSetMark(); }},
        {"位置调整", [](CDlgTest& p) { p.OnAdjustPos(); }},
    };
    HoldRun();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_Ui.Clear();
        c.act(m_Panel);
        EXPECT_EQ(m_Ui.Messages(), std::vector<std::string>{"error : 设备工作中"});
        EXPECT_TRUE(m_Ui.Questions().empty());
    }
    EXPECT_EQ(dialogs, 0);
}

// While the line runs automatically the buttons that switch the laser or an output, move the platform or change
// what a track cuts refuse with the running-state message; nothing is asked or opened.
TEST_F(DebugPanel, MachineButtonsAreRefusedWhileTheLineRuns)
{
    int dialogs = 0;
    m_Panel.SetDialogRunner(CDlgTest::EDialog::ObjComponent, [&] { ++dialogs; });
    m_Panel.SetDialogRunner(CDlgTest::EDialog::MarkArea, [&] { ++dialogs; });
    m_Panel.m_PortNum = 3;
    const struct {
        const char* name;
        std::function<void(CDlgTest&)> act;
        const char* action;
    } cases[] = {
        {"打开", [](CDlgTest& p) { p.OnOpenPort(); }, "开关激光"},
        {"关闭", [](CDlgTest& p) { p.OnClosePort(); }, "开关激光"},
        {"PCI Mark", [](CDlgTest& p) { p.OnPciMark(false); }, "开关激光"},
        {"PCI MultiMark", [](CDlgTest& p) { p.OnPciMultiMark(false); }, "开关激光"},
        {"校准振镜vision.dat", [](CDlgTest& p) { p.OnMeasureVision(); }, "开关激光"},
        {"Platfrom Cut", [](CDlgTest& p) { p.OnPlatformCut(false); }, "移动电机"},
        {"Obj 观察", [](CDlgTest& p) { p.OnObjView(); }, "移动电机"},
        {"ObjComp设置", [](CDlgTest& p) { p.OnObjComponent(); }, "修改加工数据"},
        {"MarkArea设置", [](CDlgTest& p) { p.OnMarkArea(); }, "修改加工数据"},
        {"Creat Obj By Shape", [](CDlgTest& p) { p.OnCreatObjByShape(); }, "修改加工数据"},
        {"DXF", [](CDlgTest& p) { p.OnDxf(); }, "修改加工数据"},
        {"PLT", [](CDlgTest& p) { p.OnPlt(); }, "修改加工数据"},
        {"Read Obj", [](CDlgTest& p) { p.OnReadObj(); }, "修改加工数据"},
        {"MAK", [](CDlgTest& p) { p.OnMak(); }, "修改加工数据"},
        {"指定mark", [](CDlgTest& p) { p.OnSetMark(); }, "修改加工数据"},
        {"位置调整", [](CDlgTest& p) { p.OnAdjustPos(); }, "修改加工数据"},
    };
    ASSERT_TRUE(g_Track1.StartAutoRun());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_Ui.Clear();
        m_Log.ClearLines();
        c.act(m_Panel);
        EXPECT_EQ(m_Ui.Messages(), std::vector<std::string>{std::string("自动运行中,不能") + c.action + "!"});
        EXPECT_TRUE(m_Ui.Questions().empty());
        EXPECT_FALSE(m_Log.Mentions("端口"));
        EXPECT_FALSE(m_Log.Mentions("Fuc---->"));
    }
    EXPECT_EQ(dialogs, 0);
}

TEST_F(DebugPanel, LevelsOfTheDataButtons)
{
    int dialogs = 0;
    m_Panel.SetDialogRunner(CDlgTest::EDialog::ObjComponent, [&] { ++dialogs; });
    g_pAuthorityMgr->SetCurLevel(0);
    const struct {
        const char* name;
        std::function<void(CDlgTest&)> act;
        const char* level;
    } cases[] = {
        {"MAK", [](CDlgTest& p) { p.OnMak(); }, "操作员"},
        {"位置调整", [](CDlgTest& p) { p.OnAdjustPos(); }, "操作员"},
        {"ObjComp设置", [](CDlgTest& p) { p.OnObjComponent(); }, "管理员"},
        {"DXF", [](CDlgTest& p) { p.OnDxf(); }, "管理员"},
        {"MarkArea设置", [](CDlgTest& p) { p.OnMarkArea(); }, "厂家"},
        {"PCI Mark", [](CDlgTest& p) { p.OnPciMark(false); }, "厂家"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_Ui.Clear();
        c.act(m_Panel);
        EXPECT_EQ(m_Ui.Messages(), std::vector<std::string>{std::string("需要[") + c.level + "]权限!"});
    }
    EXPECT_EQ(dialogs, 0);
}

TEST_F(DebugPanel, ButtonColours)
{
    EXPECT_EQ(CDlgTest::GetButtonColor(1110), RGB(0, 255, 0));
    EXPECT_EQ(CDlgTest::GetButtonColor(1048), RGB(255, 55, 120));
    EXPECT_EQ(CDlgTest::GetButtonColor(1062), RGB(29, 241, 135));
    EXPECT_EQ(CDlgTest::GetButtonColor(1108), RGB(153, 217, 234));
    EXPECT_EQ(CDlgTest::GetButtonColor(1067), RGB(0x99, 0xD8, 0xEA));
}

}  // namespace
