/*
 * Tests the main frame after WireShell has connected it to the program's Qt UI services. The
 * fixture wires the shell once per test. Each test builds a CMainFrame over registry settings at
 * the fixture's settings path, then finds its actions by ID or its docked panes by window title or
 * dialog type. The checks cover the mark-file shortcuts and toolbar, which dialog each pane docks,
 * the camera panel sharing the camera module's control, a save-as and open round trip through
 * queued file paths, the close question asked before opening over a changed drawing, and
 * production button widths at a small screen size. Tests that change global state restore it at
 * their end.
 */
#include "app/shellwiring.h"
#include "core/ui/mainfrm.h"
#include "core/ui/mybttom.h"
#include "core/ui/panedialogtmp.h"
#include "marking/markparmgr.h"
#include "marking/ui/dlgmarkpar.h"
#include "motion/cameralumivex.h"
#include "motion/ui/dlglumivexcamera.h"
#include "motion/ui/dlgplatformctrlpane.h"
#include "core/ui/qtuiservices.h"
#include "core/ui/tests/mainframetest.h"
#include "core/ui/tests/qttestapp.h"
#include "objects/commandstack.h"
#include "objects/objcontainer.h"
#include "objects/objlist.h"
#include "objects/objpline.h"
#include "objects/taggedfile.h"
#include "objects/ui/dlgvariablestring.h"
#include "objects/tests/drawingtest.h"
#include "platform/camera/simcameractrl.h"
#include "platform/camera/ui/cameraimageview.h"
#include "platform/system/regsettings.h"
#include "production/objcomponentmgr.h"
#include "production/programcutmgr.h"
#include "production/ui/panelcontrols.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDockWidget>
#include <QToolBar>

#include <gtest/gtest.h>

#include <functional>
#include <utility>

namespace {

// The main frame as the program wires it: the mark-file commands reach the mark files.
class WiredMainFrameTest : public MainFrameTest {
protected:
    // m_QtUi is already constructed when this body runs, so the shell is wired before any test
    // builds its frame.
    WiredMainFrameTest() { WireShell(m_QtUi); }

    CQtUiServices m_QtUi;
};

TEST_F(WiredMainFrameTest, CtrlSAndCtrlOAreTheMarkFileCommands)
{
    CRegSettings settings(SettingsPath());
    CMainFrame frame(settings);
    QAction* pOpen = frame.GetAction(ID_OPEN_MARK_FILE);
    QAction* pSave = frame.GetAction(ID_SAVE_MARK_FILE);
    EXPECT_EQ(QKeySequence("Ctrl+O"), pOpen->shortcut());
    EXPECT_EQ(QKeySequence("Ctrl+S"), pSave->shortcut());
    EXPECT_TRUE(frame.GetToolBar()->actions().contains(pOpen));
    EXPECT_TRUE(frame.GetToolBar()->actions().contains(pSave));
    // The open and save commands, plus save-as and the source save, must be enabled as soon as the
    // frame is built.
    for (int id : {ID_OPEN_MARK_FILE, ID_SAVE_MARK_FILE, ID_SAVE_MARK_FILE_AS, ID_SAVE_SRC_MAK})
        EXPECT_TRUE(frame.GetAction(id)->isEnabled()) << id;
    // Counts every action in the frame bound to Ctrl+S or Ctrl+O; exactly two means no other
    // action shares either shortcut.
    int shortcuts = 0;
    for (QAction* pAction : frame.findChildren<QAction*>()) {
        if (pAction->shortcut() == QKeySequence("Ctrl+S") || pAction->shortcut() == QKeySequence("Ctrl+O"))
            ++shortcuts;
    }
    EXPECT_EQ(2, shortcuts);
}

TEST_F(WiredMainFrameTest, PlatformPanelIsDockedAsItsPane)
{
    CRegSettings settings(SettingsPath());
    CMainFrame frame(settings);
    CPaneDialogTmp* pPane = nullptr;
    // If several panes share the title, the last one found is kept.
    for (CPaneDialogTmp* p : frame.findChildren<CPaneDialogTmp*>())
        if (p->windowTitle() == "平台控制")
            pPane = p;
    ASSERT_NE(pPane, nullptr);
    ASSERT_NE(dynamic_cast<CDlgPlatformCtrlPane*>(pPane->GetDlg()), nullptr);
    EXPECT_EQ(pPane->GetDlg()->GetIDD(), 204);
}

// One control: the camera module drives the control whose image window sits in the docked camera panel.
TEST_F(WiredMainFrameTest, CameraPanelIsDockedWithTheImageWindowOfTheModulesControl)
{
    CRegSettings settings(SettingsPath());
    CMainFrame frame(settings);
    CPaneDialogTmp* pPane = nullptr;
    for (CPaneDialogTmp* p : frame.findChildren<CPaneDialogTmp*>())
        if (p->windowTitle() == "CCD 相机")
            pPane = p;
    ASSERT_NE(pPane, nullptr);
    auto* pDlg = dynamic_cast<DlgLumivexCamera*>(pPane->GetDlg());
    ASSERT_NE(pDlg, nullptr);
    EXPECT_EQ(pDlg->GetIDD(), 345);
    auto* pView = pDlg->findChild<CCameraImageView*>();
    ASSERT_NE(pView, nullptr);
    // The panel must use the module's own control, which here is a simulated one, so a grab on it
    // can be traced to the panel's view.
    auto* pCtrl = dynamic_cast<CSimCameraCtrl*>(g_pCameraLumivex->GetCtrl());
    ASSERT_NE(pCtrl, nullptr);
    // An exposure of 60000 on the module's control shows that the panel's setup reached that same
    // control.
    EXPECT_EQ(pCtrl->GetExposure(), 60000) << "the panel set its exposure on the module's control";
    ASSERT_TRUE(pCtrl->OpenCam());
    ASSERT_TRUE(pCtrl->GrabOneFrame());
    // Lets the grabbed frame's delivery reach the view before its display is checked.
    RunEventLoopOnce();
    EXPECT_TRUE(pView->Display().m_pFrame) << "the grab shows in the panel's window";
    pCtrl->CloseCam();
}

TEST_F(WiredMainFrameTest, PenPaneIsDockedAsGalvoParametersAndReadsThePenTable)
{
    // Pen 0 is written with speed 321 through a separate manager; the frame built below must make
    // the global manager read the table back.
    CMarkParMgr written;
    CMarkPar par = written.GetMarkPar(0);
    par.m_Speed = 321.0f;
    ASSERT_TRUE(written.SetMarkPar(0, par));
    // The global pen 0 is taken before the frame exists, so it can be restored at the end.
    const CMarkPar before = g_pMarkParMgr->GetMarkPar(0);

    CRegSettings settings(SettingsPath());
    CMainFrame frame(settings);
    CPaneDialogTmp* pPane = nullptr;
    for (CPaneDialogTmp* pDock : frame.findChildren<CPaneDialogTmp*>())
        if (pDock->windowTitle() == "振镜参数")
            pPane = pDock;
    ASSERT_NE(pPane, nullptr);
    ASSERT_NE(dynamic_cast<CDlgMarkPar*>(pPane->GetDlg()), nullptr);
    EXPECT_EQ(pPane->GetDlg()->GetIDD(), 326);
    EXPECT_EQ(g_pMarkParMgr->GetMarkPar(0).m_Speed, 321.0f);
    // Restores pen 0 so later tests see the table as it was.
    ASSERT_TRUE(g_pMarkParMgr->SetMarkPar(0, before));
}

TEST_F(WiredMainFrameTest, SaveAsThenOpenBringsTheDrawingBack)
{
    // The static flag makes sure the proxy module is added only once per process, however often
    // this test runs.
    static bool bProxyRegistered = false;
    if (!std::exchange(bProxyRegistered, true))
        g_ModuleDrawMgr.AddModule(new CTemplateBlockProxy);
    g_pTemplateMgr->Init();
    CRegSettings settings(SettingsPath());
    CMainFrame frame(settings);
    g_pAuthorityMgr->SetCurLevel(2);
    CObjContainer& container = GetObjContainer();
    auto* pPline = new CObjPline;
    pPline->AddPt(CDataPoint(Dbxy(1, 2), true));
    pPline->AddPt(CDataPoint(Dbxy(3, 4), true));
    container.AddNewObj(pPline);

    const std::string path = m_Dir.File("drawing.mak");
    // The queued path answers the save-as dialog, so no dialog is shown.
    m_Ui.QueueFilePath(path);
    frame.GetAction(ID_SAVE_MARK_FILE_AS)->trigger();
    // Save-as must also make the saved file the current mark file, which Ctrl+S later relies on.
    EXPECT_EQ(path, g_CurMarkFilePath);
    const std::vector<uint8_t> saved = m_Dir.ReadBytes("drawing.mak");
    ASSERT_FALSE(saved.empty());

    // Empties the drawing, so the one polyline found after opening can only have come from the
    // file.
    container.GetObjVec().Clear();
    m_Ui.QueueFilePath(path);
    frame.GetAction(ID_OPEN_MARK_FILE)->trigger();
    ASSERT_EQ(1u, container.GetObjVec().GetObjVec().size());
    std::vector<std::vector<Dbxy>> outline;
    container.GetObjVec().GetObjVec().front()->CollectPtData(outline);
    EXPECT_EQ((std::vector<std::vector<Dbxy>>{{Dbxy(1, 2), Dbxy(3, 4)}}), outline);

    frame.GetAction(ID_SAVE_MARK_FILE)->trigger();  // Ctrl+S writes the same bytes to the current file
    EXPECT_EQ(saved, m_Dir.ReadBytes("drawing.mak"));
    // Resets the template manager and clears the current path, so later tests start with no mark
    // file.
    g_pTemplateMgr->Init();
    g_CurMarkFilePath.clear();
}

// The program's UI services whose open dialogs are counted and cancelled; its message boxes are answered
// without being shown.
class CCountedOpenDialogsQtUi : public CQtUiServices {
public:
    // Counts each open-file dialog and cancels it by returning false, so nothing is opened.
    bool GetOpenFilePath(const std::string&, std::string&) override
    {
        ++m_OpenDialogs;
        return false;
    }
    int m_OpenDialogs = 0;

protected:
    // Every message box is answered true without being shown.
    bool RunBox(EBoxKind, const std::string&) override { return true; }
};

// The menu's open and the panes' "打开MAK" and "打开DXF" (the cutting program's rebuild from a chosen file) ask
// the close question over a changed drawing before their dialog: Cancel keeps the drawing, changed, and opens
// nothing; Discard goes on to the dialog. An unchanged drawing is not asked about.
TEST_F(WiredMainFrameTest, OpeningAnotherFileOverAChangedDrawingAsksTheCloseQuestionFirst)
{
    CRegSettings settings(SettingsPath());
    CMainFrame frame(settings);
    frame.show();
    CCountedOpenDialogsQtUi ui;
    SetUiServices(&ui);
    g_pAuthorityMgr->SetCurLevel(1);
    CObjList& drawing = GetObjContainer().GetObjVec();
    auto* pPline = new CObjPline;
    pPline->AddPt(CDataPoint(Dbxy(1, 2), true));
    pPline->AddPt(CDataPoint(Dbxy(3, 4), true));
    GetObjContainer().AddNewObj(pPline);
    // Every case must leave this object count unchanged, since each open dialog is cancelled.
    const size_t objCnt = drawing.GetObjVec().size();

    const std::pair<const char*, std::function<void()>> opens[] = {
        {"文件 -> 打开", [&frame] { frame.GetAction(ID_OPEN_MARK_FILE)->trigger(); }},
        {"打开MAK", [] { g_pProgramCutMgr->RebuildProgram(false, true); }},
        {"打开DXF", [] { g_pProgramCutMgr->RebuildProgram(true, true); }},
    };
    struct Case {
        const char* what;
        bool bChanged;
        QMessageBox::StandardButton answer;
        size_t questions;
        int dialogs;
    };
    // The cases: over a changed drawing, Cancel asks once and opens no dialog; Discard asks once,
    // then opens the dialog. An unchanged drawing opens the dialog without asking, even though
    // Cancel is set as the answer.
    const Case cases[] = {
        {"changed, cancel", true, QMessageBox::Cancel, 1, 0},
        {"changed, discard", true, QMessageBox::Discard, 1, 1},
        {"unchanged", false, QMessageBox::Cancel, 0, 1},
    };
    for (const auto& [open, run] : opens) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(open) + ": " + c.what);
            // MarkChanged makes the drawing changed since save; SetSavePoint makes it unchanged.
            if (c.bChanged)
                g_CommandStack.MarkChanged();
            else
                g_CommandStack.SetSavePoint();
            // Reset per case, so each case counts only its own dialog.
            ui.m_OpenDialogs = 0;
            // Provides c.answer for the close question; the questions asked during this scope are
            // read back from m_Questions.
            CCloseAnswer answer(c.answer);
            run();
            EXPECT_EQ(c.questions, answer.m_Questions.size());
            if (!answer.m_Questions.empty()) {
                EXPECT_EQ(CMainFrame::kCloseQuestion, answer.m_Questions.front());
            }
            EXPECT_EQ(c.dialogs, ui.m_OpenDialogs);
            EXPECT_EQ(objCnt, drawing.GetObjVec().size());
            // Cancel must leave a changed drawing still changed, and neither an unchanged drawing
            // nor Discard may alter the save state.
            EXPECT_EQ(c.bChanged, g_CommandStack.IsChangedSinceSave());
        }
    }
    // Puts the fixture's UI services back and empties the components, drawing and command stack,
    // so later tests start from an unchanged, empty drawing.
    SetUiServices(&m_Ui);
    g_pObjComponentMgr->LockBindObj(false);
    g_pObjComponentMgr->ClearAll();
    drawing.Clear();
    g_CommandStack.ClearAll();
    g_CommandStack.SetSavePoint();
}

TEST_F(WiredMainFrameTest, VariableTextPaneIsDockedHidden)
{
    CRegSettings settings(SettingsPath());
    CMainFrame frame(settings);
    CPaneDialogTmp* pPane = nullptr;
    for (CPaneDialogTmp* pDock : frame.findChildren<CPaneDialogTmp*>())
        if (dynamic_cast<CDlgVariableString*>(pDock->GetDlg()))
            pPane = pDock;
    ASSERT_NE(pPane, nullptr);
    // The pane is docked but starts hidden.
    EXPECT_FALSE(pPane->isVisible());
    EXPECT_EQ(pPane->windowTitle(), "变量文本");
}

// At the width the left dock takes in a frame filling a 1366 x 768 screen, every button of the production
// panes shows its whole caption.
TEST_F(WiredMainFrameTest, ProductionPaneButtonsShowTheirWholeCaptions)
{
    CRegSettings settings(SettingsPath());
    CMainFrame frame(settings);
    // Sizes the frame to fill a 1366 x 768 screen, which sets the width the left dock takes.
    frame.resize(1366, 768);
    frame.show();
    for (const char* title : {"设备控制", "流程控制", "调试窗口"}) {
        SCOPED_TRACE(title);
        CPaneDialogTmp* pPane = nullptr;
        for (CPaneDialogTmp* p : frame.findChildren<CPaneDialogTmp*>())
            if (p->windowTitle() == title)
                pPane = p;
        ASSERT_NE(pPane, nullptr);
        // Raising the pane brings it to the front of its tab group; processing events applies the
        // change, so its dialog is visible.
        pPane->raise();
        QApplication::processEvents();
        ASSERT_TRUE(pPane->GetDlg()->isVisible());
        int buttons = 0;
        for (QAbstractButton* pButton : pPane->GetDlg()->findChildren<QAbstractButton*>()) {
            // Only visible buttons are measured.
            if (!pButton->isVisible())
                continue;
            ++buttons;
            // A CMyBttom needs its caption's text width plus a caption margin on each side; any
            // other button needs its size hint's width.
            const int need = qobject_cast<CMyBttom*>(pButton)
                                 ? pButton->fontMetrics().horizontalAdvance(pButton->text()) +
                                       2 * CPanelControls::kCaptionMargin
                                 : pButton->sizeHint().width();
            EXPECT_LE(need, pButton->width()) << pButton->text().toStdString();
        }
        // Guards against a pane that shows no buttons at all.
        EXPECT_GT(buttons, 0);
    }
}

}  // namespace
