/*
 * Lays out the platform panel as absolutely placed widgets, with positions given in dialog units
 * and converted by DluX and DluY. Each widget given a positive id is recorded in m_Items for
 * GetDlgItem and EnableButtons. Every arrow and command button goes through Act: UpdateData(true)
 * reads the edits into the DlgPlatformCtrl, the action runs only if all edits were taken, and
 * UpdateData(false) writes the model back. The constructor registers the pane as the model's timer
 * host and show handler, and the destructor clears both, so the model never calls a destroyed
 * pane. ArmTimer may be called from any thread and starts its one-shot timer on the pane's thread.
 */
#include "motion/ui/dlgplatformctrlpane.h"

#include "core/numbertext.h"
#include "core/tipmsg.h"
#include "core/ui/mybttom.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMetaObject>
#include <QPointer>
#include <QRadioButton>
#include <QTimer>
#include <QToolButton>

namespace {

// Dialog units of "MS Shell Dlg" 8 to pixels.
int DluX(int x) { return x * 3 / 2; }
// Integer division truncates. For example, DluX(152) = 228, DluY(4) = 52 / 8 = 6 and DluY(648) =
// 1053.
int DluY(int y) { return y * 13 / 8; }

QString NumberText(double v) { return QString::number(v, 'g', 15); }

// The edit's number into `value`; a text that is none is refused with the message.
bool ReadEdit(const QLineEdit* pEdit, const char* label, double& value)
{
    // value is only written when the parse succeeds, so a refused edit leaves the model's field as
    // it was.
    if (ParsePanelNumber(pEdit->text().toStdString(), value))
        return true;
    // The tests see this as the message "参数无效: <label>, 参数未应用".
    ShowInvalidParMsg(label);
    return false;
}

}  // namespace

CDlgPlatformCtrlPane::CDlgPlatformCtrlPane(DlgPlatformCtrl* pModel, QWidget* pParent)
    : CDlgPane(pParent), m_pModel(pModel)
{
    setWindowTitle("平台控制");
    // The minimum height is DluY(648) / 3 = 1053 / 3 = 351 pixels.
    setMinimumSize(DluX(152), DluY(648) / 3);
    auto* pXYBox = new QGroupBox("XY平台(单位:mm)", this);
    pXYBox->setGeometry(DluX(4), DluY(4), DluX(131), DluY(138));
    auto* pZBox = new QGroupBox("Z轴", this);
    pZBox->setGeometry(DluX(4), DluY(146), DluX(131), DluY(89));

    const struct {
        int m_Id;
        const char* m_Text;
        Qt::ArrowType m_Arrow;
        int m_X, m_Y;
        int m_Dir;
    } arrows[] = {{1034, "UP", Qt::UpArrow, 40, 18, 3},
                  {1035, "DOWN", Qt::DownArrow, 40, 66, 4},
                  {1036, "LEFT", Qt::LeftArrow, 8, 42, 2},
                  {1037, "RIGHT", Qt::RightArrow, 73, 42, 1}};
    for (const auto& a : arrows) {
        auto* pButton = new QToolButton(this);
        pButton->setText(a.m_Text);
        pButton->setArrowType(a.m_Arrow);
        Place(pButton, a.m_Id, a.m_X, a.m_Y, 28, 25, false);
        // The direction is copied out of the local table, because the table is gone once the
        // constructor returns and the slot runs later.
        int dir = a.m_Dir;
        // Arrows go through Act, so the step edit is read into the model before OnArrow moves
        // anything.
        connect(pButton, &QToolButton::clicked, this, [this, dir] { Act([this, dir] { m_pModel->OnArrow(dir); }); });
    }
    m_pXYStep = AddEdit(1132, 39, 48, 28, 14);
    AddText(-1, "坐标X : ", 14, 98, 28, 8);
    AddText(-1, "坐标Y : ", 14, 111, 28, 8);
    m_pShowX = AddText(1050, "x_coord", 43, 98, 52, 8);
    m_pShowY = AddText(1051, "y_coord", 43, 111, 52, 8);
    m_pDistance = new QRadioButton("距离(mm)", this);
    Place(m_pDistance, 1070, 81, 15, 48, 10, true);
    m_pPulse = new QRadioButton("脉冲(个数)", this);
    Place(m_pPulse, 1071, 81, 28, 53, 10, true);
    // The mode radios call the model directly, not through Act, so clicking them reads no edits.
    connect(m_pDistance, &QRadioButton::clicked, this, [this] { m_pModel->OnDistanceMode(true); });
    connect(m_pPulse, &QRadioButton::clicked, this, [this] { m_pModel->OnDistanceMode(false); });

    const struct {
        int m_Id;
        const char* m_Text;
        Qt::ArrowType m_Arrow;
        int m_X, m_Y;
        bool m_bUp;
    } zArrows[] = {{1048, "UP", Qt::UpArrow, 13, 158, true}, {1098, "DOWN", Qt::DownArrow, 13, 204, false}};
    for (const auto& a : zArrows) {
        auto* pButton = new QToolButton(this);
        pButton->setText(a.m_Text);
        pButton->setArrowType(a.m_Arrow);
        Place(pButton, a.m_Id, a.m_X, a.m_Y, 28, 25, false);
        // Copied by value for the same reason as dir above.
        bool bUp = a.m_bUp;
        connect(pButton, &QToolButton::clicked, this, [this, bUp] { Act([this, bUp] { m_pModel->JogZ(bUp); }); });
    }
    AddText(-1, "坐标Z : ", 46, 182, 28, 8);
    m_pShowZ = AddText(1055, "z_coord", 75, 182, 52, 8);
    m_pZStep = AddEdit(1133, 15, 186, 23, 14);
    AddText(-1, "焦点位置：", 46, 197, 41, 8);
    m_pShowFocus = AddText(1059, "z_coord", 89, 197, 38, 8);
    AddText(-1, "X", 2, 618, 8, 8, true);
    m_pTargetX = AddEdit(1158, 12, 615, 40, 14, true);
    AddText(-1, "Y", 124, 572, 8, 8, true);
    m_pTargetY = AddEdit(1159, 67, 615, 40, 14, true);
    m_pX2 = new QCheckBox("X2 轴", this);
    Place(m_pX2, 1099, 83, 79, 34, 10, false);
    // The box is set back to what the model reports after OnX2. If the model does not take the
    // change, the box returns to its earlier state instead of showing the click.
    connect(m_pX2, &QCheckBox::clicked, this, [this](bool bChecked) {
        m_pModel->OnX2(bChecked);
        m_pX2->setChecked(m_pModel->IsX2Current());
    });

    const struct {
        int m_Id;
        const char* m_Text;
        int m_X, m_Y, m_W;
        bool m_bHidden;
        void (DlgPlatformCtrl::*m_pAction)();
    } buttons[] = {
        {1049, "返回原点", 8, 538, 50, true, &DlgPlatformCtrl::OnMoveToOrigin},
        {1052, "当前点为平台原点", 8, 567, 74, true, &DlgPlatformCtrl::OnSetPlatformOrigin},
        {1053, "返回取料点", 65, 538, 50, true, &DlgPlatformCtrl::OnMoveToWorkPt},
        {1054, "初始化平台", 8, 522, 50, true, &DlgPlatformCtrl::OnInitPlatform},
        {1056, "当前点为Z轴焦点", 65, 504, 74, true, &DlgPlatformCtrl::OnSetZFocus},
        {1057, "平台坐标归零", 10, 124, 62, false, &DlgPlatformCtrl::OnZeroCoord},
        {1058, "校准平台运动速度", 8, 599, 74, false, &DlgPlatformCtrl::OnCalibrateSpeed},
        {1060, "读取Z轴原点脉冲", 65, 519, 74, true, &DlgPlatformCtrl::OnReadZOriginPulse},
        {1061, "移动到指定坐标", 8, 631, 74, true, &DlgPlatformCtrl::OnMoveToPoint},
        {1062, "初始化Z轴", 65, 489, 74, true, &DlgPlatformCtrl::OnInitZ},
        {1063, "当前点为取料点", 8, 583, 74, true, &DlgPlatformCtrl::OnSetProductPt},
        {1064, "错误重置", 76, 124, 56, false, &DlgPlatformCtrl::OnResetAllErr},
        {1065, "Sevon", 0, 491, 56, true, &DlgPlatformCtrl::OnSevon},
    };
    for (const auto& b : buttons) {
        QAbstractButton* pButton = AddButton(b.m_Id, b.m_Text, b.m_X, b.m_Y, b.m_W, 14, b.m_bHidden);
        // The model pointer and the member-function pointer are copied, so the slot does not
        // depend on the table, which is gone after the constructor.
        std::function<void()> action = [pModel = m_pModel, pAction = b.m_pAction] { (pModel->*pAction)(); };
        connect(pButton, &QAbstractButton::clicked, this, [this, action] { Act(action); });
    }
    // Button 1058 starts disabled. EnableButtons(true) is the only shown code that enables it
    // again.
    m_Items[1058]->setEnabled(false);
    for (int id : {1052, 1063, 1056})
        static_cast<CMyBttom*>(m_Items[id])->SetFaceColor(RGB(255, 0, 0));

    m_pDistance->setChecked(true);
    // The pane is registered with the model only now, once every control exists, because the model
    // may call ArmTimer or the show handler at any time after this.
    m_pModel->SetTimerHost(this);
    m_pModel->SetShowHandler([this] { UpdateData(false); });
    // Fills the edits and labels from the model's starting values, for example "10" for the XY
    // step and "1" for the Z step.
    UpdateData(false);
    KeepButtonsOffKeyboardFocus();
}

CDlgPlatformCtrlPane::~CDlgPlatformCtrlPane()
{
    // Unregisters from the model, which outlives the pane, so that later timers and refreshes do
    // not reach a deleted pane.
    m_pModel->SetTimerHost(nullptr);
    m_pModel->SetShowHandler(nullptr);
}

void CDlgPlatformCtrlPane::Place(QWidget* pWidget, int id, int x, int y, int w, int h, bool bHidden)
{
    pWidget->setGeometry(DluX(x), DluY(y), DluX(w), DluY(h));
    pWidget->setVisible(!bHidden);
    if (bHidden)
        pWidget->hide();
    // Hidden widgets are registered too, so GetDlgItem finds them. Labels placed with id -1 are
    // never stored, and an id used twice keeps the last widget placed.
    if (id > 0)
        m_Items[id] = pWidget;
}

QAbstractButton* CDlgPlatformCtrlPane::AddButton(int id, const QString& text, int x, int y, int w, int h, bool bHidden)
{
    auto* pButton = new CMyBttom(text, this);
    Place(pButton, id, x, y, w, h, bHidden);
    return pButton;
}

QLabel* CDlgPlatformCtrlPane::AddText(int id, const QString& text, int x, int y, int w, int h, bool bHidden)
{
    auto* pLabel = new QLabel(text, this);
    Place(pLabel, id, x, y, w, h, bHidden);
    return pLabel;
}

QLineEdit* CDlgPlatformCtrlPane::AddEdit(int id, int x, int y, int w, int h, bool bHidden)
{
    auto* pEdit = new QLineEdit(this);
    Place(pEdit, id, x, y, w, h, bHidden);
    return pEdit;
}

QWidget* CDlgPlatformCtrlPane::GetDlgItem(int id) const
{
    // find rather than operator[], so looking up an unknown id returns null without adding an
    // empty entry.
    auto it = m_Items.find(id);
    return it == m_Items.end() ? nullptr : it->second;
}

void CDlgPlatformCtrlPane::Act(const std::function<void()>& action)
{
    // After a refusal the action is skipped but the write-back still runs. A bad edit's text, such
    // as "abc" in the XY step, is then replaced by the model's last accepted value.
    if (UpdateData(true))
        action();
    UpdateData(false);
}

bool CDlgPlatformCtrlPane::UpdateData(bool bSave)
{
    DlgPlatformCtrl& m = *m_pModel;
    if (bSave) {
        // The mode is stored even when an edit below is refused.
        m.m_bDistanceMode = m_pDistance->isChecked();
        // && stops at the first edit that holds no number, so only one message is shown. For
        // example, with a Z step of "2mm" the XY step is stored, the Z step is refused, and the
        // two targets are not read.
        return ReadEdit(m_pXYStep, DlgPlatformCtrl::kXYStepCaption, m.m_XYStep) &&
               ReadEdit(m_pZStep, DlgPlatformCtrl::kZStepCaption, m.m_ZStep) &&
               ReadEdit(m_pTargetX, "目标坐标X", m.m_TargetX) && ReadEdit(m_pTargetY, "目标坐标Y", m.m_TargetY);
    }
    m_pXYStep->setText(NumberText(m.m_XYStep));
    m_pZStep->setText(NumberText(m.m_ZStep));
    m_pTargetX->setText(NumberText(m.m_TargetX));
    m_pTargetY->setText(NumberText(m.m_TargetY));
    m_pShowX->setText(NumberText(m.m_ShowX));
    m_pShowY->setText(NumberText(m.m_ShowY));
    m_pShowZ->setText(NumberText(m.m_ShowZ));
    m_pShowFocus->setText(NumberText(m.m_ShowFocus));
    m_pDistance->setChecked(m.m_bDistanceMode);
    m_pPulse->setChecked(!m.m_bDistanceMode);
    m_pX2->setChecked(m.IsX2Current());
    return true;
}

void CDlgPlatformCtrlPane::EnableButtons(bool bEnable)
{
    // operator[] is safe here because each of these ids is registered by the constructor's button
    // table.
    for (int id : {1049, 1053, 1054, 1057, 1058})
        m_Items[id]->setEnabled(bEnable);
}

void CDlgPlatformCtrlPane::ArmTimer(int id, int ms)
{
    // QPointer lets both the queued call and the timer detect a pane destroyed in the meantime,
    // for example one deleted between a worker thread's ArmTimer and the event loop's turn.
    QPointer<CDlgPlatformCtrlPane> self(this);
    // A queued call runs on the pane's thread, which is needed because QTimer::singleShot must be
    // started from a thread with an event loop that owns the context object.
    QMetaObject::invokeMethod(
        this,
        [self, id, ms] {
            if (!self)
                return;
            // The pane is the timer's context, so Qt also drops the timer when the pane is
            // destroyed. The inner check still guards the call into the model.
            QTimer::singleShot(ms, self.data(), [self, id] {
                if (self)
                    self->m_pModel->OnTimer(id);
            });
        },
        Qt::QueuedConnection);
}
