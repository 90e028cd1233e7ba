/*
 * Tests of the whole program's start, its panes and its actions. The first test takes the instance
 * lock itself, so the app's start is refused; it then checks the message, the missing frame and
 * the wait at exit. The fixture starts one program for the whole suite, with a temp folder, a
 * shared virtual clock, scripted Qt UI services, the program's services, its module lists and the
 * shell wiring. Its tests drive the main frame's actions and panes and read back files, the output
 * list and the property grids. Because they share that program, each test restores the login
 * level, the drawing and the current mark path it changed.
 */
#include "app/moduleregistry.h"
#include "app/programservices.h"
#include "app/shellwiring.h"
#include "app/tests/startupscenario.h"
#include "core/authoritymgr.h"
#include "platform/system/clock.h"
#include "platform/system/sharedclock.h"
#include "platform/system/gbkcodec.h"
#include "core/instancelock.h"
#include "core/logmgr.h"
#include "core/tests/tempdir.h"
#include "platform/system/uiservices.h"
#include "core/ui/childfrm.h"
#include "core/ui/dorvilaser.h"
#include "core/ui/mainfrm.h"
#include "core/ui/outputwnd.h"
#include "core/ui/dlgpane.h"
#include "core/ui/panedialogtmp.h"
#include "core/ui/propertieswnd.h"
#include "core/ui/propertygridctrl.h"
#include "core/ui/qtuiservices.h"
#include "core/ui/tests/qttestapp.h"
#include "objects/markobjpropertiemgr.h"
#include "objects/objcontainer.h"
#include "objects/objlist.h"
#include "objects/objpline.h"
#include "objects/taggedfile.h"
#include "objects/templatemgr.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QDockWidget>
#include <QPushButton>

#include <gtest/gtest.h>

#include <deque>
#include <utility>

namespace {

// In a process of its own: the exit runs the exits of the registered modules, which an earlier test of the
// same process may have registered.
TEST(DorviLaserApp, SecondInstanceIsRefusedWithItsMessageAndStillWaitsAtExit)
{
    RunStartupScenario([] {
        EnsureQtApp();
        CTempDir dir;
        CVirtualClock clock;
        SetClock(&clock);
        CScriptedUiServices ui;
        SetUiServices(&ui);
        // This lock plays the instance already running; the app's own attempt to lock then fails.
        CInstanceLock firstInstance;
        ASSERT_TRUE(firstInstance.Acquire());

        CDorviLaserApp app;
        EXPECT_FALSE(app.InitInstance({}));
        // Exactly one message reaches the scripted UI, and it is the refusal text.
        EXPECT_EQ(std::vector<std::string>{"程序不能重复运行,请在任务管理器中查看Dorvi进程！"}, ui.Messages());
        EXPECT_EQ(nullptr, app.GetMainFrame());
        EXPECT_EQ(nullptr, GetMainFrame());
        // ExitInstance hands back the code it was given: 3 in, 3 out.
        EXPECT_EQ(3, app.ExitInstance(3));
        EXPECT_TRUE(g_bAppExit);
        // The virtual clock adds up the sleeps, so the 2000 ms wait at exit is measured without
        // the test waiting in real time.
        EXPECT_EQ(2000, clock.TotalSleptMs());

        // Later tests in the same process expect these globals in their idle state.
        g_bAppExit = false;
        SetUiServices(nullptr);
        SetClock(nullptr);
    });
}

// The Qt services with boxes and file dialogs answered by script.
class CScriptedQtUi : public CQtUiServices {
public:
    bool GetOpenFilePath(const std::string&, std::string& path) override { return NextPath(m_OpenPaths, path); }
    bool GetSaveFilePath(const std::string&, const std::string&, std::string& path) override
    {
        return NextPath(m_SavePaths, path);
    }
    // Each call takes the next scripted path in the order it was queued; when the queue is empty
    // it returns false and leaves `path` unchanged.
    static bool NextPath(std::deque<std::string>& paths, std::string& path)
    {
        if (paths.empty())
            return false;
        path = paths.front();
        paths.pop_front();
        return true;
    }
    std::deque<std::string> m_OpenPaths;
    std::deque<std::string> m_SavePaths;
    std::vector<std::string> m_Boxes;

protected:
    bool RunBox(EBoxKind, const std::string& text) override
    {
        m_Boxes.push_back(text);
        // Every box's text is recorded and answered false, so m_Boxes lists each question the
        // program asked; the start test expects none.
        return false;
    }
};

// One start of the whole program for the suite: the registries start their modules once per process, so a
// repeat of the suite in the same process (--gtest_repeat) skips it.
class DorviLaserStartTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The first call sets the flag and goes on; a repeat finds it set and returns with s_pApp
        // left null, which makes SetUp skip every test.
        if (std::exchange(s_bRanInThisProcess, true))
            return;
        EnsureQtApp();
        s_pDir = new CTempDir;
        s_pClock = new CSharedVirtualClock;
        SetClock(s_pClock);
        s_pUi = new CScriptedQtUi;
        SetUiServices(s_pUi);
        InstallProgramServices();
        InstallModuleLists();
        WireShell(*s_pUi);
        s_pApp = new CDorviLaserApp;
        // The result is kept rather than asserted here, so a failed start fails each test in
        // SetUp.
        s_bStarted = s_pApp->InitInstance({"/data/产品/测试.mak"});
    }
    static void TearDownTestSuite()
    {
        if (!s_pApp)
            return;
        // The waiters on the scripted UI are let go before ExitInstance runs the modules' exits.
        s_pUi->ReleaseWaiters();
        s_pApp->ExitInstance(0);
        if (g_pLogMgr)
            g_pLogMgr->SetLogList(nullptr);
        delete s_pApp;
        s_pApp = nullptr;
        // Each service is unset before its object is deleted, so no freed object stays installed.
        SetUiServices(nullptr);
        delete s_pUi;
        SetClock(nullptr);
        delete s_pClock;
        delete s_pDir;
        g_bAppExit = false;
    }
    void SetUp() override
    {
        if (!s_pApp)
            GTEST_SKIP() << "the program starts once per process";
        ASSERT_TRUE(s_bStarted);
    }
    // Tests raise the level with SetCurLevel; logging out brings the next test back to level 0, as
    // the start test expects.
    void TearDown() override { g_pAuthorityMgr->Logout(); }

    static std::vector<std::string> Captions(CPanePropertiesWnd* pPane)
    {
        std::vector<std::string> captions;
        // Only the lines the grid shows are counted, so lines hidden at the current level are left
        // out.
        for (CPropertyGridProperty* pLine : pPane->GetGrid()->GetShownLines())
            captions.push_back(pLine->GetName());
        return captions;
    }
    static CPropertyGridProperty* FindLine(CPanePropertiesWnd* pPane, const std::string& caption)
    {
        for (CPropertyGridProperty* pLine : pPane->GetGrid()->GetShownLines())
            if (pLine->GetName() == caption)
                return pLine;
        return nullptr;
    }

    static inline CTempDir* s_pDir = nullptr;
    // Shared: the line's worker threads sleep on it while the tests drive the window.
    static inline CSharedVirtualClock* s_pClock = nullptr;
    static inline CScriptedQtUi* s_pUi = nullptr;
    static inline CDorviLaserApp* s_pApp = nullptr;
    static inline bool s_bStarted = false;
    static inline bool s_bRanInThisProcess = false;
};

TEST_F(DorviLaserStartTest, StartShowsTheMaximisedFrameWithTheDrawingWindowAndEndsLoggedOut)
{
    CMainFrame* pFrame = GetMainFrame();
    ASSERT_NE(nullptr, pFrame);
    EXPECT_EQ(s_pApp->GetMainFrame(), pFrame);
    EXPECT_TRUE(pFrame->windowState() & Qt::WindowMaximized);
    ASSERT_NE(nullptr, pFrame->GetChildFrame());
    // The file named on the command line does not exist: the window stays untitled over the empty drawing, so
    // that no save writes that drawing under the file's name.
    EXPECT_EQ("无标题", pFrame->GetChildFrame()->windowTitle());
    EXPECT_TRUE(g_CurMarkFilePath.empty());
    EXPECT_EQ(0, g_pAuthorityMgr->GetCurLevel());
    EXPECT_TRUE(CFileMgr().IsFileExist(s_pDir->File("Dorvi.lock")));
    // Checks the stored value of the "ApplicationLook" setting.
    EXPECT_EQ(161, s_pApp->GetSettings()->GetInt("ApplicationLook", 0));
    EXPECT_TRUE(s_pUi->m_Boxes.empty());

    // A line logged at level 1 shows in the output list with the "[Error]" mark in front of its
    // text.
    GetLog().Log("启动完成", 1);
    QListWidget* pList = pFrame->GetOutputWnd()->GetList();
    ASSERT_GT(pList->count(), 0);
    EXPECT_TRUE(pList->item(pList->count() - 1)->text().endsWith("[Error]启动完成"));
}

TEST_F(DorviLaserStartTest, LoggingInAndOutRebuildsBothPanesForTheNewLevel)
{
    CPaneDevicePar* pPane = GetMainFrame()->GetDeviceParPane();
    pPane->SelectPage(7);
    // At level 0, page 7 shows no lines at all.
    EXPECT_TRUE(Captions(pPane).empty());

    g_pAuthorityMgr->SetCurLevel(3);
    // The pane's new lines are only seen after one pass of the event loop.
    RunEventLoopOnce();
    std::vector<std::string> captions = Captions(pPane);
    for (const char* caption : {"日志文件", "最大行数", "最高优先级", "厂家权限"})
        EXPECT_NE(captions.end(), std::find(captions.begin(), captions.end(), caption)) << caption;

    g_pAuthorityMgr->Logout();
    RunEventLoopOnce();
    EXPECT_TRUE(Captions(pPane).empty());
    EXPECT_EQ(0, pPane->GetPageLevel());
}

TEST_F(DorviLaserStartTest, SettingsReportHoldsEveryModuleReportInGbk)
{
    g_pAuthorityMgr->SetCurLevel(2);
    const std::string path = s_pDir->File("DeviceParFile.txt");
    // The queued path answers the save dialog that the report action opens.
    s_pUi->m_SavePaths.push_back(path);
    GetMainFrame()->GetAction(ID_SETTINGS_REPORT)->trigger();
    std::vector<uint8_t> bytes = s_pDir->ReadBytes("DeviceParFile.txt");
    // The report is written in GBK; it is converted to UTF-8 so it can be compared with the UTF-8
    // literals.
    std::string text = GbkToUtf8(std::string(bytes.begin(), bytes.end()));
    // Each module's header ends in 48 dashes, followed by CRLF lines of the form
    // "[caption][member] = value".
    const std::string dashes(48, '-');
    EXPECT_NE(std::string::npos,
              text.find("[模块] [CLogMgr]" + dashes + "\r\n[输出调试日志][m_bWriteDebugLog] = 1\r\n"))
        << text;
    EXPECT_NE(std::string::npos,
              text.find("[模块] [CAppPriorityMgr]" + dashes + "\r\n[最高优先级][m_bGetHighestPriority] = 0\r\n"))
        << text;
}

// Opening a mark file frees the objects of the drawing before it. The object page showed the selected line's
// own values, bound to its members: it must not keep them after the open.
TEST_F(DorviLaserStartTest, OpeningAMarkFileWithAnObjectSelectedLeavesNoPageLineOnTheOldObject)
{
    g_pAuthorityMgr->SetCurLevel(2);
    const std::string path = s_pDir->File("empty.mak");
    ASSERT_TRUE(CTaggedFile().SaveTemplateFile(path));
    auto* pLine = new CObjPline;
    pLine->CreatLine(0, 0, 10, 0);
    pLine->SetSelected(true);
    GetObjContainer().AddNewObj(pLine);
    CPaneDrawPar* pPane = GetMainFrame()->GetDrawParPane();
    pPane->SelectPage(0);
    g_pMarkObjPropertieMgr->RefreshPane();
    // Before the open, the page shows the selected line's offset; this makes the check after the
    // open mean something.
    ASSERT_NE(nullptr, FindLine(pPane, "切割偏移X"));

    s_pUi->m_OpenPaths.push_back(path);
    GetMainFrame()->GetAction(ID_OPEN_MARK_FILE)->trigger();
    EXPECT_TRUE(GetObjContainer().GetObjVec().IsEmpty());
    CPropertyGridProperty* pOffset = FindLine(pPane, "切割偏移X");
    EXPECT_EQ(nullptr, pOffset) << "nothing is selected in the drawing just opened";
    if (pOffset)
        pPane->GetGrid()->CommitValue(pOffset, CPropValue(5.0));
    // Empties the drawing and clears the current path again for the tests after this one.
    g_pTemplateMgr->Init();
    g_CurMarkFilePath.clear();
}

TEST_F(DorviLaserStartTest, MarkFileNamedOnTheCommandLineIsOpenedAsTheDrawing)
{
    const std::string path = s_pDir->File("named.mak");
    auto* pLine = new CObjPline;
    pLine->CreatLine(0, 0, 10, 0);
    GetObjContainer().AddNewObj(pLine);
    ASSERT_TRUE(CTaggedFile().SaveTemplateFile(path));
    // The saved file holds the one line; Init then empties the drawing, so a count of 1 after the
    // open can only come from the file.
    g_pTemplateMgr->Init();
    ASSERT_TRUE(GetObjContainer().GetObjVec().IsEmpty());

    ASSERT_TRUE(GetMainFrame()->OpenDocumentFile(path));
    // The window title is checked only after one pass of the event loop.
    RunEventLoopOnce();
    EXPECT_EQ(1, GetObjContainer().GetObjVec().GetCount());
    EXPECT_EQ(path, g_CurMarkFilePath);
    EXPECT_EQ(QString::fromStdString(path), GetMainFrame()->GetChildFrame()->windowTitle());

    // A file that cannot be read keeps the drawing and the current path, with an error line.
    EXPECT_FALSE(GetMainFrame()->OpenDocumentFile(s_pDir->File("missing.mak")));
    EXPECT_EQ(1, GetObjContainer().GetObjVec().GetCount());
    EXPECT_EQ(path, g_CurMarkFilePath);
    QListWidget* pList = GetMainFrame()->GetOutputWnd()->GetList();
    ASSERT_GT(pList->count(), 0);
    EXPECT_TRUE(pList->item(pList->count() - 1)
                    ->text()
                    .endsWith(QString::fromStdString("[Error]Func : OpenMarkFile ---->Mark File Named At Start Not "
                                                     "Read! " + s_pDir->File("missing.mak"))));
    g_pTemplateMgr->Init();
    g_CurMarkFilePath.clear();
}

TEST_F(DorviLaserStartTest, QtsOwnButtonsAndDialogsSpeakChinese)
{
    QDialogButtonBox buttons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    EXPECT_EQ("取消", buttons.button(QDialogButtonBox::Cancel)->text().toStdString());
    // The mnemonic '&' is taken out before comparing, since the button text may carry one.
    EXPECT_EQ("确定", buttons.button(QDialogButtonBox::Ok)->text().remove('&').toStdString());
    // Only checks that the file dialog's text is translated, not what the translation reads.
    EXPECT_NE("Look in:", QCoreApplication::translate("QFileDialog", "Look in:").toStdString());
}

}  // namespace

// A 1366 x 768 screen holds the whole frame (a task bar of 40 pixels left over), and every pane that shows is
// reachable on it: inside the frame with room to show, or a tab of a pane that is.
TEST_F(DorviLaserStartTest, FrameFitsA1366By768ScreenWithEveryPaneReachable)
{
    CMainFrame* pFrame = GetMainFrame();
    // The larger of the size hint and the minimum size is what the frame cannot shrink below.
    const QSize least = pFrame->minimumSizeHint().expandedTo(pFrame->minimumSize());
    EXPECT_LE(least.width(), 1366);
    EXPECT_LE(least.height(), 768 - 40);
    pFrame->showNormal();
    // The frame's edges are taken out of the height: with an outer height of 758 and a client
    // height of 728, the client gets 728 - 30 = 698, which makes the outer frame 728 = 768 - 40.
    pFrame->setGeometry(0, 0, 1366, 768 - 40 - pFrame->frameGeometry().height() + pFrame->height());
    RunEventLoopOnce();
    const QRect inside = pFrame->rect();
    for (QDockWidget* pDock : pFrame->findChildren<QDockWidget*>()) {
        if (pDock->isHidden())
            continue;
        SCOPED_TRACE(pDock->windowTitle().toStdString());
        const QList<QDockWidget*> tabs = pFrame->tabifiedDockWidgets(pDock);
        // A dock with some visible region is laid out inside the frame; a dock with none must be a
        // tab of another dock.
        if (!pDock->visibleRegion().isEmpty()) {
            const QRect placed(pDock->mapTo(pFrame, QPoint(0, 0)), pDock->size());
            EXPECT_TRUE(inside.contains(placed)) << placed.y() << " + " << placed.height();
            EXPECT_GE(pDock->height(), pDock->minimumSizeHint().height());
            if (auto* pPane = qobject_cast<CPaneDialogTmp*>(pDock)) {  // its panel whole, scrolled if need be
                EXPECT_GE(pPane->GetDlg()->height(), pPane->GetDlg()->minimumSizeHint().height());
            }
        } else {
            EXPECT_FALSE(tabs.isEmpty()) << "neither shown nor a tab";
        }
    }
    // The frame is maximised again for the tests that follow.
    pFrame->showMaximized();
    RunEventLoopOnce();
}
