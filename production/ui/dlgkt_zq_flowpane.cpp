/*
 * Builds the line-flow pane and connects it to a CDlgKT_ZQ_Flow model. The model receives
 * callbacks that open the login, mark-area and position-adjust dialogs and a handler that repaints
 * its fields, and the destructor clears all four. Button clicks run the model action through
 * RunPanelAction and then call RefreshState at once. A single-shot QTimer also calls RefreshState
 * and is rearmed after each pass. RefreshState asks the model for a CLineFlowView and applies it
 * only when the model reports one. ShowView and ShowFields change a control only where it differs
 * from what it shows.
 */
#include "production/ui/dlgkt_zq_flowpane.h"

#include "core/numbertext.h"
#include "core/ui/dlgauthoritymgr.h"
#include "core/ui/mybttom.h"
#include "marking/markareamgr.h"
#include "marking/ui/dlgmarkarea.h"
#include "production/objcomponentmgr.h"
#include "production/ui/dlgadjustobjpos.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>

namespace {

QString Text(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

CDlgKT_ZQ_FlowPane::CDlgKT_ZQ_FlowPane(CDlgKT_ZQ_Flow* pModel, QWidget* pParent)
    : CDlgPane(pParent), m_pModel(pModel), m_Controls(this)
{
    setWindowTitle("流程控制");
    // The dialog's size in dialog units; the pane scrolls when it is smaller.
    setMinimumSize(921 * 3 / 2, 127 * 13 / 8);
    // Track 2 is built at y 2 and track 1 below it at y 64.
    AddTrackGroup(2, 2);
    AddTrackGroup(1, 64);
    AddProgramGroup();
    AddParamGroup();
    for (int id : {1003, 1055, 1056, 1066, 1213, 1214, 1216, 1215, 1054, 1057, 1058})
        m_Controls.Button(id)->SetFaceColor(CDlgKT_ZQ_Flow::kTeal);
    GetLoginButton()->SetFaceColor(m_pModel->GetLoginColor());
    // Each callback runs its dialog modally on the stack, with this pane as parent.
    m_pModel->SetLoginDialog([this] { CDlgAuthorityMgr(this).exec(); });
    m_pModel->SetMarkAreaDialog([this] { CDlgMarkArea(g_pMarkAreaMgr, this).exec(); });
    m_pModel->SetAdjustPosDialog([this] { CDlgAdjustObjPos(g_pObjComponentMgr, this).exec(); });
    m_pModel->SetShowHandler([this] { ShowFields(); });
    ShowFields();
    m_Controls.FitToTexts();
    KeepButtonsOffKeyboardFocus();
    // Stopped and restarted around each refresh, so a slow refresh never stacks up.
    m_Timer.setSingleShot(true);
    connect(&m_Timer, &QTimer::timeout, this, [this] {
        RefreshState();
        m_Timer.start(CDlgKT_ZQ_Flow::kRefreshMs);
    });
    m_Timer.start(CDlgKT_ZQ_Flow::kRefreshMs);
}

CDlgKT_ZQ_FlowPane::~CDlgKT_ZQ_FlowPane()
{
    // Cleared so the model stops calling into the pane once it is destroyed.
    m_pModel->SetLoginDialog(nullptr);
    m_pModel->SetMarkAreaDialog(nullptr);
    m_pModel->SetAdjustPosDialog(nullptr);
    m_pModel->SetShowHandler(nullptr);
}

CMyBttom* CDlgKT_ZQ_FlowPane::GetLoginButton() const { return m_Controls.Button(CDlgKT_ZQ_Flow::IDC_USER_LOGIN); }

CMyBttom* CDlgKT_ZQ_FlowPane::AddAction(int id, const QString& text, int x, int y, int w, int h,
                                        std::function<void()> action)
{
    CMyBttom* pButton = m_Controls.AddButton(id, text, x, y, w, h);
    // The refresh runs right after the action, so the result shows without waiting for the next
    // timer pass.
    connect(pButton, &CMyBttom::clicked, this, [this, action = std::move(action)] {
        RunPanelAction(action);
        RefreshState();
    });
    return pButton;
}

void CDlgKT_ZQ_FlowPane::AddTrackGroup(int track, int y)
{
    // Track 1 uses entry 0 and track 2 entry 1. ShowFields and ShowView index kTrackIds the same
    // way.
    const CTrackCtrlIds& ids = CDlgKT_ZQ_Flow::kTrackIds[track == 1 ? 0 : 1];
    CDlgKT_ZQ_Flow* m = m_pModel;
    m_Controls.AddGroup(track == 1 ? "轨道1" : "轨道2", 3, y, 392, 60);
    AddAction(ids.m_Start, "开始", 8, y + 10, 40, 46, [m, track] { m->OnStartStop(track); });
    static const char* const kStepTexts[6] = {"上料", "等待", "识别定位", "激光切割", "去边框", "下料"};
    // Step buttons are 38 wide at x = 52 + 40·i. For example, i = 5 ("下料") spans 252 to 290, just
    // left of the Step label at 294.
    for (int i = 0; i < 6; ++i)
        AddAction(ids.m_Steps[i], kStepTexts[i], 52 + i * 40, y + 10, 38, 22,
                  [m, track, i] { m->OnStepButton(track, i); });
    AddAction(ids.m_ManualLoadDone, "手动上料完成", 52, y + 34, 78, 22, [m, track] { m->OnManualLoadDone(track); });
    AddAction(ids.m_Tray, "夹紧气缸", 132, y + 34, 38, 22, [m, track] { m->OnTray(track); });
    AddAction(ids.m_ClearCnt, "清零", 172, y + 34, 38, 22, [m, track] { m->OnClearCnt(track); });
    QCheckBox* pStop = m_Controls.AddCheck(ids.m_CycleStop, "循环停止", 214, y + 38, 50, 12);
    connect(pStop, &QCheckBox::clicked, this,
            [m, track](bool bChecked) { RunPanelAction([&] { m->OnCycleStop(track, bChecked); }); });
    m_Controls.AddText(ids.m_StepLabel, "Step:", 294, y + 14, 60, 10);
    m_Controls.AddText(-1, "生产片数", 294, y + 38, 36, 10);
    m_Controls.AddEdit(ids.m_WorkCnt, 332, y + 36, 56, 14)->setReadOnly(true);
}

void CDlgKT_ZQ_FlowPane::AddProgramGroup()
{
    CDlgKT_ZQ_Flow* m = m_pModel;
    m_Controls.AddGroup("", 398, 2, 210, 122);
    AddAction(1217, "初始化", 404, 10, 64, 34, [m] { m->OnInitDevice(); });
    AddAction(1049, "用户登陆", 472, 10, 64, 34, [this, m] {
        m->OnUserLogin();
        // The login colour is set here and at construction only; ShowView never touches the login
        // button.
        GetLoginButton()->SetFaceColor(m->GetLoginColor());
    });
    AddAction(1103, "选择加工", 540, 10, 64, 34, [m] { m->OnSelWork(); });
    AddAction(1003, "打开DXF", 404, 48, 64, 22, [m] { m->OpenProgram(true); });
    AddAction(1055, "打开MAK", 472, 48, 64, 22, [m] { m->OpenProgram(false); });
    AddAction(1056, "保存MAK", 540, 48, 64, 22, [m] { m->OnSaveMak(); });
    AddAction(1066, "特殊对象", 404, 74, 64, 22, [m] { m->OnSpecialObj(); });
    QCheckBox* pMode = m_Controls.AddCheck(1099, "半自动模式", 472, 78, 70, 12);
    connect(pMode, &QCheckBox::clicked, this, [m, pMode](bool bChecked) {
        // The box ends up showing what OnFullAutoBox returns, not simply what the user clicked.
        RunPanelAction([&] { pMode->setChecked(m->OnFullAutoBox(bChecked)); });
    });
}

void CDlgKT_ZQ_FlowPane::AddParamGroup()
{
    CDlgKT_ZQ_Flow* m = m_pModel;
    m_Controls.AddGroup("", 612, 2, 306, 122);
    const struct {
        int m_Id;
        const char* m_Label;
        int m_X, m_Y;
    } fields[] = {{1160, "切割速度", 618, 10},   {1161, "切割刀数", 618, 28},  {1162, "特殊对象刀数调整", 618, 46},
                  {1168, "循环次数", 618, 64},   {1165, "切割偏移X", 766, 10}, {1166, "切割偏移Y", 766, 28},
                  {1159, "切割时间", 766, 46}};
    for (const auto& f : fields) {
        m_Controls.AddText(-1, f.m_Label, f.m_X, f.m_Y + 2, 70, 10);
        m_Controls.AddEdit(f.m_Id, f.m_X + 72, f.m_Y, 68, 14);
    }
    // Cutting time is output only and is left out of ReadTexts.
    m_Controls.Edit(1159)->setReadOnly(true);
    m_Controls.AddText(1227, "上一次时间：", 766, 66, 140, 10)->hide();
    AddAction(1054, "应用参数", 618, 84, 140, 34, [this, m] { m->OnApplyPar(ReadTexts()); });
    AddAction(1057, "加工区域", 766, 84, 70, 34, [m] { m->OnMarkArea(); });
    AddAction(1058, "位置调整", 840, 84, 70, 34, [m] { m->OnAdjustPos(); });
}

CLineParTexts CDlgKT_ZQ_FlowPane::ReadTexts() const
{
    auto text = [this](int id) { return m_Controls.Edit(id)->text().toStdString(); };
    // The order must match CLineParTexts' members: speed, cut count, special-object cut count,
    // cycle count, offset X, offset Y.
    return {text(1160), text(1161), text(1162), text(1168), text(1165), text(1166)};
}

void CDlgKT_ZQ_FlowPane::ShowFields()
{
    const CDlgKT_ZQ_Flow& m = *m_pModel;
    const std::pair<int, std::string> texts[] = {
        {1160, DoubleToStr(m.m_CutSpeed)}, {1161, IntToStr(m.m_CutCnt)},     {1162, IntToStr(m.m_SpecialCutCnt)},
        {1168, IntToStr(m.m_CycleCnt)},    {1165, DoubleToStr(m.m_Offset.x)}, {1166, DoubleToStr(m.m_Offset.y)}};
    for (const auto& [id, text] : texts)
        CPanelControls::SetTextIfChanged(m_Controls.Get(id), Text(text));
    for (int track : {1, 2}) {
        auto* pBox = qobject_cast<QCheckBox*>(m_Controls.Get(CDlgKT_ZQ_Flow::kTrackIds[track - 1].m_CycleStop));
        // The box is touched only when it differs from the model, so an unchanged state is not
        // re-set on every call.
        if (pBox->isChecked() != m.IsCycleStopChecked(track))
            pBox->setChecked(m.IsCycleStopChecked(track));
    }
}

void CDlgKT_ZQ_FlowPane::RefreshState()
{
    CLineFlowView view;
    // When the model returns false, nothing is repainted and the controls keep their last view.
    if (m_pModel->RefreshState(view))
        ShowView(view);
}

void CDlgKT_ZQ_FlowPane::ShowView(const CLineFlowView& view)
{
    m_Controls.Button(CDlgKT_ZQ_Flow::IDC_INIT)->SetFaceColor(view.m_Init);
    m_Controls.Button(CDlgKT_ZQ_Flow::IDC_SEL_WORK)->SetFaceColor(view.m_SelWork);
    CPanelControls::SetTextIfChanged(m_Controls.Get(CDlgKT_ZQ_Flow::IDC_CUT_TIME), Text(view.m_CutTime));
    CPanelControls::SetTextIfChanged(m_Controls.Get(CDlgKT_ZQ_Flow::IDC_LAST_TIME), Text(view.m_LastTime));
    QWidget* pMode = m_Controls.Get(CDlgKT_ZQ_Flow::IDC_FULL_AUTO);
    if (pMode->isEnabled() != view.m_bModeEnabled)
        pMode->setEnabled(view.m_bModeEnabled);
    // Index 0 is track 1 and index 1 is track 2, as in AddTrackGroup's mapping.
    for (int idx = 0; idx < 2; ++idx) {
        const CTrackCtrlIds& ids = CDlgKT_ZQ_Flow::kTrackIds[idx];
        CMyBttom* pStart = m_Controls.Button(ids.m_Start);
        pStart->SetFaceColor(view.m_Start[idx].m_Color);
        // A null text keeps the Start button's current caption, and only its colour changes.
        if (view.m_Start[idx].m_pText)
            CPanelControls::SetTextIfChanged(pStart, QString::fromUtf8(view.m_Start[idx].m_pText));
        for (int i = 0; i < 6; ++i)
            m_Controls.Button(ids.m_Steps[i])->SetFaceColor(view.m_Steps[idx][i]);
        m_Controls.Button(ids.m_ManualLoadDone)->SetFaceColor(view.m_ManualLoadDone[idx]);
        // Replaces the initial "Step:" caption with "Step : " followed by the view's step number.
        CPanelControls::SetTextIfChanged(m_Controls.Get(ids.m_StepLabel),
                                         QString("Step : %1").arg(view.m_Step[idx]));
        CPanelControls::SetTextIfChanged(m_Controls.Get(ids.m_WorkCnt), QString::number(view.m_WorkCnt[idx]));
    }
}
