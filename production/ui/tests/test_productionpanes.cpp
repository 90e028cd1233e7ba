/*
 * Tests the device-control, line-flow and debug panes as widgets: their initial fields and
 * colours, how their buttons read, check and apply the edits, and how they handle exceptions,
 * repaints, keyboard focus and keys. Controls are reached by dialog-item id through GetDlgItem or
 * by object name. The models behind them are reached through the global flow, device and track
 * objects. The fixture sets authority level 3 and sends messages to scripted UI services, whose
 * Messages the tests compare. Its destructor puts back the track steps, the initialised flag, the
 * flow adjustments, the level and the UI services.
 */
#include "core/authoritymgr.h"
#include "core/exceptionmsg.h"
#include "core/tests/tempdir.h"
#include "core/ui/mybttom.h"
#include "core/ui/tests/qtinput.h"
#include "core/ui/tests/qttestapp.h"
#include "editor/ui/dorvilaserview.h"
#include "flows/commonflowmgr.h"
#include "marking/laserdevicemgr.h"
#include "motion/devicestate.h"
#include "platform/system/uiservices.h"
#include "production/linework.h"
#include "production/program_qm_zq.h"
#include "production/track.h"
#include "production/ui/dlgcutdevicectrlpane.h"
#include "production/ui/dlgkt_zq_flowpane.h"
#include "production/ui/dlgtestpane.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QAbstractButton>
#include <QLineEdit>

#include <filesystem>
#include <new>
#include <string>
#include <vector>

namespace {

// Counts the paint events of the buttons it watches.
class CPaintCounter : public QObject {
public:
    // Returning false lets each paint go on to the button; the filter only counts.
    bool eventFilter(QObject*, QEvent* pEvent) override
    {
        if (pEvent->type() == QEvent::Paint)
            ++m_Paints;
        return false;
    }
    int m_Paints = 0;
};

class ProductionPanesTest : public CQtTest {
protected:
    ProductionPanesTest()
    {
        SetUiServices(&m_Ui);
        // Every test runs at authority level 3; the destructor sets it back to 0.
        g_pAuthorityMgr->SetCurLevel(3);
        // No laser source is attached: "应用参数" sends no set-points.
        g_pLaserDeviceMgr->m_bUse = false;
    }
    ~ProductionPanesTest() override
    {
        g_pLaserDeviceMgr->m_bUse = true;
        g_Track1.SetStep(0);
        g_Track2.SetStep(0);
        GetDeviceState()->SetInited(false);
        g_pCommonFlowMgr->SetAdjustOffset({});
        g_pCommonFlowMgr->SetSizeAdjust({});
        g_pCommonFlowMgr->SetRotateAdjust(0);
        g_pAuthorityMgr->SetCurLevel(0);
        SetUiServices(nullptr);
    }
    static void Settle()
    {
        // Three passes of the event loop give posted updates, and the repaints they cause, time to
        // be delivered before a check.
        for (int i = 0; i < 3; ++i)
            RunEventLoopOnce();
    }
    CTempDir m_Dir;
    CScriptedUiServices m_Ui;
};

TEST_F(ProductionPanesTest, DeviceControlPaneShowsItsControlsAndStartColours)
{
    CDlgCutDeviceCtrlPane pane;
    EXPECT_EQ(pane.GetIDD(), 346);
    EXPECT_EQ(pane.windowTitle(), QString("设备控制"));
    auto* pInit = qobject_cast<CMyBttom*>(pane.GetDlgItem(1051));
    ASSERT_TRUE(pInit);
    EXPECT_EQ(pInit->text(), QString("初始化设备"));
    EXPECT_EQ(pInit->GetFaceColor(), RGB(255, 0, 0));
    EXPECT_EQ(qobject_cast<CMyBttom*>(pane.GetDlgItem(1052))->GetFaceColor(), RGB(0, 255, 0));
    EXPECT_EQ(qobject_cast<QLineEdit*>(pane.GetDlgItem(1160))->text(), QString("300"));
    EXPECT_EQ(qobject_cast<QLineEdit*>(pane.GetDlgItem(1128))->text(), QString("50"));
}

// A refresh posted from the runner thread reaches the controls only on the GUI thread, 200 ms later.
TEST_F(ProductionPanesTest, DeviceControlRefreshRunsOnItsTimer)
{
    CDlgCutDeviceCtrlPane pane;
    GetCutDeviceCtrl()->m_CurWorkCnt = 99;
    // ShowState writes the count 99 into edit 1163 at once, on the GUI thread.
    pane.ShowState();
    // Update from another thread only arms the refresh: right after the join the edit still shows
    // 99 and the refresh is pending.
    std::thread runner([] { GetCutDeviceCtrl()->Update(); });
    runner.join();
    EXPECT_EQ(qobject_cast<QLineEdit*>(pane.GetDlgItem(1163))->text(), QString("99"));
    EXPECT_TRUE(GetCutDeviceCtrl()->IsRefreshArmed());
    QElapsedTimer waited;
    waited.start();
    // Waits in 50 ms slices, for at most 2 s, until the timer has run the refresh on the GUI
    // thread.
    while (GetCutDeviceCtrl()->IsRefreshArmed() && waited.elapsed() < 2000)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    EXPECT_FALSE(GetCutDeviceCtrl()->IsRefreshArmed());
    // At least 150 ms must pass, so a refresh that ran at once rather than on the 200 ms timer
    // fails the check.
    EXPECT_GE(waited.elapsed(), 150);
    EXPECT_EQ(qobject_cast<QLineEdit*>(pane.GetDlgItem(1163))->text(),
              QString::number(GetCutDeviceCtrl()->m_CurWorkCnt));
}

// The adjustment edits are present but hidden, show what LoadPar read from the common flow and are read back
// by "应用参数" under the same rules as the visible fields.
TEST_F(ProductionPanesTest, DeviceControlHiddenAdjustmentsAreBoundToTheModel)
{
    std::filesystem::create_directories(m_Dir.File("Parameter/MarkPar"));
    g_pCommonFlowMgr->SetAdjustOffset({0.125, -1.5});
    // 2/3 has no short decimal form; the last checks show it still equals 2.0/3 after an apply
    // that left its edit alone.
    g_pCommonFlowMgr->SetSizeAdjust({2.0 / 3, 0.01});
    g_pCommonFlowMgr->SetRotateAdjust(-0.75);
    CDlgCutDeviceCtrlPane pane;
    GetCutDeviceCtrl()->LoadPar();
    const CCutParTexts shown = GetCutDeviceCtrl()->GetParTexts();
    // Each entry pairs an edit id and its label with the CCutParTexts member that holds the text
    // LoadPar produced for it.
    const struct {
        int id;
        const char* label;
        std::string CCutParTexts::*text;
    } fields[] = {{1165, "偏移调整X(mm)", &CCutParTexts::m_AdjustOffsetX},
                  {1166, "偏移调整Y(mm)", &CCutParTexts::m_AdjustOffsetY},
                  {1162, "尺寸调整X(mm)", &CCutParTexts::m_SizeAdjustX},
                  {1167, "尺寸调整Y(mm)", &CCutParTexts::m_SizeAdjustY},
                  {1169, "旋转调整(mm)", &CCutParTexts::m_RotateAdjust}};
    auto edit = [&pane](int id) { return qobject_cast<QLineEdit*>(pane.GetDlgItem(id)); };
    for (const auto& f : fields) {
        SCOPED_TRACE(f.label);
        ASSERT_TRUE(edit(f.id));
        EXPECT_TRUE(edit(f.id)->isHidden());
        // The hidden edit holds exactly the text the model produced from the loaded values.
        EXPECT_EQ(edit(f.id)->text().toStdString(), shown.*f.text);
        int labels = 0;
        for (QLabel* pLabel : pane.findChildren<QLabel*>())
            labels += pLabel->text() == QString(f.label) && pLabel->isHidden();
        EXPECT_EQ(labels, 1);
    }
    auto* pApply = qobject_cast<CMyBttom*>(pane.GetDlgItem(1054));
    for (const auto& f : fields) {
        SCOPED_TRACE(f.label);
        const QString before = edit(f.id)->text();
        // "1..2" is refused although it starts with 1, so a field that is only partly numeric
        // fails.
        edit(f.id)->setText("1..2");
        m_Ui.Clear();
        pApply->click();
        // Exactly one message, naming the field.
        EXPECT_EQ(m_Ui.Messages(), std::vector<std::string>{std::string("参数无效: ") + f.label + ", 参数未应用"});
        // The text is put back so that, in each pass, the field under test is the only bad one.
        edit(f.id)->setText(before);
    }
    edit(1165)->setText("0.5");
    edit(1169)->setText("1.25");
    m_Ui.Clear();
    pApply->click();
    EXPECT_EQ(m_Ui.Messages(), std::vector<std::string>{"参数应用成功"});
    // Only the two edited values change; the Y offset and the X size keep what LoadPar showed.
    EXPECT_EQ(g_pCommonFlowMgr->GetAdjustOffset().x, 0.5);
    EXPECT_EQ(g_pCommonFlowMgr->GetAdjustOffset().y, -1.5);
    EXPECT_EQ(g_pCommonFlowMgr->GetSizeAdjust().x, 2.0 / 3);
    EXPECT_EQ(g_pCommonFlowMgr->GetRotateAdjust(), 1.25);
}

// Whatever a pane's button runs into, the exception ends at the button with a message to the operator and never
// reaches the window system's event loop.
TEST_F(ProductionPanesTest, NoPaneButtonLetsAnExceptionEscape)
{
    // AskOkCancel throws either std::bad_alloc or a CExceptionMsg, so each button that asks a
    // question fails at that point.
    class CFailingUi : public CScriptedUiServices {
    public:
        bool AskOkCancel(const std::string&) override
        {
            if (m_bBadAlloc)
                throw std::bad_alloc();
            throw CExceptionMsg("PCI 卡未初始化");
        }
        bool m_bBadAlloc = true;
    } ui;
    SetUiServices(&ui);
    CDlgCutDeviceCtrlPane device;
    CDlgKT_ZQ_FlowPane line;
    CDlgTestPane debug;
    const struct {
        QWidget* pPane;
        int id;
    } buttons[] = {{&device, 1051}, {&line, 1217}, {&debug, 1107}};
    for (bool bBadAlloc : {true, false}) {
        ui.m_bBadAlloc = bBadAlloc;
        // bad_alloc gets a fixed out-of-memory text; a CExceptionMsg is shown with its own text.
        const std::string expected = bBadAlloc ? "内存不足, 操作未完成" : "PCI 卡未初始化";
        for (const auto& b : buttons) {
            ui.Clear();
            auto* pButton = qobject_cast<CMyBttom*>(b.pPane->findChild<QWidget*>(QString::number(b.id)));
            ASSERT_TRUE(pButton) << b.id;
            pButton->click();
            EXPECT_EQ(ui.Messages(), std::vector<std::string>{expected}) << b.id;
        }
    }
    // No button got as far as changing the device state, which stays 0.
    EXPECT_EQ(GetDeviceState()->GetState(), 0);
    // The local ui goes out of scope next, so the fixture's services are put back first.
    SetUiServices(&m_Ui);
}

// A debug-pane field that holds no number refuses every button with the field named: nothing runs, the stored
// value stays and the typed text is left for correction.
TEST_F(ProductionPanesTest, DebugPaneFieldThatHoldsNoNumberRunsNoButton)
{
    CDlgTestPane pane;
    CDlgTest& model = *GetDlgTest();
    // The refused texts cover letters, an empty field, a fraction in a count field, hex and nan.
    const struct {
        int id;
        const char* text;
        const char* label;
    } cases[] = {{1068, "abc", "串口号"}, {1039, "", "端口"},        {1158, "1.5", "次数"},
                 {1159, "0x10", "循环"}, {1044, "nan", "输入1(int)"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // UpdateData(false) rewrites every edit from the model, clearing the bad text of the case
        // before.
        pane.UpdateData(false);
        auto* pEdit = qobject_cast<QLineEdit*>(pane.GetDlgItem(c.id));
        pEdit->setText(c.text);
        m_Ui.Clear();
        qobject_cast<CMyBttom*>(pane.GetDlgItem(1101))->click();
        EXPECT_EQ(m_Ui.Messages(), std::vector<std::string>{std::string("参数无效: ") + c.label + ", 参数未应用"});
        EXPECT_EQ(pEdit->text().toStdString(), c.text);
    }
    EXPECT_EQ(model.m_MarkTimes, 1);
    EXPECT_EQ(model.m_MarkLoops, 1);
    EXPECT_EQ(model.m_PortNum, 0);
}

TEST_F(ProductionPanesTest, LineFlowPaneShowsBothTracksAndTheInitialFields)
{
    CDlgKT_ZQ_FlowPane pane;
    EXPECT_EQ(pane.GetIDD(), 348);
    const std::pair<int, const char*> fields[] = {{1160, "800"}, {1161, "1"}, {1162, "1"},
                                                  {1168, "1"},   {1165, "0"}, {1166, "0"}};
    for (const auto& [id, text] : fields)
        EXPECT_EQ(qobject_cast<QLineEdit*>(pane.GetDlgItem(id))->text(), QString(text)) << id;
    // The buttons' colours follow the tracks' steps: track 1 at step 11 gives 1204 red and track 2
    // at step 3 gives 1210 green.
    g_Track1.SetStep(11);
    g_Track2.SetStep(3);
    pane.RefreshState();
    EXPECT_EQ(qobject_cast<CMyBttom*>(pane.GetDlgItem(1204))->GetFaceColor(), CDlgKT_ZQ_Flow::kRed);
    EXPECT_EQ(qobject_cast<CMyBttom*>(pane.GetDlgItem(1210))->GetFaceColor(), CDlgKT_ZQ_Flow::kGreen);
    EXPECT_EQ(qobject_cast<QLabel*>(pane.GetDlgItem(1226))->text(), QString("Step : 11"));
    EXPECT_EQ(qobject_cast<QLabel*>(pane.GetDlgItem(1218))->text(), QString("Step : 3"));
    EXPECT_EQ(qobject_cast<CMyBttom*>(pane.GetDlgItem(1217))->GetFaceColor(), CDlgKT_ZQ_Flow::kRed);
    EXPECT_EQ(qobject_cast<CMyBttom*>(pane.GetDlgItem(1209))->text(), QString("开始"));
}

// After "应用参数" the fields show what the flows keep: the cut speed is kept as whole mm/s.
TEST_F(ProductionPanesTest, LineFlowPaneShowsTheStoredValuesAfterApply)
{
    CCommonFlowMgr& flows = *g_pCommonFlowMgr;
    // The flows' cut parameters are saved here and put back at the end, because the fixture does
    // not restore them.
    const CCutPar saved = flows.GetCutPar();
    CDlgKT_ZQ_FlowPane pane;
    auto edit = [&pane](int id) { return qobject_cast<QLineEdit*>(pane.GetDlgItem(id)); };
    // Typed text and what the edit shows after apply: 1234.56 is cut to 1234, not rounded to 1235,
    // and surrounding blanks, a plus sign, trailing zeros and exponent form are accepted and shown
    // in short form.
    const struct {
        int id;
        const char* typed;
        const char* shown;
    } fields[] = {{1160, "1234.56", "1234"}, {1161, "2.0", "2"}, {1162, " 3 ", "3"},
                  {1168, "4", "4"},          {1165, "+0.50", "0.5"}, {1166, "-1e-1", "-0.1"}};
    for (const auto& f : fields)
        edit(f.id)->setText(f.typed);
    qobject_cast<CMyBttom*>(pane.GetDlgItem(1054))->click();
    // The speed itself is stored as a whole number.
    EXPECT_EQ(flows.GetCutSpeed(), 1234);
    for (const auto& f : fields)
        EXPECT_EQ(edit(f.id)->text().toStdString(), f.shown) << f.id;
    flows.SetCutPar(saved);
}

// A refresh with an unchanged state repaints no button.
TEST_F(ProductionPanesTest, AnUnchangedStateRepaintsNoButton)
{
    CDlgKT_ZQ_FlowPane pane;
    // The pane is shown at a real size so that its buttons actually paint.
    pane.resize(1400, 220);
    pane.show();
    g_Track1.SetStep(9);
    pane.RefreshState();
    // The first refresh at step 9 may repaint; settling before the counter is installed keeps
    // those paints out of the count.
    Settle();
    CPaintCounter counter;
    for (CMyBttom* pButton : pane.findChildren<CMyBttom*>())
        pButton->installEventFilter(&counter);
    // Two refreshes with the same step must cause no paint at all.
    pane.RefreshState();
    pane.RefreshState();
    Settle();
    EXPECT_EQ(counter.m_Paints, 0);
    // Step 12 changes the state, so at least one button repaints.
    g_Track1.SetStep(12);
    pane.RefreshState();
    Settle();
    EXPECT_GT(counter.m_Paints, 0);
}

// "半自动模式" refused while a track runs shows the line's mode again.
TEST_F(ProductionPanesTest, SemiAutomaticBoxShowsTheLinesModeAfterARefusal)
{
    CDlgKT_ZQ_FlowPane pane;
    // Starting the auto run needs an initialised machine and a line work with two marks; the
    // destructor clears the flag again.
    GetDeviceState()->SetInited(true);
    auto* pBox = qobject_cast<QCheckBox*>(pane.GetDlgItem(1099));
    ASSERT_TRUE(pBox);
    class CMarks : public CLineWork {
        bool HasTwoMarks() override { return true; }
    } work;
    SetLineWork(&work);
    ASSERT_TRUE(g_Track1.StartAutoRun());
    // While track 1 runs, the click that would switch to semi-automatic is refused: the box is
    // unchecked again and the program stays full automatic.
    pBox->click();
    EXPECT_FALSE(pBox->isChecked());
    EXPECT_TRUE(g_pProgram_QM_ZQ->IsFullAuto());
    // The second StartAutoRun stops the run before the work object goes out of scope.
    g_Track1.StartAutoRun();
    SetLineWork(nullptr);
}

// Space is the scan engine's stop-question key during a cut: no button or check box of the line, device and debug
// panes takes the keyboard focus, so that a Space never presses the one clicked last.
TEST_F(ProductionPanesTest, NoPaneButtonTakesTheKeyboardFocus)
{
    CDlgKT_ZQ_FlowPane line;
    CDlgCutDeviceCtrlPane device;
    CDlgTestPane debug;
    for (QWidget* pPane : std::initializer_list<QWidget*>{&line, &device, &debug}) {
        const QList<QAbstractButton*> buttons = pPane->findChildren<QAbstractButton*>();
        // Each pane must have at least one button, so an empty search cannot pass the focus check.
        EXPECT_FALSE(buttons.isEmpty());
        for (QAbstractButton* pButton : buttons)
            EXPECT_EQ(pButton->focusPolicy(), Qt::NoFocus)
                << pPane->windowTitle().toStdString() << ": " << pButton->text().toStdString();
    }
}

// The operator clicks a button of the line pane and then taps Space: the button has run once, for the click.
TEST_F(ProductionPanesTest, ASpaceAfterAClickDoesNotPressTheLinePanesButtonAgain)
{
    CDlgKT_ZQ_FlowPane pane;
    int logins = 0;
    // The stub counts each login that the button starts.
    pane.GetModel().SetLoginDialog([&logins] { ++logins; });
    pane.show();
    ClickWithMouse(*pane.GetLoginButton());
    // Space goes to the window after a real mouse click; since no button took the focus, it
    // presses nothing.
    TapKeyInWindow(pane, Qt::Key_Space);
    // The stub is removed before the check so that the pane keeps no callback into the local
    // counter.
    pane.GetModel().SetLoginDialog(nullptr);
    EXPECT_EQ(logins, 1);
}

// Enter never reaches the panel's edits; the editing keys go to the view (the letter also stays in the edit);
// the wheel over the panel zooms the view.
TEST_F(ProductionPanesTest, DebugPaneSwallowsEnterAndHandsEditingKeysToTheView)
{
    CDlgTestPane pane;
    EXPECT_EQ(pane.GetIDD(), 198);
    CDorviLaserView view;
    view.resize(400, 300);
    int routed = 0;
    // The finder counts each time the pane asks for the view, to hand it a key or a wheel.
    pane.SetViewFinder([&] {
        ++routed;
        return &view;
    });
    QLineEdit* pEdit = qobject_cast<QLineEdit*>(pane.GetDlgItem(1044));
    int returns = 0;
    QObject::connect(pEdit, &QLineEdit::returnPressed, [&] { ++returns; });
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    // Return sent to the edit neither emits returnPressed nor reaches the view.
    QApplication::sendEvent(pEdit, &enter);
    EXPECT_EQ(returns, 0);
    EXPECT_EQ(routed, 0);
    QKeyEvent b(QEvent::KeyPress, Qt::Key_B, Qt::NoModifier, "b");
    // A key that carries text, b, is kept by the edit and not routed.
    QApplication::sendEvent(pEdit, &b);
    EXPECT_EQ(routed, 0);
    // Each of the six keys, sent without text, is routed to the view once: 6 calls.
    for (Qt::Key key : {Qt::Key_A, Qt::Key_Y, Qt::Key_Z, Qt::Key_Delete, Qt::Key_Left, Qt::Key_Escape}) {
        QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(pEdit, &down);
    }
    EXPECT_EQ(routed, 6);
    const double zoomBefore = view.GetModel().GetMapping().m_Zoom;
    // One upward wheel step of 120, sent to the pane itself and not to the view, changes the
    // view's zoom.
    QWheelEvent wheel(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(&pane, &wheel);
    EXPECT_NE(view.GetModel().GetMapping().m_Zoom, zoomBefore);
}

// Typing into the command edit shows the text on the frame's command line; a blank hands it on and empties it.
TEST_F(ProductionPanesTest, DebugPaneCommandEditEmptiesAfterABlank)
{
    CDlgTestPane pane;
    std::vector<std::string> inputs;
    // The first callback receives what the command line should show; the second is not exercised
    // here.
    GetDlgTest()->SetCmdLine([&](const std::string& t) { inputs.push_back(t); }, [] {});
    QLineEdit* pCmd = pane.GetCmdEdit();
    ASSERT_TRUE(pCmd);
    pCmd->setFocus();
    QKeyEvent key1(QEvent::KeyPress, Qt::Key_1, Qt::NoModifier, "1");
    QApplication::sendEvent(pCmd, &key1);
    QKeyEvent key2(QEvent::KeyPress, Qt::Key_2, Qt::NoModifier, "2");
    QApplication::sendEvent(pCmd, &key2);
    // Each key shows the edit's text followed by an underscore: "1_", then "12_".
    EXPECT_EQ(inputs, (std::vector<std::string>{"1_", "12_"}));
    QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, " ");
    QApplication::sendEvent(pCmd, &space);
    // The blank ends the entry and empties the edit.
    EXPECT_TRUE(pCmd->text().isEmpty());
}

}  // namespace
