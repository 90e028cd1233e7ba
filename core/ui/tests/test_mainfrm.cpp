/*
 * Widget tests of the main frame through the MainFrameTest fixture. They cover its docks, menus,
 * toolbar and status fields, the level each command needs, and the status text built from cursor
 * position and tool readouts. They also cover the look kept in the settings file, the maximised
 * drawing window, keys in docked panels, the button's repaint on colour change, and the question
 * asked before closing with a changed drawing. Command handlers and the changed-drawing query
 * installed on the frame let the tests count what runs without real files. The UI services' boxes
 * are scripted, and the close question, a real QMessageBox, is clicked by CCloseAnswer.
 */
#include "core/authoritymgr.h"
#include "platform/system/regsettings.h"
#include "core/tests/tempdir.h"
#include "platform/system/uiservices.h"
#include "core/ui/applook.h"
#include "core/ui/childfrm.h"
#include "core/ui/dlgpane.h"
#include "core/ui/dorvilaserdoc.h"
#include "core/ui/mainfrm.h"
#include "core/ui/mybttom.h"
#include "core/ui/outputwnd.h"
#include "core/ui/panedialogtmp.h"
#include "core/ui/propertieswnd.h"
#include "core/ui/tests/mainframetest.h"
#include "core/ui/tests/qttestapp.h"

#include <QAction>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <set>

namespace {

// Titles of every dock widget under the frame, as a set so their order does not matter.
std::set<QString> DockTitles(const CMainFrame& frame)
{
    std::set<QString> titles;
    for (QDockWidget* pDock : frame.findChildren<QDockWidget*>())
        titles.insert(pDock->windowTitle());
    return titles;
}

TEST_F(MainFrameTest, FrameCarriesMenusToolbarStatusBarAndThePanesOfTheShell)
{
    CRegSettings settings(SettingsPath());
    CMainFrame frame(settings);
    frame.show();
    // The frame made here is the one GetMainFrame returns.
    EXPECT_EQ(&frame, GetMainFrame());

    EXPECT_EQ((std::set<QString>{"日志", "设备属性", "绘制属性"}), DockTitles(frame));
    EXPECT_EQ(Qt::BottomDockWidgetArea, frame.dockWidgetArea(frame.GetOutputWnd()));
    EXPECT_EQ(Qt::RightDockWidgetArea, frame.dockWidgetArea(frame.GetDeviceParPane()));
    EXPECT_EQ(Qt::RightDockWidgetArea, frame.dockWidgetArea(frame.GetDrawParPane()));
    EXPECT_EQ(10, frame.GetDeviceParPane()->GetPageCombo()->count());
    EXPECT_EQ(2, frame.GetDrawParPane()->GetPageCombo()->count());

    QStringList menus;
    for (QAction* pAction : frame.menuBar()->actions())
        menus << pAction->text();
    EXPECT_EQ((QStringList{"文件(&F)", "视图(&V)", "工具(&T)", "设置(S)", "帮助(&H)"}), menus);
    EXPECT_EQ("标准", frame.GetToolBar()->windowTitle());

    QStringList fields;
    for (QLabel* pLabel : frame.statusBar()->findChildren<QLabel*>())
        fields << pLabel->text();
    // Labels in child order: the message field, then the three key indicators.
    EXPECT_EQ((QStringList{"就绪", "CAP", "NUM", "SCRL"}), fields);
}

TEST_F(MainFrameTest, CommandsRunOnlyAtTheirLevelAndOtherwiseNameTheLevelNeeded)
{
    struct Case {
        int m_Id;
        int m_Level;
    };
    // Each command with the lowest level that may run it.
    const Case cases[] = {
        {ID_OPEN_MARK_FILE, 1},  {ID_SAVE_MARK_FILE, 2}, {ID_SAVE_MARK_FILE_AS, 2}, {ID_SAVE_SRC_MAK, 2},
        {ID_SETTINGS_REPORT, 2}, {ID_USER_MGR, 2},       {ID_DEVICE_PAR_SET, 2},
    };
    CRegSettings settings(SettingsPath());
    CMainFrame frame(settings);
    std::map<int, int> runs;
    for (const Case& c : cases) {
        EXPECT_EQ(c.m_Level, CMainFrame::GetCommandLevel(c.m_Id)) << c.m_Id;
        // The handlers replace the commands' own work with a count per id.
        frame.SetCommandHandler(c.m_Id, [&runs, id = c.m_Id] { ++runs[id]; });
    }
    // Every level from 0 to 3 against every command. A command runs when the level is at least its
    // own. For example, ID_SAVE_MARK_FILE at level 1 runs nothing and leaves one message naming
    // level 2's name.
    for (int level = 0; level <= 3; ++level) {
        g_pAuthorityMgr->SetCurLevel(level);
        for (const Case& c : cases) {
            m_Ui.Clear();
            int before = runs[c.m_Id];
            frame.GetAction(c.m_Id)->trigger();
            bool bAllowed = level >= c.m_Level;
            EXPECT_EQ(before + (bAllowed ? 1 : 0), runs[c.m_Id]) << c.m_Id << " at level " << level;
            std::vector<std::string> expected;
            if (!bAllowed)
                expected.push_back("需要[" + CAuthorityMgr::GetLevelName(c.m_Level) + "]权限!");
            EXPECT_EQ(expected, m_Ui.Messages()) << c.m_Id << " at level " << level;
        }
    }
}

TEST_F(MainFrameTest, SettingsReportCancelledWritesNothing)
{
    CRegSettings settings(SettingsPath());
    CMainFrame frame(settings);
    g_pAuthorityMgr->SetCurLevel(2);
    // The save dialog is answered with an empty path, so no report file appears and no message is
    // shown.
    m_Ui.QueueFilePath("");
    frame.GetAction(ID_SETTINGS_REPORT)->trigger();
    EXPECT_TRUE(m_Ui.Messages().empty());
    EXPECT_FALSE(CFileMgr().IsFileExist(m_Dir.File("DeviceParFile.txt")));
}

TEST_F(MainFrameTest, StatusFieldShowsTheCursorInMmThen94BlanksThenTheToolMessage)
{
    CRegSettings settings(SettingsPath());
    CMainFrame frame(settings);
    // The cursor field ends in exactly 94 spaces, and the tool message follows right after them.
    const std::string pos = "当前坐标(单位mm ):x = [10.000000] y = [5.000000]" + std::string(94, ' ');
    frame.ShowCursorPos(Dbxy(10, 5));
    EXPECT_EQ(QString::fromStdString(pos), frame.GetStatusText());

    struct Case {
        const char* m_A;
        const char* m_B;
        const char* m_Msg;
    };
    // The name alone when both values are empty. Otherwise the name, " :  " and each non-empty
    // value in angle brackets, so ("T","a","b") gives "T :  <a><b>" and ("T","","b") gives "T :
    // <b>".
    const Case cases[] = {
        {"12.5", "", "T :  <12.5>"}, {"", "", "T"}, {"", "b", "T :  <b>"}, {"a", "b", "T :  <a><b>"}};
    for (const Case& c : cases) {
        frame.SetCmdMsg("T", c.m_A, c.m_B);
        frame.ShowCursorPos(Dbxy(10, 5));
        EXPECT_EQ(QString::fromStdString(pos + c.m_Msg), frame.GetStatusText());
    }
    frame.SetCmdPrompt("_line 指定第一点");
    // The prompt reads back with ">" appended; the typed input is kept apart from it.
    frame.SetCmdInput("10,5");
    EXPECT_EQ("_line 指定第一点>", frame.GetCmdPrompt());
    frame.ClearCmdLine();
    EXPECT_EQ("", frame.GetCmdPrompt());
    EXPECT_EQ("", frame.GetCmdInput());
    EXPECT_EQ("", frame.GetCmdMsg());
    // ShowValue replaces the whole status text with the number to six decimals.
    frame.ShowValue(2.5);
    EXPECT_EQ("2.500000", frame.GetStatusText());
}

TEST_F(MainFrameTest, ApplicationLookStartsAt161AndIsKeptInTheSettingsFile)
{
    {
        CRegSettings settings(SettingsPath());
        CMainFrame frame(settings);
        EXPECT_EQ(kAppLookDefault, frame.GetApplicationLook());
        // Read through a second settings object on the same file, so the default was already
        // written out when the frame was made.
        EXPECT_EQ(161, CRegSettings(SettingsPath()).GetInt("ApplicationLook", 0));
        frame.findChild<QAction*>("look_164")->trigger();
        EXPECT_EQ(164, frame.GetApplicationLook());
    }
    // First frame and settings are gone; a new frame reads 164 and checks only that look's action.
    CRegSettings settings(SettingsPath());
    EXPECT_EQ(164, settings.GetInt("ApplicationLook", 0));
    CMainFrame frame(settings);
    EXPECT_EQ(164, frame.GetApplicationLook());
    EXPECT_TRUE(frame.findChild<QAction*>("look_164")->isChecked());
    EXPECT_FALSE(frame.findChild<QAction*>("look_161")->isChecked());
}

TEST_F(MainFrameTest, DrawingWindowIsMaximisedAndItsCloseDoesNothing)
{
    CRegSettings settings(SettingsPath());
    CMainFrame frame(settings);
    frame.show();
    auto pDoc = std::make_unique<CDorviLaserDoc>();
    // Only the file name, not its folder, becomes the window title.
    pDoc->OnOpenDocument("/data/产品/板.mak");
    CChildFrame* pChild = frame.CreateChildFrame(std::move(pDoc));
    EXPECT_EQ("板.mak", pChild->windowTitle());
    EXPECT_TRUE(pChild->isMaximized());
    // close() returns false: the child refuses to close.
    EXPECT_FALSE(pChild->close());
    // Lets any deferred close run before checking that the child is still the only visible
    // sub-window.
    QCoreApplication::processEvents();
    EXPECT_EQ(1, frame.GetMdiArea()->subWindowList().size());
    EXPECT_TRUE(pChild->isVisible());

    auto* pView = new QWidget;
    pChild->SetView(pView);
    EXPECT_EQ(pView, pChild->GetView());
}

// A panel with an edit box and a button.
class CTestPanel : public CDlgPane {
public:
    CTestPanel()
    {
        auto* pLayout = new QVBoxLayout(this);
        m_pEdit = new QLineEdit;
        m_pButton = new QPushButton("确定");
        pLayout->addWidget(m_pEdit);
        pLayout->addWidget(m_pButton);
        connect(m_pButton, &QPushButton::clicked, this, [this] { ++m_Clicks; });
    }
    // The dialog id the pane's object name is built from, as in pane_198.
    int GetIDD() const override { return 198; }

    QLineEdit* m_pEdit;
    QPushButton* m_pButton;
    int m_Clicks = 0;
};

TEST_F(MainFrameTest, EnterAndEscInADockedPanelNeitherCloseNorPressAnything)
{
    CRegSettings settings(SettingsPath());
    CMainFrame frame(settings);
    frame.show();
    auto* pPanel = new CTestPanel;
    // Dialog panes are docked on the left.
    CPaneDialogTmp* pPane = frame.AddDialogPane("调试窗口", pPanel);
    EXPECT_EQ("pane_198", pPane->objectName());
    EXPECT_EQ(Qt::LeftDockWidgetArea, frame.dockWidgetArea(pPane));
    // Lets the dock's show settle before the keys are sent.
    QCoreApplication::processEvents();
    for (QWidget* pTarget : {static_cast<QWidget*>(pPanel->m_pEdit), static_cast<QWidget*>(pPanel->m_pButton)}) {
        for (int key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
            QCoreApplication::sendEvent(pTarget, &press);
        }
    }
    EXPECT_TRUE(pPanel->isVisible());
    // None of the keys closed the panel or pressed its button.
    EXPECT_EQ(0, pPanel->m_Clicks);
}

// Counts the paint events a widget receives.
class CPaintCounter : public QObject {
public:
    int m_Paints = 0;

protected:
    // Counts and passes every event on, so the button paints as usual.
    bool eventFilter(QObject* pObj, QEvent* pEvent) override
    {
        if (pEvent->type() == QEvent::Paint)
            ++m_Paints;
        return QObject::eventFilter(pObj, pEvent);
    }
};

TEST_F(MainFrameTest, ButtonFaceColourSetTwiceRedrawsOnce)
{
    CMyBttom button("启动");
    EXPECT_EQ(RGB(0x99, 0xD8, 0xEA), button.GetFaceColor());
    button.resize(80, 30);
    button.show();
    CPaintCounter counter;
    button.installEventFilter(&counter);
    // Processes events until a pass adds no paint, so the paints caused by showing the button are
    // not counted.
    for (int settled = -1; settled != counter.m_Paints;) {
        settled = counter.m_Paints;
        QCoreApplication::processEvents();
    }
    counter.m_Paints = 0;

    // Setting the colour the button already has schedules no repaint; only a real change paints
    // once.
    button.SetFaceColor(RGB(0x99, 0xD8, 0xEA));
    QCoreApplication::processEvents();
    EXPECT_EQ(0, counter.m_Paints);
    button.SetFaceColor(RGB(0, 255, 0));
    QCoreApplication::processEvents();
    EXPECT_EQ(1, counter.m_Paints);
    button.SetFaceColor(RGB(0, 255, 0));
    QCoreApplication::processEvents();
    EXPECT_EQ(1, counter.m_Paints);
    // grab renders the button now, so the pixel shows the face colour as drawn.
    QImage image = button.grab().toImage();
    EXPECT_EQ(QColor(0, 255, 0), image.pixelColor(10, 15));
}

// A tool sets its readout after the view showed the cursor of the same mouse move, and clears the command line
// when it ends: the bar shows the readout of this move, and nothing of it once the command is over.
TEST_F(MainFrameTest, ToolReadoutShowsAtOnceAndGoesWhenTheCommandEnds)
{
    CRegSettings settings(SettingsPath());
    CMainFrame frame(settings);
    const std::string pos = "当前坐标(单位mm ):x = [3.000000] y = [4.000000]" + std::string(94, ' ');
    // Two moves with different x readouts: each time the message is set after the cursor, and the
    // bar shows it at once.
    for (const char* dx : {"3.000000", "5.000000"}) {
        frame.ShowCursorPos(Dbxy(3, 4));
        frame.SetCmdMsg("移动距离[x 方向] [y 方向]", dx, "4.000000");
        EXPECT_EQ(QString::fromStdString(pos + "移动距离[x 方向] [y 方向] :  <" + dx + "><4.000000>"),
                  frame.GetStatusText());
    }
    // Clearing the command line removes the message but keeps the cursor field.
    frame.ClearCmdLine();
    EXPECT_EQ(QString::fromStdString(pos), frame.GetStatusText());
    frame.SetCmdMsg("圆[直径] ", "10.000000");
    frame.ClearCmdMsg();
    EXPECT_EQ(QString::fromStdString(pos), frame.GetStatusText());

    frame.ShowValue(1.25);  // a zoom shown stays until the cursor moves again
    frame.SetCmdMsg("测量[距离]", "2.000000");
    // The message set after the value does not replace it.
    EXPECT_EQ("1.250000", frame.GetStatusText());
}

class MainFrameCloseTest : public MainFrameTest {
protected:
    // Members are initialised in declaration order, so the settings exist before the frame that
    // reads them.
    MainFrameCloseTest() : m_Settings(SettingsPath()), m_Frame(m_Settings)
    {
        g_pAuthorityMgr->SetCurLevel(2);
        // The close asks only when this query reports a change.
        m_Frame.SetDrawingChangedQuery([this] { return m_bChanged; });
        // A save that succeeds clears the changed state; a failing one leaves it, so the close
        // must not go on.
        m_Frame.SetCommandHandler(ID_SAVE_MARK_FILE, [this] {
            ++m_SaveCnt;
            if (m_bSaveSucceeds)
                m_bChanged = false;
        });
        m_Frame.show();
    }

    CRegSettings m_Settings;
    CMainFrame m_Frame;
    bool m_bChanged = true;
    bool m_bSaveSucceeds = true;
    int m_SaveCnt = 0;
};

TEST_F(MainFrameCloseTest, AnUnchangedDrawingClosesWithoutAQuestion)
{
    m_bChanged = false;
    CCloseAnswer answer(QMessageBox::Cancel);
    EXPECT_TRUE(m_Frame.close());
    EXPECT_TRUE(answer.m_Questions.empty());
}

TEST_F(MainFrameCloseTest, AChangedDrawingAsksBeforeTheProgramCloses)
{
    struct Case {
        const char* what;
        QMessageBox::StandardButton answer;
        bool bSaveSucceeds;
        bool bCloses;
        int saves;
    };
    // Cancel keeps the frame open and Discard closes without saving. Save closes only if the save
    // cleared the changed state; otherwise one save ran and the frame stays open.
    const Case cases[] = {
        {"cancel", QMessageBox::Cancel, true, false, 0},
        {"discard", QMessageBox::Discard, true, true, 0},
        {"save", QMessageBox::Save, true, true, 1},
        {"save that fails or is cancelled", QMessageBox::Save, false, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_bChanged = true;
        m_bSaveSucceeds = c.bSaveSucceeds;
        m_SaveCnt = 0;
        // A closed frame is shown again so each case starts from an open window.
        m_Frame.show();  // again after a close
        // Made per case, so each records only its own question.
        CCloseAnswer answer(c.answer);
        EXPECT_EQ(c.bCloses, m_Frame.close());
        EXPECT_EQ(c.saves, m_SaveCnt);
        EXPECT_EQ(std::vector<std::string>{CMainFrame::kCloseQuestion}, answer.m_Questions);
        // Button texts for Save, Discard and Cancel, in that order.
        EXPECT_EQ((QStringList{"保存", "不保存", "取消"}), answer.m_Buttons);
    }
}

TEST_F(MainFrameCloseTest, SavingOnCloseNeedsTheRightsOfTheSaveCommand)
{
    // Level 1 is below the save command's level 2. Answering Save runs no save, shows the rights
    // message, and keeps the frame open.
    g_pAuthorityMgr->SetCurLevel(1);
    CCloseAnswer answer(QMessageBox::Save);
    EXPECT_FALSE(m_Frame.close());
    EXPECT_EQ(0, m_SaveCnt);
    EXPECT_EQ(1u, m_Ui.Messages().size()) << "the rights message";
}

}  // namespace
