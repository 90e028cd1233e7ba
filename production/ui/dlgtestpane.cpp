/*
 * Builds the debug pane from CPanelControls placed in dialog units and wires each button to a
 * CDlgTest command through Act. Act stores the edits into the model, runs the command under
 * RunPanelAction and writes the model back into the controls. UpdateData does both directions. An
 * event filter on the child controls routes key presses and releases by CDlgTest::RouteKey,
 * handing some to the drawing view found through m_FindView, and wheel events go to that view's
 * viewport. The hidden command edit reports each user edit to the model with the caret as a byte
 * offset, and is cleared when the model asks.
 */
#include "production/ui/dlgtestpane.h"

#include "core/numbertext.h"
#include "core/tipmsg.h"
#include "core/ui/mybttom.h"
#include "editor/ui/dorvilaserview.h"

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QWheelEvent>

#include <utility>

namespace {

QString Text(const std::string& s) { return QString::fromStdString(s); }

// Return and keypad Enter both map to CDlgTest::VK_RETURN; every other key goes through the view's
// own translation.
int KeyOf(const QKeyEvent& event)
{
    if (event.key() == Qt::Key_Return || event.key() == Qt::Key_Enter)
        return CDlgTest::VK_RETURN;
    return CDorviLaserView::ToVirtualKey(event.key());
}

// Returns the first CDorviLaserView under any top-level widget, in the order Qt lists them, or
// null. FindView calls it anew each time, so a view created after the pane is still found.
CDorviLaserView* MainWindowView()
{
    for (QWidget* pTop : QApplication::topLevelWidgets()) {
        if (auto* pView = pTop->findChild<CDorviLaserView*>())
            return pView;
    }
    return nullptr;
}

}  // namespace

// The controls are owned by the pane itself, and the view finder defaults to searching the main
// windows.
CDlgTestPane::CDlgTestPane(CDlgTest* pModel, QWidget* pParent)
    : CDlgPane(pParent), m_pModel(pModel), m_Controls(this), m_FindView(MainWindowView)
{
    setWindowTitle("调试窗口");
    // The dialog's size in dialog units; the pane scrolls when it is smaller.
    setMinimumSize(148 * 3 / 2, 350 * 13 / 8);
    // The minimum size above comes to 222 by 568 pixels (148·3/2 and 350·13/8 in integer
    // division), the same factors CPanelControls uses for dialog units.
    AddGroups();
    AddButtons();
    // Out of sight but able to take the focus.
    m_pCmdEdit = m_Controls.AddEdit(CDlgTest::IDC_CMD_EDIT, 2, 425, 0, 0);
    // textEdited fires only for user edits, not for setText or clear, so clearing the edit in
    // OnCmdEdited does not report again.
    connect(m_pCmdEdit, &QLineEdit::textEdited, this, &CDlgTestPane::OnCmdEdited);
    // Keys reach the focused control first; the filter sits on the controls only, so a key that a control
    // passes on to the panel is not routed twice.
    for (QWidget* pChild : findChildren<QWidget*>())
        pChild->installEventFilter(this);
    // The controls are filled before FitToTexts because it measures their present texts.
    UpdateData(false);
    m_Controls.FitToTexts();
    KeepButtonsOffKeyboardFocus();
}

// Labels with id -1 are not registered for lookup, while the state label 1043 is, so UpdateData
// can write into it.
void CDlgTestPane::AddGroups()
{
    m_Controls.AddGroup("串口", 2, 7, 133, 60);
    m_Controls.AddText(-1, "串口号", 9, 18, 34, 8);
    m_Controls.AddEdit(1068, 44, 15, 40, 14);
    m_Controls.AddEdit(1069, 44, 32, 84, 14);
    m_Controls.AddText(-1, "接收", 16, 51, 26, 8);
    m_Controls.AddEdit(1070, 44, 49, 84, 14);
    m_Controls.AddGroup("PCI 卡端口测试", 2, 68, 138, 43);
    m_Controls.AddText(-1, "端口", 7, 80, 28, 8);
    m_Controls.AddEdit(1039, 36, 78, 29, 12);
    m_Controls.AddText(1043, "状态:______________", 51, 96, 77, 8);
    m_Controls.AddGroup("测试入口", 2, 113, 138, 41);
    m_Controls.AddText(-1, "输入1(int)", 9, 125, 34, 8);
    m_Controls.AddEdit(1044, 44, 121, 93, 14);
    m_Controls.AddGroup("数据相关", 2, 155, 138, 59);
    m_Controls.AddGroup("加工相关", 2, 216, 138, 62);
    m_Controls.AddText(-1, "次数", 90, 233, 18, 8);
    m_Controls.AddEdit(1158, 110, 230, 23, 14);
    m_Controls.AddText(-1, "循环", 90, 250, 18, 8);
    m_Controls.AddEdit(1159, 110, 247, 23, 14);
    // This check box is what IsSelectedChecked reads for the three marking commands.
    m_Controls.AddCheck(1099, "Selected", 93, 263, 44, 10);
    m_Controls.AddGroup("camera相关", 2, 281, 138, 61);
}

// Every button is 14 dialog units high and takes its face colour from CDlgTest::GetButtonColor by
// its id. Buttons 1000 and 1002 run the same command.
void CDlgTestPane::AddButtons()
{
    CDlgTest* m = m_pModel;
    const struct {
        int m_Id;
        const char* m_Text;
        int m_X, m_Y, m_W;
        std::function<void()> m_Action;
    } buttons[] = {
        {1067, "发送", 6, 32, 37, [m] { m->OnSend(); }},
        {1040, "打开", 68, 77, 32, [m] { m->OnOpenPort(); }},
        {1041, "关闭", 101, 77, 32, [m] { m->OnClosePort(); }},
        {1042, "读取", 6, 92, 37, [m] { m->OnReadPort(); }},
        {1000, "入口1", 9, 137, 50, [m] { m->OnEntry(); }},
        {1002, "入口2", 66, 137, 50, [m] { m->OnEntry(); }},
        {1110, "ObjComp设置", 8, 165, 58, [m] { m->OnObjComponent(); }},
        {1080, "MarkArea设置", 70, 165, 58, [m] { m->OnMarkArea(); }},
        {1107, "Creat Obj By Shape", 8, 181, 78, [m] { m->OnCreatObjByShape(); }},
        {1003, "DXF", 90, 181, 23, [m] { m->OnDxf(); }},
        {1004, "PLT", 117, 181, 23, [m] { m->OnPlt(); }},
        {1005, "Read Obj", 8, 196, 38, [m] { m->OnReadObj(); }},
        {1006, "Save Obj", 48, 196, 38, [m] { m->OnSaveObj(); }},
        {1055, "MAK", 117, 196, 23, [m] { m->OnMak(); }},
        {1101, "PCI Mark", 9, 229, 77, [this, m] { m->OnPciMark(IsSelectedChecked()); }},
        {1106, "PCI MultiMark", 9, 245, 77, [this, m] { m->OnPciMultiMark(IsSelectedChecked()); }},
        {1102, "Platfrom Cut", 9, 261, 77, [this, m] { m->OnPlatformCut(IsSelectedChecked()); }},
        {1103, "Camera识别触发", 9, 293, 77, [m] { m->OnCameraTrigger(); }},
        {1105, "Obj 观察", 88, 293, 50, [m] { m->OnObjView(); }},
        {1104, "Camera抓取定位", 9, 309, 77, [m] { m->OnCameraCatch(); }},
        {1048, "指定mark", 88, 309, 50, [m] { m->OnSetMark(); }},
        {1108, "校准振镜vision.dat", 9, 325, 77, [m] { m->OnMeasureVision(); }},
        {1062, "位置调整", 88, 325, 50, [m] { m->OnAdjustPos(); }},
    };
    for (const auto& b : buttons) {
        CMyBttom* pButton = m_Controls.AddButton(b.m_Id, b.m_Text, b.m_X, b.m_Y, b.m_W, 14);
        pButton->SetFaceColor(CDlgTest::GetButtonColor(b.m_Id));
        // The action is copied so the connected lambda owns it after the local table ends.
        auto action = b.m_Action;
        connect(pButton, &CMyBttom::clicked, this, [this, action] { Act(action); });
    }
}

// Relies on AddGroups having placed check box 1099.
bool CDlgTestPane::IsSelectedChecked() const
{
    return qobject_cast<QCheckBox*>(m_Controls.Get(1099))->isChecked();
}

// When a field fails to parse, the command does not run. RunPanelAction catches every exception,
// so the write-back after it runs even when the command failed.
void CDlgTestPane::Act(const std::function<void()>& action)
{
    if (!UpdateData(true))
        return;
    RunPanelAction(action);
    UpdateData(false);
}

bool CDlgTestPane::UpdateData(bool bSave)
{
    CDlgTest& m = *m_pModel;
    auto edit = [this](int id) { return m_Controls.Edit(id); };
    if (bSave) {
        auto text = [&](int id) { return edit(id)->text().toStdString(); };
        // All five numbers are parsed into locals first, and the first failure in table order
        // names its field. The model is written only after every parse succeeded, so a failure
        // stores nothing.
        int portNum = 0, comNum = 0, markTimes = 0, markLoops = 0;
        double input1 = 0;
        const std::pair<bool, const char*> parsed[] = {
            {ParsePanelInt(text(1068), comNum), "串口号"},
            {ParsePanelInt(text(1039), portNum), "端口"},
            {ParsePanelNumber(text(1044), input1), "输入1(int)"},
            {ParsePanelInt(text(1158), markTimes), "次数"},
            {ParsePanelInt(text(1159), markLoops), "循环"},
        };
        for (const auto& [bOk, pLabel] : parsed) {
            if (!bOk) {
                ShowInvalidParMsg(pLabel);
                return false;
            }
        }
        m.m_PortNum = portNum;
        m.m_ComNum = comNum;
        m.m_MarkTimes = markTimes;
        m.m_MarkLoops = markLoops;
        m.m_Input1 = input1;
        // The send and receive texts are taken as typed, with no check.
        m.m_strSend = text(1069);
        m.m_strRecv = text(1070);
        return true;
    }
    // In this direction the state text also goes to label 1043. It is never read back, and
    // SetTextIfChanged skips the repaint when it is unchanged.
    edit(1039)->setText(QString::number(m.m_PortNum));
    edit(1068)->setText(QString::number(m.m_ComNum));
    edit(1158)->setText(QString::number(m.m_MarkTimes));
    edit(1159)->setText(QString::number(m.m_MarkLoops));
    edit(1044)->setText(Text(DoubleToStr(m.m_Input1)));
    edit(1069)->setText(Text(m.m_strSend));
    edit(1070)->setText(Text(m.m_strRecv));
    CPanelControls::SetTextIfChanged(m_Controls.Get(1043), Text(m.m_strState));
    return true;
}

void CDlgTestPane::FocusCmdEdit() { m_pCmdEdit->setFocus(Qt::OtherFocusReason); }

CDorviLaserView* CDlgTestPane::FindView() const { return m_FindView ? m_FindView() : nullptr; }

// The caret is passed as a UTF-8 byte offset to match the std::string text. For "ab中" with the
// caret at the end, left(3) is "ab中", which is 2 + 3 = 5 bytes. The edit is cleared only when the
// model returns true.
void CDlgTestPane::OnCmdEdited(const QString& text)
{
    const int caretBytes = static_cast<int>(text.left(m_pCmdEdit->cursorPosition()).toUtf8().size());
    if (m_pModel->OnCmdEditChange(text.toStdString(), caretBytes))
        m_pCmdEdit->clear();
}

// Events other than key presses and releases pass straight to the base. Swallow returns true, so
// the control never sees the key. ToView and ToDialog both end in the base filter, so the control
// still gets the key.
bool CDlgTestPane::eventFilter(QObject* pWatched, QEvent* pEvent)
{
    if (pEvent->type() != QEvent::KeyPress && pEvent->type() != QEvent::KeyRelease)
        return CDlgPane::eventFilter(pWatched, pEvent);
    auto* pKey = static_cast<QKeyEvent*>(pEvent);
    const bool bDown = pEvent->type() == QEvent::KeyPress;
    switch (CDlgTest::RouteKey(KeyOf(*pKey), bDown)) {
    case CDlgTest::EKeyRoute::Swallow: return true;
    case CDlgTest::EKeyRoute::ToView:
        // The view acts on its shortcuts; the control still gets the key (a letter typed into the command
        // edit stays there).
        if (CDorviLaserView* pView = FindView())
            pView->ForwardKey(*pKey, !m_pCmdEdit->text().isEmpty());
        break;
    case CDlgTest::EKeyRoute::ToDialog: break;
    }
    return CDlgPane::eventFilter(pWatched, pEvent);
}

// While a view exists, the wheel is sent synchronously to its viewport and the pane does not
// handle it itself; only without a view does the base handler run.
void CDlgTestPane::wheelEvent(QWheelEvent* pEvent)
{
    if (CDorviLaserView* pView = FindView()) {
        QCoreApplication::sendEvent(pView->viewport(), pEvent);
        return;
    }
    CDlgPane::wheelEvent(pEvent);
}
