/*
 * Tests CDlgPlatformCtrlPane in two settings. CPlatformPaneTest places the pane over its own
 * DlgPlatformCtrl and fake motion services. CPlatformPaneMachineTest builds a motion machine with
 * a started card and records jogs. The tests check which controls are visible and enabled, how
 * arrows read their step edits, that buttons take no keyboard focus, that a refresh from another
 * thread reaches the labels through the timer, and that fields holding no number block their
 * buttons.
 */
#include "core/authoritymgr.h"
#include "core/ui/tests/qtinput.h"
#include "core/ui/tests/qttestapp.h"
#include "motion/devicestate.h"
#include "motion/motor.h"
#include "motion/tests/motionfixture.h"
#include "motion/tests/motionservicesfake.h"
#include "motion/ui/dlgplatformctrlpane.h"
#include "platform/system/uiservices.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>

#include <memory>
#include <thread>

namespace {

class CPlatformPaneTest : public CQtTest {
protected:
    // Members are built in declaration order, so m_Model exists before the pane registers with it.
    // The pane is destroyed first, and its destructor unregisters from the model.
    CPlatformPaneTest() : m_Pane(&m_Model)
    {
        SetMotionServices(&m_Services);
        // isVisible() only reports true for a shown top-level widget, and the visibility checks
        // depend on that.
        m_Pane.show();
    }
    ~CPlatformPaneTest() override
    {
        SetMotionServices(nullptr);
        // Resets the global authority level that some tests raise, so later tests start at 0.
        g_pAuthorityMgr->SetCurLevel(0);
    }
    template <class T>
    T* Item(int id)
    {
        // qobject_cast gives null when the widget with that id is not of type T.
        return qobject_cast<T*>(m_Pane.GetDlgItem(id));
    }

    CFakeMotionServices m_Services;
    DlgPlatformCtrl m_Model;
    CDlgPlatformCtrlPane m_Pane;
};

TEST_F(CPlatformPaneTest, ControlsOfTheTemplateAndTheirVisibility)
{
    for (int id : {1034, 1035, 1036, 1037, 1048, 1098, 1057, 1064, 1099, 1132, 1133, 1050, 1051, 1055, 1059})
        EXPECT_TRUE(m_Pane.GetDlgItem(id)->isVisible()) << id;
    for (int id : {1049, 1052, 1053, 1054, 1056, 1060, 1061, 1062, 1063, 1065, 1070, 1071, 1158, 1159})
        EXPECT_FALSE(m_Pane.GetDlgItem(id)->isVisible()) << id;
    EXPECT_FALSE(m_Pane.GetDlgItem(1058)->isEnabled());
    EXPECT_EQ(Item<QAbstractButton>(1057)->text(), "平台坐标归零");
    EXPECT_EQ(Item<QCheckBox>(1099)->text(), "X2 轴");
    // The starting step values come from the model through the constructor's UpdateData(false).
    EXPECT_EQ(Item<QLineEdit>(1132)->text(), "10");
    EXPECT_EQ(Item<QLineEdit>(1133)->text(), "1");
    m_Pane.EnableButtons(false);
    for (int id : {1049, 1053, 1054, 1057, 1058})
        EXPECT_FALSE(m_Pane.GetDlgItem(id)->isEnabled()) << id;
}

TEST_F(CPlatformPaneTest, ArrowsReadTheStepAndJogTheirDirection)
{
    std::vector<CMotorJog> jogs;
    m_Services.m_Jog = [&](const CMotorJog& jog) { jogs.push_back(jog); };
    // Level 3 and an initialised device are needed for the jog to go through. The device state is
    // global, so it is reset at the end of the test.
    g_pAuthorityMgr->SetCurLevel(3);
    g_DeviceState.SetInited(true);
    Item<QLineEdit>(1133)->setText("2.5");
    Item<QAbstractButton>(1098)->click();
    ASSERT_EQ(jogs.size(), 1u);
    // Button 1098 is the Z down arrow, so a step of 2.5 becomes a jog of -2.5.
    EXPECT_EQ(jogs[0].m_Dis, -2.5);
    g_DeviceState.SetInited(false);
}

// Space is the scan engine's stop-question key during a cut: no button or check box of the pane takes the keyboard
// focus, so that the operator's click on "平台坐标归零" and a Space after it ask the button's question once.
TEST_F(CPlatformPaneTest, ASpaceAfterAClickDoesNotPressTheButtonAgain)
{
    for (QAbstractButton* pButton : m_Pane.findChildren<QAbstractButton*>())
        EXPECT_EQ(pButton->focusPolicy(), Qt::NoFocus) << pButton->text().toStdString();
    CScriptedUiServices ui;
    SetUiServices(&ui);
    g_pAuthorityMgr->SetCurLevel(3);
    ClickWithMouse(*Item<QAbstractButton>(1057));
    // Clicking with the mouse would normally give the button focus, and the Space key tests that
    // it did not.
    TapKeyInWindow(m_Pane, Qt::Key_Space);
    SetUiServices(nullptr);
    // Exactly one question shows that Space did not press the button a second time.
    EXPECT_EQ(ui.Questions(), std::vector<std::string>{"平台坐标归零?"});
}

TEST_F(CPlatformPaneTest, RefreshTimerShowsThePositionsOnce)
{
    g_pMotorZ->SetCurCoord(3.5);
    // The same Update is called once from a worker thread and once from the main thread. The label
    // must still change only through the pane's timer.
    std::thread other([this] { m_Model.Update(); });
    other.join();
    m_Model.Update();
    // Right after the Update calls the label still shows the old value. Only the timer's run
    // inside the event loop below updates it.
    EXPECT_EQ(Item<QLabel>(1055)->text(), "0");
    QEventLoop loop;
    QTimer::singleShot(400, &loop, &QEventLoop::quit);
    loop.exec();
    EXPECT_EQ(Item<QLabel>(1055)->text(), "3.5");
    // g_pMotorZ is global, so its coordinate is reset for later tests.
    g_pMotorZ->SetCurCoord(0);
}

// The pane over a machine of its own (platform without a safe box, motors, started card; jogs recorded).
class CPlatformPaneMachineTest : public CMotionTest {
protected:
    void SetUp() override
    {
        // A QApplication must exist before the pane's widgets are created.
        EnsureQtApp();
        CMotionTest::SetUp();
        StartCard();
        m_Platform->m_bUsed = true;
        m_Platform->m_bUseMoveRange = false;
        m_Services.m_Jog = [this](const CMotorJog& jog) { m_Jogs.push_back(jog); };
        g_DeviceState.SetInited(true);
        m_pPane = std::make_unique<CDlgPlatformCtrlPane>(&m_Model);
    }
    void TearDown() override
    {
        // The pane is destroyed before the machine, so its destructor can still reach the model
        // while the motion state is intact.
        m_pPane.reset();
        CMotionTest::TearDown();
    }
    template <class T>
    T* Item(int id)
    {
        return qobject_cast<T*>(m_pPane->GetDlgItem(id));
    }

    DlgPlatformCtrl m_Model;
    std::unique_ptr<CDlgPlatformCtrlPane> m_pPane;
    std::vector<CMotorJog> m_Jogs;
};

// A field that holds no number refuses its button with the message and moves nothing: the XY and Z steps and
// the target of "移动到指定坐标".
TEST_F(CPlatformPaneMachineTest, FieldsThatHoldNoNumberMoveNothing)
{
    const struct {
        int m_Edit;
        int m_Button;
        const char* m_Label;
    } cases[] = {{1132, 1037, "XY平台移动距离"}, {1132, 1034, "XY平台移动距离"}, {1133, 1048, "Z轴移动距离"},
                 {1133, 1098, "Z轴移动距离"},    {1158, 1061, "目标坐标X"},      {1159, 1061, "目标坐标Y"}};
    for (const auto& c : cases) {
        // Each field is refused for text with letters, for empty text, and for a number followed
        // by a unit.
        for (const char* text : {"abc", "", "2mm"}) {
            SCOPED_TRACE(std::to_string(c.m_Button) + " " + text);
            m_Ui.Clear();
            Item<QLineEdit>(c.m_Edit)->setText(text);
            Item<QAbstractButton>(c.m_Button)->click();
            EXPECT_EQ(m_Ui.Messages(), std::vector<std::string>{std::string("参数无效: ") + c.m_Label + ", 参数未应用"});
        }
    }
    EXPECT_TRUE(m_Jogs.empty());
    // None of the refused clicks moved the platform to a point.
    EXPECT_FALSE(m_Log.Mentions("MovePt"));
    // The same buttons with numbers do move.
    Item<QLineEdit>(1132)->setText("0.5");
    Item<QAbstractButton>(1037)->click();
    Item<QLineEdit>(1133)->setText("0.25");
    Item<QAbstractButton>(1048)->click();
    ASSERT_EQ(m_Jogs.size(), 2u);
    EXPECT_EQ(m_Jogs[0].m_Dis, 0.5);
    EXPECT_EQ(m_Jogs[1].m_Dis, 0.25);
    // The target edits still hold the model's values, written back after the refusals above, so
    // this time the move happens.
    Item<QAbstractButton>(1061)->click();
    EXPECT_TRUE(m_Log.Mentions("MovePt"));
}

}  // namespace
