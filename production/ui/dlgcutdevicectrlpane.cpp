/*
 * Builds the device-control pane from dialog-unit coordinates through CPanelControls and wires it
 * to a DlgCutDeviceCtrl model. The pane registers itself as the model's timer host and show
 * handler before calling OnInitDialog, and the destructor clears both. Every button runs its model
 * action through RunPanelAction and then repaints with ShowState. "应用参数" gathers the texts of ten
 * parameter edits, five of them hidden, into CCutParTexts. ShowState writes the counters,
 * parameter texts and button colours back, changing a control's text only where it differs.
 */
#include "production/ui/dlgcutdevicectrlpane.h"

#include "core/numbertext.h"
#include "core/ui/mybttom.h"

#include <QLabel>
#include <QLineEdit>
#include <iterator>
#include <utility>

namespace {

QString Text(const std::string& s) { return QString::fromStdString(s); }

// The parameter edits and the texts they show and hand back.
const std::pair<int, std::string CCutParTexts::*> kParEdits[] = {
    {1158, &CCutParTexts::m_LaserCurrent},  {1128, &CCutParTexts::m_LaserFre},
    {1160, &CCutParTexts::m_PenSpeed},      {1161, &CCutParTexts::m_CutCnt},
    {1168, &CCutParTexts::m_CycleCnt},      {1165, &CCutParTexts::m_AdjustOffsetX},
    {1166, &CCutParTexts::m_AdjustOffsetY}, {1162, &CCutParTexts::m_SizeAdjustX},
    {1167, &CCutParTexts::m_SizeAdjustY},   {1169, &CCutParTexts::m_RotateAdjust}};

}  // namespace

CDlgCutDeviceCtrlPane::CDlgCutDeviceCtrlPane(DlgCutDeviceCtrl* pModel, QWidget* pParent)
    : CDlgPane(pParent), m_pModel(pModel), m_Controls(this)
{
    setWindowTitle("设备控制");
    // The dialog's size in dialog units; the pane scrolls when it is smaller.
    setMinimumSize(159 * 3 / 2, 364 * 13 / 8);
    AddFields();
    AddButtons();
    m_pModel->SetTimerHost(this);
    m_pModel->SetShowHandler([this] { ShowState(); });
    m_pModel->OnInitDialog();
    ShowState();
    m_Controls.FitToTexts();
    KeepButtonsOffKeyboardFocus();
}

CDlgCutDeviceCtrlPane::~CDlgCutDeviceCtrlPane()
{
    m_pModel->SetTimerHost(nullptr);
    m_pModel->SetShowHandler(nullptr);
}

void CDlgCutDeviceCtrlPane::AddFields()
{
    // An untitled frame around the three counter fields, whose labels start at x 76 and y 16 to
    // 56.
    m_Controls.AddGroup("", 71, 1, 86, 73);
    const struct {
        int m_Id;
        const char* m_Label;
        int m_LabelX, m_LabelY, m_X, m_Y, m_W;
    } fields[] = {{1159, "加工时间", 76, 16, 117, 13, 37},      {1163, "当前件数", 76, 35, 117, 33, 37},
                  {1164, "总件数", 76, 56, 117, 53, 37},        {1158, "激光电流%", 10, 250, 80, 248, 69},
                  {1128, "激光频率khz", 10, 269, 80, 266, 69},  {1160, "切割速度(mm/s)", 10, 287, 80, 285, 69},
                  {1161, "切割次数", 10, 306, 80, 304, 69},      {1168, "循环次数", 10, 325, 80, 322, 69}};
    m_Controls.AddGroup("加工参数", 7, 217, 147, 145);
    for (const auto& f : fields) {
        // The label sits 2 units lower than its edit and ends 2 units before it. For example, 80 −
        // 10 − 2 gives a label 68 wide.
        m_Controls.AddText(-1, f.m_Label, f.m_LabelX, f.m_LabelY + 2, f.m_X - f.m_LabelX - 2, 10);
        m_Controls.AddEdit(f.m_Id, f.m_X, f.m_Y, f.m_W, 14);
    }
    // The counters are output only and are filled by ShowState from the model.
    for (int id : {1159, 1163, 1164})
        m_Controls.Edit(id)->setReadOnly(true);
    AddHiddenAdjustments();
}

// Present below the dialog's visible part and never shown: they carry the common flow's adjustments through
// "应用参数" like the visible fields.
void CDlgCutDeviceCtrlPane::AddHiddenAdjustments()
{
    const std::pair<int, const char*> fields[] = {{1165, "偏移调整X(mm)"},
                                                  {1166, "偏移调整Y(mm)"},
                                                  {1162, "尺寸调整X(mm)"},
                                                  {1167, "尺寸调整Y(mm)"},
                                                  {1169, "旋转调整(mm)"}};
    // Starts the first row so the last lands at 462: 462 − 18·4 = 390, giving rows at 390, 408,
    // 426, 444 and 462.
    int y = 462 - 18 * (static_cast<int>(std::size(fields)) - 1);
    for (const auto& [id, label] : fields) {
        m_Controls.AddText(-1, label, 10, y + 2, 63, 10)->hide();
        m_Controls.AddEdit(id, 75, y, 51, 14)->hide();
        y += 18;
    }
}

void CDlgCutDeviceCtrlPane::AddButtons()
{
    DlgCutDeviceCtrl* m = m_pModel;
    const struct {
        int m_Id;
        const char* m_Text;
        int m_X, m_Y, m_W, m_H;
        std::function<void()> m_Action;
    } buttons[] = {
        {1051, "初始化设备", 9, 41, 60, 33, [m] { m->OnInitDevice(); }},
        {1055, "打开MAK", 9, 101, 68, 25, [m] { m->OnOpenProgram(false); }},
        {1003, "打开DXF", 84, 101, 68, 25, [m] { m->OnOpenProgram(true); }},
        {1052, "开始加工", 9, 129, 60, 33, [m] { m->OnStart(); }},
        {1103, "选择", 75, 129, 28, 33, [m] { m->OnSelect(); }},
        {1062, "位置调整", 107, 129, 45, 20, [m] { m->OnAdjustPos(); }},
        {1058, "工位1", 9, 165, 31, 48, [m] { m->OnStation(0); }},
        {1059, "工位2", 46, 165, 31, 48, [m] { m->OnStation(1); }},
        {1060, "工位3", 83, 165, 31, 48, [m] { m->OnStation(2); }},
        {1061, "工位4", 121, 165, 31, 48, [m] { m->OnStation(3); }},
        {1054, "应用参数", 10, 342, 138, 19, [this, m] { m->OnApplyPar(ReadTexts()); }},
    };
    for (const auto& b : buttons) {
        CMyBttom* pButton = m_Controls.AddButton(b.m_Id, b.m_Text, b.m_X, b.m_Y, b.m_W, b.m_H);
        // Copied because the table is local; capturing b by reference would dangle once AddButtons
        // returns.
        auto action = b.m_Action;
        connect(pButton, &CMyBttom::clicked, this, [this, action] { Act(action); });
    }
}

void CDlgCutDeviceCtrlPane::Act(const std::function<void()>& action)
{
    // ShowState follows every action, so the model's fields and colours appear at once.
    RunPanelAction(action);
    ShowState();
}

CCutParTexts CDlgCutDeviceCtrlPane::ReadTexts() const
{
    CCutParTexts texts;
    for (const auto& [id, member] : kParEdits)
        texts.*member = m_Controls.Edit(id)->text().toStdString();
    return texts;
}

void CDlgCutDeviceCtrlPane::ShowState()
{
    const DlgCutDeviceCtrl& m = *m_pModel;
    const std::pair<int, std::string> counters[] = {
        {1159, m.m_WorkTime}, {1163, IntToStr(m.m_CurWorkCnt)}, {1164, IntToStr(m.m_TotalWorkCnt)}};
    for (const auto& [id, text] : counters)
        CPanelControls::SetTextIfChanged(m_Controls.Get(id), Text(text));
    const CCutParTexts texts = m.GetParTexts();
    for (const auto& [id, member] : kParEdits)
        CPanelControls::SetTextIfChanged(m_Controls.Get(id), Text(texts.*member));
    // Every button is recoloured on each ShowState from the model's GetButtonColor for its id.
    for (int id : {1003, 1051, 1052, 1054, 1055, 1058, 1059, 1060, 1061, 1062, 1103})
        m_Controls.Button(id)->SetFaceColor(m.GetButtonColor(id));
}

void CDlgCutDeviceCtrlPane::ArmTimer(int id, int ms)
{
    // The model gets back the id it armed, so it can tell its timers apart when one fires.
    ArmPanelTimer(this, ms, [this, id] { m_pModel->OnTimer(id); });
}
