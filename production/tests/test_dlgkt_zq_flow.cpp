#include "core/logmgr.h"
#include "core/modulemgr.h"
#include "flows/commonflowmgr.h"
#include "marking/markareamgr.h"
#include "marking/workareamgr.h"
#include "production/dlgkt_zq_flow.h"
#include "production/tests/panelfixture.h"
#include "production/tests/sha256.h"

#include <cstring>
#include <filesystem>
#include <thread>
#include <vector>

namespace {

// The work area of a test; the default one again afterwards.
class CWorkAreaScope {
public:
    CWorkAreaScope(double w, double h)
    {
        g_pWorkAreaMgr->m_WorkRectSize_w = w;
        g_pWorkAreaMgr->m_WorkRectSize_h = h;
        g_pWorkAreaMgr->Init();
    }
    ~CWorkAreaScope()
    {
        g_pWorkAreaMgr->m_WorkRectSize_w = 100;
        g_pWorkAreaMgr->m_WorkRectSize_h = 100;
        g_pWorkAreaMgr->Init();
    }
};

class LineFlowPanel : public PanelFixture {
protected:
    ~LineFlowPanel() override { g_pCommonFlowMgr->SetCutPar(m_SavedCutPar); }
    CLineFlowView Refresh() const
    {
        CLineFlowView view;
        EXPECT_TRUE(m_Panel.RefreshState(view));
        return view;
    }
    CDlgKT_ZQ_Flow m_Panel;
    const CCutPar m_SavedCutPar = g_pCommonFlowMgr->GetCutPar();  // the values the applied ones replace
};

// Each step colours one of the six step buttons (上料, 等待, 识别定位, 激光切割, 去边框, 下料); every other
// step leaves all six light blue.
TEST_F(LineFlowPanel, StepColours)
{
    using P = CDlgKT_ZQ_Flow;
    const struct {
        int step;
        int button;  // -1: none
        COLORREF color;
    } cases[] = {{3, 0, P::kGreen}, {5, 0, P::kYellow}, {7, 1, P::kGreen},  {8, 1, P::kGreen},
                 {9, 2, P::kGreen}, {11, 2, P::kRed},   {12, 3, P::kGreen}, {13, 3, P::kYellow},
                 {16, 4, P::kGreen}, {20, 5, P::kGreen}, {0, -1, 0},        {4, -1, 0},
                 {14, -1, 0},       {21, -1, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.step);
        g_Track1.SetStep(c.step);
        g_Track2.SetStep(c.step == 3 ? 20 : 3);
        const CLineFlowView view = Refresh();
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(view.m_Steps[0][i], i == c.button ? c.color : P::kLightBlue) << "button " << i;
        EXPECT_EQ(view.m_Step[0], c.step);
        EXPECT_EQ(view.m_Steps[1][c.step == 3 ? 5 : 0], P::kGreen);
    }
}

// "手动上料完成": grey in full-automatic mode whatever the steps; semi-automatic: pink for a track in step 3.
TEST_F(LineFlowPanel, ManualLoadButtons)
{
    using P = CDlgKT_ZQ_Flow;
    const struct {
        bool bFullAuto;
        int step1, step2;
        COLORREF c1, c2;
    } cases[] = {{true, 3, 3, P::kGrey, P::kGrey},
                 {false, 0, 3, P::kGrey, P::kPink},
                 {false, 3, 5, P::kPink, P::kGrey},
                 {false, 4, 4, P::kGrey, P::kGrey}};
    for (const auto& c : cases) {
        g_pProgram_QM_ZQ->SetFullAuto(c.bFullAuto);
        g_Track1.SetStep(c.step1);
        g_Track2.SetStep(c.step2);
        const CLineFlowView view = Refresh();
        EXPECT_EQ(view.m_ManualLoadDone[0], c.c1);
        EXPECT_EQ(view.m_ManualLoadDone[1], c.c2);
    }
}

// The start button: green (initialised) or light blue with "开始"; yellow "停止" while its track runs, and
// "半自动模式" is then disabled. "初始化" follows the device state, "选择加工" the select-work flag.
TEST_F(LineFlowPanel, StartButtonsAndSharedColours)
{
    using P = CDlgKT_ZQ_Flow;
    CLineFlowView view = Refresh();
    EXPECT_EQ(view.m_Start[0].m_Color, P::kGreen);
    EXPECT_STREQ(view.m_Start[0].m_pText, "开始");
    EXPECT_EQ(view.m_Init, P::kGreen);
    EXPECT_EQ(view.m_SelWork, P::kTeal);
    EXPECT_TRUE(view.m_bModeEnabled);
    ASSERT_TRUE(g_Track2.StartAutoRun());
    g_pProgram_QM_ZQ->SetSelWork(true);
    GetDeviceState()->SetInited(false);
    view = Refresh();
    EXPECT_EQ(view.m_Start[0].m_Color, P::kLightBlue);
    EXPECT_EQ(view.m_Start[1].m_Color, P::kYellow);
    EXPECT_STREQ(view.m_Start[1].m_pText, "停止");
    EXPECT_EQ(view.m_Init, P::kRed);
    EXPECT_EQ(view.m_SelWork, P::kPink);
    EXPECT_FALSE(view.m_bModeEnabled);
    EXPECT_EQ(view.m_CutTime, "00:00:00");
}

TEST_F(LineFlowPanel, NothingIsReadOnceTheProgramExits)
{
    g_bAppExit = true;
    CLineFlowView view;
    EXPECT_FALSE(m_Panel.RefreshState(view));
    g_bAppExit = false;
}

TEST_F(LineFlowPanel, FieldsStartAtTheirInitialValues)
{
    EXPECT_FLOAT_EQ(m_Panel.m_CutSpeed, 800);
    EXPECT_EQ(m_Panel.m_CutCnt, 1);
    EXPECT_EQ(m_Panel.m_SpecialCutCnt, 1);
    EXPECT_EQ(m_Panel.m_CycleCnt, 1);
    EXPECT_EQ(m_Panel.m_Offset.x, 0);
    EXPECT_EQ(m_Panel.m_Offset.y, 0);
}

// Level 1 for what moves the machine, starts work or writes a file; level 2 for "保存MAK" and "特殊对象";
// "停止", "循环停止" and "用户登陆" need none. Logged out, each refused action only shows the rights message.
TEST_F(LineFlowPanel, LevelsOfTheButtons)
{
    const struct {
        const char* name;
        std::function<void(CDlgKT_ZQ_Flow&)> act;
        const char* level;
    } cases[] = {
        {"初始化", [](CDlgKT_ZQ_Flow& p) { p.OnInitDevice(); }, "操作员"},
        {"开始", [](CDlgKT_ZQ_Flow& p) { p.OnStartStop(1); }, "操作员"},
        {"等待", [](CDlgKT_ZQ_Flow& p) { p.OnStepButton(1, 1); }, "操作员"},
        {"手动上料完成", [](CDlgKT_ZQ_Flow& p) { p.OnManualLoadDone(1); }, "操作员"},
        {"夹紧气缸", [](CDlgKT_ZQ_Flow& p) { p.OnTray(1); }, "操作员"},
        {"清零", [](CDlgKT_ZQ_Flow& p) { p.OnClearCnt(1); }, "操作员"},
        {"打开DXF", [](CDlgKT_ZQ_Flow& p) { p.OpenProgram(true); }, "操作员"},
        {"打开MAK", [](CDlgKT_ZQ_Flow& p) { p.OpenProgram(false); }, "操作员"},
        {"应用参数", [](CDlgKT_ZQ_Flow& p) { p.OnApplyPar({"1", "1", "1", "1", "0", "0"}); }, "操作员"},
        {"选择加工", [](CDlgKT_ZQ_Flow& p) { p.OnSelWork(); }, "操作员"},
        {"半自动模式", [](CDlgKT_ZQ_Flow& p) { p.OnFullAutoBox(true); }, "操作员"},
        {"保存MAK", [](CDlgKT_ZQ_Flow& p) { p.OnSaveMak(); }, "管理员"},
        {"特殊对象", [](CDlgKT_ZQ_Flow& p) { p.OnSpecialObj(); }, "管理员"},
    };
    g_pAuthorityMgr->SetCurLevel(0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_Ui.Clear();
        c.act(m_Panel);
        EXPECT_EQ(m_Ui.Messages(), std::vector<std::string>{std::string("需要[") + c.level + "]权限!"});
        EXPECT_TRUE(m_Ui.Questions().empty());
    }
    EXPECT_FALSE(g_pProgram_QM_ZQ->IsSelWork());
    EXPECT_TRUE(g_pProgram_QM_ZQ->IsFullAuto());
    EXPECT_FALSE(m_Panel.IsTrayOpen(1));
    EXPECT_FALSE(g_Track1.IsAutoRun());
}

// While a track runs automatically, "等待", "打开DXF", "打开MAK", "保存MAK", "加工区域", "用户登陆" and
// "位置调整" do nothing, without a message.
TEST_F(LineFlowPanel, GatesWhileATrackRuns)
{
    int dialogs = 0;
    m_Panel.SetLoginDialog([&] { ++dialogs; });
    m_Panel.SetMarkAreaDialog([&] { ++dialogs; });
    m_Panel.SetAdjustPosDialog([&] { ++dialogs; });
    ASSERT_TRUE(g_Track2.StartAutoRun());
    g_Track1.SetStep(9);
    m_Panel.OnStepButton(1, 1);
    m_Panel.OpenProgram(true);
    m_Panel.OpenProgram(false);
    m_Panel.OnSaveMak();
    m_Panel.OnMarkArea();
    m_Panel.OnUserLogin();
    m_Panel.OnAdjustPos();
    EXPECT_EQ(dialogs, 0);
    EXPECT_EQ(g_Track1.GetStep(), 9);
    EXPECT_TRUE(m_Ui.Messages().empty());
    EXPECT_TRUE(m_Ui.Questions().empty());
    g_Track2.StartAutoRun();
    m_Panel.OnMarkArea();
    m_Panel.OnUserLogin();
    EXPECT_EQ(dialogs, 2);
}

TEST_F(LineFlowPanel, StopAndCycleStopNeedNoLevel)
{
    ASSERT_TRUE(g_Track1.StartAutoRun());
    g_pAuthorityMgr->SetCurLevel(0);
    m_Panel.OnCycleStop(1, true);
    EXPECT_TRUE(m_Panel.IsCycleStopChecked(1));
    m_Panel.OnStartStop(1);
    EXPECT_FALSE(g_Track1.IsAutoRun());
    EXPECT_TRUE(m_Ui.Messages().empty());
}

// While a command run holds the working state, actions that change the drawing, areas, components or cut
// values refuse with "error : 设备工作中".
TEST_F(LineFlowPanel, RunRefusals)
{
    int dialogs = 0;
    m_Panel.SetMarkAreaDialog([&] { ++dialogs; });
    m_Panel.SetAdjustPosDialog([&] { ++dialogs; });
    const struct {
        const char* name;
        std::function<void(CDlgKT_ZQ_Flow&)> act;
    } cases[] = {
        {"打开DXF", [](CDlgKT_ZQ_Flow& p) { p.OpenProgram(true); }},
        {"打开MAK", [](CDlgKT_ZQ_Flow& p) { p.OpenProgram(false); }},
        {"特殊对象", [](CDlgKT_ZQ_Flow& p) { p.OnSpecialObj(); }},
        {"加工区域", [](CDlgKT_ZQ_Flow& p) { p.OnMarkArea(); }},
        {"位置调整", [](CDlgKT_ZQ_Flow& p) { p.OnAdjustPos(); }},
        {"应用参数", [](CDlgKT_ZQ_Flow& p) { p.OnApplyPar({"5", "6", "7", "8", "9", "10"}); }},
    };
    HoldRun();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_Ui.Clear();
        c.act(m_Panel);
        EXPECT_EQ(m_Ui.Messages(), std::vector<std::string>{"error : 设备工作中"});
    }
    EXPECT_EQ(dialogs, 0);
    EXPECT_NE(g_pCommonFlowMgr->GetCutCnt(), 6);
}

// A press on "半自动模式" that arrives while a track runs shows the message, changes no line setting, and the
// box shows the line's mode again; otherwise the box sets the mode.
TEST_F(LineFlowPanel, SemiAutomaticBoxReturnsToTheLinesModeWhenRefused)
{
    ASSERT_TRUE(g_Track1.StartAutoRun());
    EXPECT_FALSE(m_Panel.OnFullAutoBox(true));
    EXPECT_TRUE(g_pProgram_QM_ZQ->IsFullAuto());
    EXPECT_TRUE(m_Ui.ShowedMsg("自动运行中,不能切换模式!"));
    g_Track1.StartAutoRun();
    ASSERT_FALSE(g_Track1.IsAutoRun());
    EXPECT_TRUE(m_Panel.OnFullAutoBox(true));
    EXPECT_FALSE(g_pProgram_QM_ZQ->IsFullAuto());
    EXPECT_FALSE(m_Panel.OnFullAutoBox(false));
    EXPECT_TRUE(g_pProgram_QM_ZQ->IsFullAuto());
}

TEST_F(LineFlowPanel, TrayButtonOpensThenClampsPerTrack)
{
    m_Panel.OnTray(1);
    EXPECT_TRUE(m_Panel.IsTrayOpen(1));
    m_Panel.OnTray(1);
    EXPECT_FALSE(m_Panel.IsTrayOpen(1));
    EXPECT_FALSE(m_Panel.IsTrayOpen(2));
}

// "夹紧气缸" of either track while the line runs automatically is refused by the machine gate as a work change:
// nothing is sent and the panel's tray state stays as it was.
TEST_F(LineFlowPanel, TrayStateStaysWhenTheTrayIsRefused)
{
    ASSERT_TRUE(g_Track1.StartAutoRun());
    m_Panel.OnTray(1);
    EXPECT_FALSE(m_Panel.IsTrayOpen(1));
    m_Panel.OnTray(2);
    EXPECT_FALSE(m_Panel.IsTrayOpen(2));
    EXPECT_EQ(m_Ui.Messages(), (std::vector<std::string>(2, "自动运行中,不能修改加工数据!")));
    g_Track1.StopAutoRun();
    m_Panel.OnTray(1);
    EXPECT_TRUE(m_Panel.IsTrayOpen(1));
}

// While the line runs automatically "初始化" and "特殊对象" refuse with the running-state message; while a
// stopped track holds the gantry (a manual catch or cut) the buttons that change what it cuts refuse with the
// holder's message. Nothing opens or changes.
TEST_F(LineFlowPanel, MachineButtonsAskTheMachineGate)
{
    int dialogs = 0;
    m_Panel.SetMarkAreaDialog([&] { ++dialogs; });
    m_Panel.SetAdjustPosDialog([&] { ++dialogs; });
    ASSERT_TRUE(g_Track1.StartAutoRun());
    m_Panel.OnInitDevice();
    m_Panel.OnSpecialObj();
    EXPECT_EQ(m_Ui.Messages(), (std::vector<std::string>{"自动运行中,不能初始化设备!", "自动运行中,不能修改加工数据!"}));
    g_Track1.StopAutoRun();
    g_CurWorkTrack = 2;
    const struct {
        const char* name;
        std::function<void(CDlgKT_ZQ_Flow&)> act;
        const char* msg;
    } cases[] = {
        {"初始化", [](CDlgKT_ZQ_Flow& p) { p.OnInitDevice(); }, "轨道2占用平台,不能初始化设备!"},
        {"打开DXF", [](CDlgKT_ZQ_Flow& p) { p.OpenProgram(true); }, "轨道2占用平台,不能修改加工数据!"},
        {"打开MAK", [](CDlgKT_ZQ_Flow& p) { p.OpenProgram(false); }, "轨道2占用平台,不能修改加工数据!"},
        {"特殊对象", [](CDlgKT_ZQ_Flow& p) { p.OnSpecialObj(); }, "轨道2占用平台,不能修改加工数据!"},
        {"加工区域", [](CDlgKT_ZQ_Flow& p) { p.OnMarkArea(); }, "轨道2占用平台,不能修改加工数据!"},
        {"位置调整", [](CDlgKT_ZQ_Flow& p) { p.OnAdjustPos(); }, "轨道2占用平台,不能修改加工数据!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_Ui.Clear();
        c.act(m_Panel);
        EXPECT_EQ(m_Ui.Messages(), std::vector<std::string>{c.msg});
        EXPECT_TRUE(m_Ui.Questions().empty());
    }
    EXPECT_EQ(dialogs, 0);
}

// "应用参数" with a field that is not a finite number, or a cut speed below 1 mm/s: reported, nothing applied.
TEST_F(LineFlowPanel, BadFieldsApplyNothing)
{
    const struct {
        CLineParTexts texts;
        const char* field;
    } cases[] = {
        {{"abc", "2", "3", "4", "1.5", "-2.25"}, "切割速度"},
        {{"0", "2", "3", "4", "1.5", "-2.25"}, "切割速度"},
        {{"-5", "2", "3", "4", "1.5", "-2.25"}, "切割速度"},
        {{"0.5", "2", "3", "4", "1.5", "-2.25"}, "切割速度"},
        {{"inf", "2", "3", "4", "1.5", "-2.25"}, "切割速度"},
        {{"800", "2.5", "3", "4", "1.5", "-2.25"}, "切割刀数"},
        {{"800", "2", "", "4", "1.5", "-2.25"}, "特殊对象刀数调整"},
        {{"800", "2", "3", "1e20", "1.5", "-2.25"}, "循环次数"},
        {{"800", "2", "3", "4", "nan", "-2.25"}, "切割偏移X"},
        {{"800", "2", "3", "4", "1.5", "1e999"}, "切割偏移Y"},
    };
    m_Work.m_ProgramName = "P";
    const int speed = g_pCommonFlowMgr->GetCutSpeed();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        m_Ui.Clear();
        m_Panel.OnApplyPar(c.texts);
        EXPECT_EQ(m_Ui.Messages(), std::vector<std::string>{std::string("参数无效: ") + c.field + ", 参数未应用"});
        EXPECT_EQ(g_pCommonFlowMgr->GetCutSpeed(), speed);
        EXPECT_NE(g_pCommonFlowMgr->GetCutCnt(), 2);
    }
    EXPECT_FALSE(std::filesystem::exists(m_Dir.File("CutPar/P.par")));
}

// The cut, special and cycle counts have a range: a count outside it is reported and nothing is applied.
TEST_F(LineFlowPanel, CountsOutsideTheirRangesApplyNothing)
{
    const struct {
        CLineParTexts texts;
        const char* field;
    } cases[] = {
        {{"800", "20000000", "1", "1", "0", "0"}, "切割刀数"},
        {{"800", "0", "1", "1", "0", "0"}, "切割刀数"},
        {{"800", "1001", "1", "1", "0", "0"}, "切割刀数"},
        {{"800", "1", "20000000", "1", "0", "0"}, "特殊对象刀数调整"},
        {{"800", "1", "-1", "1", "0", "0"}, "特殊对象刀数调整"},
        {{"800", "1", "1001", "1", "0", "0"}, "特殊对象刀数调整"},
        {{"800", "1", "1", "20000000", "0", "0"}, "循环次数"},
        {{"800", "1", "1", "0", "0", "0"}, "循环次数"},
        {{"800", "1", "1", "1001", "0", "0"}, "循环次数"},
    };
    m_Panel.OnApplyPar({"800", "3", "4", "5", "0", "0"});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.texts.m_CutCnt + " " + c.texts.m_SpecialCutCnt + " " + c.texts.m_CycleCnt);
        m_Ui.Clear();
        m_Panel.OnApplyPar(c.texts);
        EXPECT_EQ(m_Ui.Messages(), std::vector<std::string>{std::string("参数无效: ") + c.field + ", 参数未应用"});
        EXPECT_EQ(g_pCommonFlowMgr->GetCutCnt(), 3);
        EXPECT_EQ(g_pCommonFlowMgr->GetSpecialCutCnt(), 4);
        EXPECT_EQ(g_pCommonFlowMgr->GetCycleCnt(), 5);
    }
    m_Panel.OnApplyPar({"800", "1000", "0", "1000", "0", "0"});
    EXPECT_EQ(g_pCommonFlowMgr->GetCutCnt(), 1000);
    EXPECT_EQ(g_pCommonFlowMgr->GetSpecialCutCnt(), 0);
    EXPECT_EQ(g_pCommonFlowMgr->GetCycleCnt(), 1000);
    m_Panel.OnApplyPar({"800", "1", "1", "1", "0", "0"});
}

TEST_F(LineFlowPanel, WithoutAProgramTheValuesAreNotReportedAsSaved)
{
    m_Panel.OnApplyPar({"600", "2", "3", "4", "0", "0"});
    EXPECT_EQ(g_pCommonFlowMgr->GetCutSpeed(), 600);
    EXPECT_EQ(m_Ui.Messages(), std::vector<std::string>{"没有加工程序, 参数文件未保存"});
}

class LineFlowFiles : public LineFlowPanel {
protected:
    LineFlowFiles() { g_ModuleDeviceMgr.AddModule(g_pCommonFlowMgr); }
    ~LineFlowFiles() override
    {
        auto& modules = const_cast<std::vector<CModule*>&>(g_ModuleDeviceMgr.GetModules());
        std::erase(modules, g_pCommonFlowMgr);
    }
};

// The line's "应用参数" writes the program's .par (the common-flow block) and .are files.
TEST_F(LineFlowFiles, ApplyWritesTheCutParFiles)
{
    m_Work.m_ProgramName = "P";
    {
        auto lock = g_pMarkAreaMgr->LockAreas();
        g_pMarkAreaMgr->ClearAllArea();
        g_pMarkAreaMgr->AddArea(CMarkArea(Dbxy(0, 0), DbSize(100, 100)));
    }
    m_Panel.OnApplyPar({"799.9", "2", "3", "4", "1.5", "-2.25"});
    EXPECT_EQ(m_Ui.Messages(), std::vector<std::string>{"参数应用成功"});
    EXPECT_EQ(g_pCommonFlowMgr->GetCutSpeed(), 799);
    const std::vector<uint8_t> par = m_Dir.ReadBytes("CutPar/P.par");
    // Count 9; marker 1; the module id 43 under tag 3; tags 58-61 as ints (kind 1), 799 = 1F 03 00 00; tags 53
    // and 54 as doubles (kind 2), 1.5 and -2.25; marker 2: 112 bytes.
    const std::vector<uint8_t> parGolden = {
        0x09, 0x00, 0x00, 0x00,
        0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00,
        0x01, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00, 0x2B, 0x00, 0x00, 0x00,
        0x01, 0x00, 0x00, 0x00, 0x3A, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00,
        0x01, 0x00, 0x00, 0x00, 0x3B, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00,
        0x01, 0x00, 0x00, 0x00, 0x3C, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00,
        0x01, 0x00, 0x00, 0x00, 0x3D, 0x00, 0x00, 0x00, 0x1F, 0x03, 0x00, 0x00,
        0x02, 0x00, 0x00, 0x00, 0x35, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF8, 0x3F,
        0x02, 0x00, 0x00, 0x00, 0x36, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02, 0xC0,
        0x00, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00,
    };
    EXPECT_EQ(par, parGolden);
    const std::vector<uint8_t> are = m_Dir.ReadBytes("CutPar/P.are");
    // Count 1; x 0, y 0; width + 10000 (10100); height 100; the four track offsets 0: 68 bytes.
    std::vector<uint8_t> areGolden = {0x01, 0x00, 0x00, 0x00};
    const uint8_t zero[8] = {};
    const uint8_t width[8] = {0x00, 0x00, 0x00, 0x00, 0x00, 0xBA, 0xC3, 0x40};
    const uint8_t height[8] = {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x59, 0x40};
    for (const uint8_t* p : {zero, zero, width, height, zero, zero, zero, zero})
        areGolden.insert(areGolden.end(), p, p + 8);
    EXPECT_EQ(are, areGolden);
    EXPECT_EQ(are.size(), 68u);
    {
        auto lock = g_pMarkAreaMgr->LockAreas();
        g_pMarkAreaMgr->ClearAllArea();
    }
}

// The cut speed takes the pens' speed range (1 to 15000 mm/s), a cut offset at most half the work area's width
// (X) or height (Y) either way: a value outside is reported with its field and nothing is applied.
TEST_F(LineFlowFiles, CutSpeedAndOffsetsOutsideTheirRangesApplyNothing)
{
    CWorkAreaScope area(100, 60);
    const struct {
        CLineParTexts texts;
        const char* field;
    } cases[] = {
        {{"99999999", "1", "1", "1", "0", "0"}, "切割速度"},
        {{"15001", "1", "1", "1", "0", "0"}, "切割速度"},
        {{"800", "1", "1", "1", "1e40", "0"}, "切割偏移X"},
        {{"800", "1", "1", "1", "99999999", "0"}, "切割偏移X"},
        {{"800", "1", "1", "1", "-50.5", "0"}, "切割偏移X"},
        {{"800", "1", "1", "1", "0", "-99999999"}, "切割偏移Y"},
        {{"800", "1", "1", "1", "0", "30.001"}, "切割偏移Y"},
    };
    m_Work.m_ProgramName = "P";
    m_Panel.OnApplyPar({"600", "2", "3", "4", "1.5", "-2.25"});
    const std::vector<uint8_t> saved = m_Dir.ReadBytes("CutPar/P.par");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.texts.m_CutSpeed + " " + c.texts.m_OffsetX + " " + c.texts.m_OffsetY);
        m_Ui.Clear();
        m_Log.ClearLines();
        m_Panel.OnApplyPar(c.texts);
        EXPECT_EQ(m_Ui.Messages(), std::vector<std::string>{std::string("参数无效: ") + c.field + ", 参数未应用"});
        EXPECT_TRUE(m_Log.HasLine(std::string("[Error]参数无效: ") + c.field + ", 参数未应用"));
        const CCutPar par = g_pCommonFlowMgr->GetCutPar();
        EXPECT_EQ(par.m_CutSpeed, 600);
        EXPECT_EQ(par.m_OffsetPt, Dbxy(1.5, -2.25));
        EXPECT_EQ(m_Panel.m_CutSpeed, 600.0f);
        EXPECT_EQ(m_Panel.m_Offset, Dbxy(1.5, -2.25));
        EXPECT_EQ(m_Dir.ReadBytes("CutPar/P.par"), saved);
    }
    m_Ui.Clear();
    m_Panel.OnApplyPar({"15000", "1", "1", "1", "-50", "30"});
    EXPECT_EQ(m_Ui.Messages(), std::vector<std::string>{"参数应用成功"});
    EXPECT_EQ(g_pCommonFlowMgr->GetCutSpeed(), 15000);
    EXPECT_EQ(g_pCommonFlowMgr->GetCutPar().m_OffsetPt, Dbxy(-50, 30));
    m_Panel.OnApplyPar({"800", "1", "1", "1", "0", "0"});
}

// A program's parameter file holding a cut speed or offset outside the pane's ranges is not read: the cutting
// values and the fields stay as they were, and the refusal is logged.
TEST_F(LineFlowFiles, StoredCutSpeedOrOffsetOutsideItsRangeIsNotRead)
{
    CWorkAreaScope area(100, 60);
    m_Work.m_ProgramName = "P";
    m_Panel.OnApplyPar({"600", "2", "3", "4", "1.5", "-2.25"});
    const std::vector<uint8_t> saved = m_Dir.ReadBytes("CutPar/P.par");
    ASSERT_EQ(saved.size(), 112u);
    // The value bytes of tag 61 (the speed, an int) and of tags 53 and 54 (the offsets, doubles).
    constexpr size_t kSpeedAt = 68, kOffsetXAt = 80, kOffsetYAt = 96;
    const struct {
        size_t at;
        double value;  // written as an int at kSpeedAt
    } cases[] = {
        {kSpeedAt, 99999999}, {kSpeedAt, 0},          {kSpeedAt, 15001},  {kOffsetXAt, 1e40},
        {kOffsetXAt, -51},    {kOffsetYAt, 99999999}, {kOffsetYAt, 30.5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.at) + " " + std::to_string(c.value));
        std::vector<uint8_t> bytes = saved;
        if (c.at == kSpeedAt) {
            const int32_t speed = static_cast<int32_t>(c.value);
            std::memcpy(&bytes[c.at], &speed, sizeof speed);
        } else {
            std::memcpy(&bytes[c.at], &c.value, sizeof c.value);
        }
        m_Dir.WriteBytes("CutPar/P.par", bytes);
        m_Log.ClearLines();
        m_Panel.LoadPar();
        const CCutPar par = g_pCommonFlowMgr->GetCutPar();
        EXPECT_EQ(par.m_CutSpeed, 600);
        EXPECT_EQ(par.m_OffsetPt, Dbxy(1.5, -2.25));
        EXPECT_EQ(par.m_CutCnt, 2);
        EXPECT_EQ(m_Panel.m_Offset, Dbxy(1.5, -2.25));
        EXPECT_TRUE(m_Log.Mentions("超出范围, 参数未应用"));
    }
    m_Dir.WriteBytes("CutPar/P.par", saved);
    m_Panel.OnApplyPar({"800", "1", "1", "1", "0", "0"});
}

// "参数应用成功" only after both cutting files were written: a .par or .are file that cannot be written is
// shown instead.
TEST_F(LineFlowFiles, ApplyShowsSuccessOnlyWhenBothCutParFilesWereWritten)
{
    m_Work.m_ProgramName = "P";
    for (const char* file : {"CutPar/P.par", "CutPar/P.are"}) {
        SCOPED_TRACE(file);
        std::filesystem::remove(m_Dir.File(file));  // written by the turn before
        std::filesystem::create_directories(m_Dir.File(file));
        m_Ui.Clear();
        m_Panel.OnApplyPar({"600", "2", "3", "4", "0", "0"});
        ASSERT_EQ(m_Ui.Messages().size(), 1u);
        EXPECT_NE(m_Ui.Messages()[0].find("保存失败: "), std::string::npos) << m_Ui.Messages()[0];
        EXPECT_NE(m_Ui.Messages()[0].find(std::filesystem::path(file).filename().string()), std::string::npos)
            << m_Ui.Messages()[0];
        std::filesystem::remove_all(m_Dir.File(file));
    }
    m_Ui.Clear();
    m_Panel.OnApplyPar({"600", "2", "3", "4", "0", "0"});
    EXPECT_EQ(m_Ui.Messages(), std::vector<std::string>{"参数应用成功"});
}

// A program saved with the common flows' initial values: the count 9, the module-43 block with cut passes 1,
// special passes 1, cycles 1, speed 800 and the offset (0, 0): 112 bytes with a known digest.
TEST_F(LineFlowPanel, InitialFlowValuesGiveTheKnownParFile)
{
    CCommonFlowMgr initial;
    g_ModuleDeviceMgr.AddModule(&initial);
    m_Work.m_ProgramName = "P";
    g_pProgram_QM_ZQ->SaveCutPar();
    auto& modules = const_cast<std::vector<CModule*>&>(g_ModuleDeviceMgr.GetModules());
    std::erase(modules, &initial);
    const std::vector<uint8_t> par = m_Dir.ReadBytes("CutPar/P.par");
    ASSERT_EQ(par.size(), 112u);
    EXPECT_EQ(std::vector<uint8_t>(par.begin(), par.begin() + 12),
              (std::vector<uint8_t>{0x09, 0, 0, 0, 0, 0, 0, 0, 0x01, 0, 0, 0}));
    const std::string digest = Sha256Hex(par);
    EXPECT_EQ(digest.substr(0, 8), "8ab74d96");
    EXPECT_EQ(digest, "8ab74d965f2188d61a69467aee8ca0188664b41d599fd55eeb9fc7745ff6833b");
}

// The track's reader unchecks a cycle-stop box from its own thread: the box changes only on the GUI thread.
TEST_F(LineFlowPanel, UncheckTrackBoxFromAWorkerThreadIsPosted)
{
    int shown = 0;
    m_Panel.SetShowHandler([&] { ++shown; });
    m_Panel.OnCycleStop(1, true);
    m_Panel.OnCycleStop(2, true);
    std::thread reader([this] { m_Panel.UncheckTrackBox(1); });
    reader.join();
    EXPECT_TRUE(m_Panel.IsCycleStopChecked(1));
    EXPECT_EQ(shown, 0);
    EXPECT_EQ(m_Ui.RunPosted(), 1);
    EXPECT_FALSE(m_Panel.IsCycleStopChecked(1));
    EXPECT_TRUE(m_Panel.IsCycleStopChecked(2));
    EXPECT_EQ(shown, 1);
    m_Panel.UncheckTrackBox(7);
    m_Ui.RunPosted();
    EXPECT_FALSE(m_Panel.IsCycleStopChecked(2));
}

}  // namespace
