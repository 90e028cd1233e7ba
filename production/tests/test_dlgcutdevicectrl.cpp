#include "core/tests/devicesavelist.h"
#include "flows/commonflowmgr.h"
#include "marking/laserdevicemgr.h"
#include "marking/markparmgr.h"
#include "motion/motioncard_pci1245.h"
#include "production/dlgcutdevicectrl.h"
#include "production/programcutmgr.h"
#include "production/tests/panelfixture.h"

#include <filesystem>
#include <thread>
#include <vector>

namespace {

class CRecordingTimerHost : public CPanelTimerHost {
public:
    void ArmTimer(int id, int ms) override { m_Arms.push_back({id, ms}); }
    std::vector<std::pair<int, int>> m_Arms;
};

class DeviceCtrlPanel : public PanelFixture {
protected:
    DeviceCtrlPanel()
    {
        m_Panel.SetTimerHost(&m_Timers);
        m_Panel.SetShowHandler([this] { ++m_Shown; });
        g_pLaserDeviceMgr->m_bUse = false;
        g_bSelectCut = false;
        std::filesystem::create_directories(m_Dir.File("Parameter/MarkPar"));
    }
    ~DeviceCtrlPanel() override
    {
        g_pLaserDeviceMgr->m_bUse = true;
        g_pLaserDeviceMgr->m_LaserKind = 0;
        g_pProgramCutMgr->SetProgramName("");
        g_pCommonFlowMgr->SetAdjustOffset({});
        g_pCommonFlowMgr->SetSizeAdjust({});
        g_pCommonFlowMgr->SetRotateAdjust(0);
    }
    // The panel's own texts with the visible parameter fields as the operator typed them.
    CCutParTexts Typed(const char* current, const char* fre, const char* speed, const char* cutCnt,
                       const char* cycleCnt) const
    {
        CCutParTexts texts = m_Panel.GetParTexts();
        texts.m_LaserCurrent = current;
        texts.m_LaserFre = fre;
        texts.m_PenSpeed = speed;
        texts.m_CutCnt = cutCnt;
        texts.m_CycleCnt = cycleCnt;
        return texts;
    }
    // The file buttons, the stations and the position adjustment each show only `workMsg`, "应用参数" (it switches
    // the emission on) only `laserMsg`; no product or parameter changes.
    void ExpectWorkChangesRefused(const std::string& workMsg, const std::string& laserMsg)
    {
        const bool bSel0 = g_pProductMgr->GetProduct(0).IsUsed();
        const struct {
            const char* name;
            std::function<void(DlgCutDeviceCtrl&)> act;
            const std::string& msg;
        } cases[] = {
            {"打开DXF", [](DlgCutDeviceCtrl& p) { p.OnOpenProgram(true); }, workMsg},
            {"打开MAK", [](DlgCutDeviceCtrl& p) { p.OnOpenProgram(false); }, workMsg},
            {"工位1", [](DlgCutDeviceCtrl& p) { p.OnStation(0); }, workMsg},
            {"位置调整", [](DlgCutDeviceCtrl& p) { p.OnAdjustPos(); }, workMsg},
            {"应用参数",
             [](DlgCutDeviceCtrl& p) {
                 CCutParTexts texts = p.GetParTexts();
                 texts.m_LaserCurrent = "9";
                 p.OnApplyPar(texts);
             },
             laserMsg},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.msg + " " + c.name);
            m_Ui.Clear();
            c.act(m_Panel);
            EXPECT_EQ(m_Ui.Messages(), std::vector<std::string>{c.msg});
            EXPECT_TRUE(m_Ui.Questions().empty());
        }
        EXPECT_EQ(g_pProductMgr->GetProduct(0).IsUsed(), bSel0);
        EXPECT_NE(g_pLaserDeviceMgr->GetCurrent(), 9.0);
    }
    CRecordingTimerHost m_Timers;
    DlgCutDeviceCtrl m_Panel;
    int m_Shown = 0;
};

// A burst of Update calls (from the runner thread) arms one timer; the refresh runs 200 ms after the last.
TEST_F(DeviceCtrlPanel, UpdateBurstRefreshesOnce200msAfterTheLast)
{
    std::thread runner([this] {
        m_Panel.Update();
        m_Clock.AdvanceMs(50);
        m_Panel.Update();
        m_Clock.AdvanceMs(100);
        m_Panel.Update();
    });
    runner.join();
    ASSERT_EQ(m_Timers.m_Arms, (std::vector<std::pair<int, int>>{{1, 200}}));
    m_Clock.AdvanceMs(50);  // the first timer fires at 200 ms: the last Update was 150 ms earlier
    g_pProductMgr->AddWorkTimes();
    m_Panel.OnTimer(1);
    m_Ui.RunPosted();
    EXPECT_EQ(m_Shown, 0);
    EXPECT_EQ(m_Timers.m_Arms.back(), (std::pair<int, int>{1, 150}));
    m_Clock.AdvanceMs(150);
    m_Panel.OnTimer(1);
    EXPECT_EQ(m_Ui.RunPosted(), 1);
    EXPECT_EQ(m_Shown, 1);
    EXPECT_EQ(m_Panel.m_CurWorkCnt, g_pProductMgr->GetCurWorkTimes());
    EXPECT_FALSE(m_Panel.IsRefreshArmed());
    m_Panel.OnTimer(1);  // a stray tick refreshes nothing
    EXPECT_EQ(m_Ui.RunPosted(), 0);
}

// "应用参数" with a field (a hidden adjustment included) that is not a finite number, or a speed of 0 or less:
// reported, nothing applied.
TEST_F(DeviceCtrlPanel, BadFieldsApplyNothing)
{
    using T = CCutParTexts;
    const struct {
        std::string T::*field;
        const char* text;
        const char* label;
    } cases[] = {
        {&T::m_LaserCurrent, "x", "激光电流%"},
        {&T::m_LaserCurrent, "nan", "激光电流%"},
        {&T::m_LaserFre, "5e9", "激光频率khz"},
        {&T::m_PenSpeed, "0", "切割速度(mm/s)"},
        {&T::m_PenSpeed, "-3", "切割速度(mm/s)"},
        {&T::m_PenSpeed, "1e400", "切割速度(mm/s)"},
        {&T::m_PenSpeed, "15001", "切割速度(mm/s)"},
        {&T::m_PenSpeed, "99999999", "切割速度(mm/s)"},
        {&T::m_CutCnt, "", "切割次数"},
        {&T::m_CycleCnt, "0x10", "循环次数"},
        {&T::m_AdjustOffsetX, "1,5", "偏移调整X(mm)"},
        {&T::m_AdjustOffsetY, "inf", "偏移调整Y(mm)"},
        {&T::m_SizeAdjustX, "", "尺寸调整X(mm)"},
        {&T::m_SizeAdjustY, "2mm", "尺寸调整Y(mm)"},
        {&T::m_RotateAdjust, "-1e999", "旋转调整(mm)"},
    };
    const double current = g_pLaserDeviceMgr->GetCurrent();
    const float speed = g_pMarkParMgr->GetCurMarkPar().m_Speed;
    const Dbxy offset(0.5, -0.25);
    g_pCommonFlowMgr->SetAdjustOffset(offset);
    m_Panel.LoadPar();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        CCutParTexts texts = Typed("7.25", "50", "300", "1", "1");
        texts.m_AdjustOffsetX = "3";
        texts.*c.field = c.text;
        m_Ui.Clear();
        m_Panel.OnApplyPar(texts);
        EXPECT_EQ(m_Ui.Messages(), std::vector<std::string>{std::string("参数无效: ") + c.label + ", 参数未应用"});
        EXPECT_EQ(g_pLaserDeviceMgr->GetCurrent(), current);
        EXPECT_EQ(g_pMarkParMgr->GetCurMarkPar().m_Speed, speed);
        EXPECT_EQ(g_pCommonFlowMgr->GetAdjustOffset().x, offset.x);
    }
}

// The cut and cycle counts have a range of 1..1000 and the laser frequency one of 1..4000 kHz: a value outside
// them is refused like a field that holds no number, nothing is applied or saved; the bounds themselves apply.
TEST_F(DeviceCtrlPanel, CountsAndLaserFrequencyOutsideTheirRangesApplyNothing)
{
    using T = CCutParTexts;
    const struct {
        std::string T::*field;
        const char* text;
        const char* label;
    } cases[] = {
        {&T::m_CutCnt, "20000000", "切割次数"}, {&T::m_CutCnt, "0", "切割次数"},
        {&T::m_CutCnt, "-3", "切割次数"},       {&T::m_CutCnt, "1001", "切割次数"},
        {&T::m_CycleCnt, "20000000", "循环次数"}, {&T::m_CycleCnt, "0", "循环次数"},
        {&T::m_CycleCnt, "1001", "循环次数"},   {&T::m_LaserFre, "-5", "激光频率khz"},
        {&T::m_LaserFre, "0", "激光频率khz"},   {&T::m_LaserFre, "4001", "激光频率khz"},
    };
    m_Panel.OnApplyPar(Typed("7.25", "50", "300", "3", "2"));
    const int fre = g_pLaserDeviceMgr->GetFrequency();
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.label) + " " + c.text);
        CCutParTexts texts = Typed("8.5", "60", "300", "1", "1");
        texts.*c.field = c.text;
        m_Ui.Clear();
        m_Panel.OnApplyPar(texts);
        EXPECT_EQ(m_Ui.Messages(), std::vector<std::string>{std::string("参数无效: ") + c.label + ", 参数未应用"});
        EXPECT_EQ(g_pLaserDeviceMgr->GetCurrent(), 7.25);
        EXPECT_EQ(g_pLaserDeviceMgr->GetFrequency(), fre);
        EXPECT_EQ(g_pCommonFlowMgr->GetCutCnt(), 3);
        EXPECT_EQ(g_pCommonFlowMgr->GetCycleCnt(), 2);
    }
    m_Ui.Clear();
    m_Panel.OnApplyPar(Typed("7.25", "4000", "300", "1000", "1000"));
    EXPECT_EQ(m_Ui.Messages(), std::vector<std::string>{"参数应用成功"});
    EXPECT_EQ(g_pCommonFlowMgr->GetCutCnt(), 1000);
    EXPECT_EQ(g_pCommonFlowMgr->GetCycleCnt(), 1000);
    EXPECT_EQ(g_pLaserDeviceMgr->GetFrequency(), 4000);
    g_pCommonFlowMgr->SetCutCnt(1);
    g_pCommonFlowMgr->SetCycleCnt(1);
    g_pLaserDeviceMgr->SetFrequency(fre);
}

// The hidden adjustment edits carry the common flow's values: loaded by LoadPar, handed back by "应用参数"
// unchanged to the last digit, and applied like the visible fields when their texts change.
TEST_F(DeviceCtrlPanel, HiddenAdjustmentsAreLoadedAndAppliedBack)
{
    const Dbxy offset(1.0 / 3, -2.000000123);
    const Dbxy size(1e-7, 12345.678901234567);
    const double rotate = -0.1 * 3;
    g_pCommonFlowMgr->SetAdjustOffset(offset);
    g_pCommonFlowMgr->SetSizeAdjust(size);
    g_pCommonFlowMgr->SetRotateAdjust(rotate);
    m_Panel.LoadPar();
    m_Panel.OnApplyPar(Typed("8", "50", "300", "1", "1"));
    EXPECT_EQ(m_Ui.Messages(), std::vector<std::string>{"参数应用成功"});
    const std::pair<double, double> kept[] = {
        {g_pCommonFlowMgr->GetAdjustOffset().x, offset.x}, {g_pCommonFlowMgr->GetAdjustOffset().y, offset.y},
        {g_pCommonFlowMgr->GetSizeAdjust().x, size.x},     {g_pCommonFlowMgr->GetSizeAdjust().y, size.y},
        {g_pCommonFlowMgr->GetRotateAdjust(), rotate}};
    for (const auto& [got, loaded] : kept)
        EXPECT_EQ(got, loaded);  // exactly: nothing was typed into them

    CCutParTexts texts = m_Panel.GetParTexts();
    texts.m_AdjustOffsetX = " 1.25 ";
    texts.m_AdjustOffsetY = "-0.5";
    texts.m_SizeAdjustX = "0.02";
    texts.m_SizeAdjustY = "-0.03";
    texts.m_RotateAdjust = "0.4";
    m_Panel.OnApplyPar(texts);
    const std::pair<double, const char*> typed[] = {
        {g_pCommonFlowMgr->GetAdjustOffset().x, "1.25"}, {g_pCommonFlowMgr->GetAdjustOffset().y, "-0.5"},
        {g_pCommonFlowMgr->GetSizeAdjust().x, "0.02"},   {g_pCommonFlowMgr->GetSizeAdjust().y, "-0.03"},
        {g_pCommonFlowMgr->GetRotateAdjust(), "0.4"}};
    for (const auto& [got, text] : typed)
        EXPECT_EQ(got, std::stod(text)) << text;
    EXPECT_EQ(m_Panel.m_RotateAdjust, g_pCommonFlowMgr->GetRotateAdjust());
}

TEST_F(DeviceCtrlPanel, ApplyStoresTheParametersAndTheWorkParFile)
{
    g_pProgramCutMgr->SetProgramName("D1");
    m_Panel.OnApplyPar(Typed("8.5", "60", "250.5", "3", "2"));
    EXPECT_EQ(m_Ui.Messages(), std::vector<std::string>{"参数应用成功"});
    EXPECT_DOUBLE_EQ(g_pLaserDeviceMgr->GetCurrent(), 8.5);
    EXPECT_EQ(g_pLaserDeviceMgr->GetFrequency(), 60);
    EXPECT_FLOAT_EQ(g_pMarkParMgr->GetCurMarkPar().m_Speed, 250.5f);
    EXPECT_EQ(g_pCommonFlowMgr->GetCutCnt(), 3);
    EXPECT_EQ(g_pCommonFlowMgr->GetCycleCnt(), 2);
    EXPECT_TRUE(std::filesystem::exists(m_Dir.File("Parameter/MarkPar/MarkPar.par")));
    EXPECT_TRUE(std::filesystem::exists(m_Dir.File("WorkPar/D1.txt")));
}

// A pen file that could not be written, or a laser source that refused its set-points, is shown instead of
// "参数应用成功".
TEST_F(DeviceCtrlPanel, FailuresAreShownInsteadOfSuccess)
{
    std::filesystem::create_directories(m_Dir.File("Parameter/MarkPar/MarkPar.par"));
    m_Panel.OnApplyPar(Typed("7", "50", "300", "1", "1"));
    EXPECT_EQ(m_Ui.Messages(), std::vector<std::string>{"笔参数文件 MarkPar.par 写入失败"});
    std::filesystem::remove_all(m_Dir.File("Parameter/MarkPar/MarkPar.par"));

    m_Ui.Clear();
    g_pLaserDeviceMgr->m_bUse = true;
    g_pLaserDeviceMgr->m_LaserKind = 1;  // Innolase on a port that is not open
    m_Panel.OnApplyPar(Typed("7.25", "51", "300", "1", "1"));
    ASSERT_EQ(m_Ui.Messages().size(), 1u);
    EXPECT_EQ(m_Ui.Messages()[0].rfind("激光器参数设置失败: ", 0), 0u) << m_Ui.Messages()[0];
}

TEST_F(DeviceCtrlPanel, LoggedOutApplyShowsTheOperatorRightAndChangesNothing)
{
    g_pAuthorityMgr->SetCurLevel(0);
    const double current = g_pLaserDeviceMgr->GetCurrent();
    const struct {
        const char* name;
        std::function<void(DlgCutDeviceCtrl&)> act;
    } cases[] = {
        {"应用参数",
         [](DlgCutDeviceCtrl& p) {
             CCutParTexts texts = p.GetParTexts();
             texts.m_LaserCurrent = "9";
             p.OnApplyPar(texts);
         }},
        {"初始化设备", [](DlgCutDeviceCtrl& p) { p.OnInitDevice(); }},
        {"打开DXF", [](DlgCutDeviceCtrl& p) { p.OnOpenProgram(true); }},
        {"打开MAK", [](DlgCutDeviceCtrl& p) { p.OnOpenProgram(false); }},
        {"选择", [](DlgCutDeviceCtrl& p) { p.OnSelect(); }},
        {"开始加工", [](DlgCutDeviceCtrl& p) { p.OnStart(); }},
        {"工位1", [](DlgCutDeviceCtrl& p) { p.OnStation(0); }},
        {"位置调整", [](DlgCutDeviceCtrl& p) { p.OnAdjustPos(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_Ui.Clear();
        c.act(m_Panel);
        EXPECT_EQ(m_Ui.Messages(), std::vector<std::string>{"需要[操作员]权限!"});
        EXPECT_TRUE(m_Ui.Questions().empty());
    }
    EXPECT_EQ(g_pLaserDeviceMgr->GetCurrent(), current);
    EXPECT_FALSE(g_bSelectCut);
}

// While a run holds the working state, the file buttons, stations, position adjustment and "应用参数" refuse.
TEST_F(DeviceCtrlPanel, RunRefusals)
{
    HoldRun();
    ExpectWorkChangesRefused("error : 设备工作中", "error : 设备工作中");
}

// "初始化设备" asks the machine gate: refused while the line runs automatically, while the unloader stands on a
// track and while a track holds the gantry; the initialisation does not start (no question is asked).
TEST_F(DeviceCtrlPanel, InitialisationIsRefusedWhileTheLineRunsOrTheUnloaderStandsOnATrack)
{
    g_pCommonFlowMgr->m_bIniConfirmMsgBox = true;
    ASSERT_TRUE(g_Track1.StartAutoRun());
    m_Panel.OnInitDevice();
    g_Track1.StopAutoRun();
    g_pMotionCard->m_UnloaderPort = {5, 0, false};  // an input that cannot be read: the unloader counts as there
    m_Panel.OnInitDevice();
    g_pMotionCard->m_UnloaderPort = {};
    g_CurWorkTrack = 2;
    m_Panel.OnInitDevice();
    EXPECT_EQ(m_Ui.Messages(), (std::vector<std::string>{"自动运行中,不能初始化设备!", "下料机在轨道上,不能初始化设备!",
                                                         "轨道2占用平台,不能初始化设备!"}));
    EXPECT_TRUE(m_Ui.Questions().empty());
    EXPECT_TRUE(GetDeviceState()->IsInited());
}

// Between a track's catch and its cut the drawing, the products and their measured marks stay as the track left
// them: the file buttons, the stations, the position adjustment and "应用参数" (as a laser switch) refuse while
// the line runs automatically or a track holds the gantry.
TEST_F(DeviceCtrlPanel, WorkChangesAreRefusedWhileTheLineRunsOrATrackHoldsTheGantry)
{
    ASSERT_TRUE(g_Track2.StartAutoRun());
    ExpectWorkChangesRefused("自动运行中,不能修改加工数据!", "自动运行中,不能开关激光!");
    g_Track2.StopAutoRun();
    g_CurWorkTrack = 2;
    ExpectWorkChangesRefused("轨道2占用平台,不能修改加工数据!", "轨道2占用平台,不能开关激光!");
}

// "应用参数" says "参数应用成功" only after every write succeeded: a work-parameter file that cannot be written
// is shown instead.
TEST_F(DeviceCtrlPanel, ApplyShowsSuccessOnlyAfterTheWorkParFileWasWritten)
{
    g_pProgramCutMgr->SetProgramName("D1");
    std::filesystem::create_directories(m_Dir.File("WorkPar/D1.txt"));
    m_Panel.OnApplyPar(Typed("8.5", "60", "250.5", "3", "2"));
    ASSERT_EQ(m_Ui.Messages().size(), 1u);
    EXPECT_EQ(m_Ui.Messages()[0].rfind("加工参数文件写入失败: ", 0), 0u) << m_Ui.Messages()[0];
}

// "应用参数" says "参数应用成功" only when every device parameter file was written: one that cannot be written is
// named instead.
TEST_F(DeviceCtrlPanel, ApplyNamesAParameterFileThatCouldNotBeWritten)
{
    CollectSaveListTestParameter();
    BlockSaveListTestParameter(m_Dir);
    m_Panel.OnApplyPar(Typed("8.5", "60", "250.5", "3", "2"));
    EXPECT_EQ(m_Ui.Messages(), std::vector<std::string>{"参数文件保存失败: " + m_Dir.File(kSaveListTestVar)});
}

// Two products: "工位3" and "工位4" do nothing; a station toggles its product and its colour.
TEST_F(DeviceCtrlPanel, StationsOfTwoProducts)
{
    m_Panel.OnInitDialog();
    g_pProductMgr->GetProduct(0).SetSel(true);
    g_pProductMgr->GetProduct(1).SetSel(true);
    m_Panel.OnStation(2);
    m_Panel.OnStation(3);
    EXPECT_EQ(m_Panel.GetButtonColor(1060), RGB(0x99, 0xD8, 0xEA));
    EXPECT_EQ(m_Panel.GetButtonColor(1061), RGB(0x99, 0xD8, 0xEA));
    m_Panel.OnStation(1);
    EXPECT_FALSE(g_pProductMgr->GetProduct(1).IsUsed());
    EXPECT_EQ(m_Panel.GetButtonColor(1058), DlgCutDeviceCtrl::kYellow);
    EXPECT_EQ(m_Panel.GetButtonColor(1059), DlgCutDeviceCtrl::kGrey);
    m_Panel.OnStation(1);
    EXPECT_TRUE(g_pProductMgr->GetProduct(1).IsUsed());
    EXPECT_EQ(m_Panel.GetButtonColor(1059), DlgCutDeviceCtrl::kYellow);
}

TEST_F(DeviceCtrlPanel, StartColoursAndTheSelectSwitch)
{
    m_Panel.OnInitDialog();
    EXPECT_EQ(m_Panel.GetButtonColor(1051), DlgCutDeviceCtrl::kRed);
    EXPECT_EQ(m_Panel.GetButtonColor(1052), DlgCutDeviceCtrl::kGreen);
    EXPECT_EQ(m_Panel.GetButtonColor(1103), DlgCutDeviceCtrl::kGrey);
    EXPECT_EQ(m_Panel.GetButtonColor(1062), DlgCutDeviceCtrl::kPink);
    m_Panel.OnSelect();
    EXPECT_TRUE(g_bSelectCut);
    EXPECT_EQ(m_Panel.GetButtonColor(1103), DlgCutDeviceCtrl::kYellow);
    m_Panel.OnSelect();
    EXPECT_EQ(m_Panel.GetButtonColor(1103), DlgCutDeviceCtrl::kGrey);
}

TEST_F(DeviceCtrlPanel, StartAnsweredCancelChangesNothingAndOkSetsProductZero)
{
    g_pCommonFlowMgr->m_bStartWorkMsg = true;
    g_pProductMgr->SetCurProductIdx(1);
    m_Ui.QueueAnswer(false);
    m_Panel.OnStart();
    EXPECT_EQ(m_Ui.Questions(), std::vector<std::string>{"开始全部切割?"});
    EXPECT_EQ(g_pProductMgr->GetCurProductIdx(), 1);
    m_Ui.QueueAnswer(true);
    m_Panel.OnStart();
    EXPECT_EQ(g_pProductMgr->GetCurProductIdx(), 0);
}

}  // namespace
