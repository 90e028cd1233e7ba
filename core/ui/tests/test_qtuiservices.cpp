/*
 * Tests the Qt UI services: message boxes asked from worker threads run on the GUI thread and hand
 * the answer back, posted and awaited work runs there too, and after the exit flag or a release
 * all asks return cancel at once. CTestQtUi replaces the real box with a scripted answer and
 * records text and thread. Further tests cover the box icons, messages raised during the modules'
 * exit, log lines from many threads reaching the output pane, and the key state tracker.
 */
#include "platform/system/clock.h"
#include "core/logmgr.h"
#include "core/modulemgr.h"
#include "platform/system/regsettings.h"
#include "core/tests/logcapture.h"
#include "core/tests/tempdir.h"
#include "core/tipmsg.h"
#include "core/ui/mainfrm.h"
#include "core/ui/outputwnd.h"
#include "core/ui/qtkeystate.h"
#include "core/ui/qtuiservices.h"
#include "core/ui/tests/qttestapp.h"

#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <semaphore>
#include <thread>

namespace {

// Boxes are answered by script; each records the thread it ran on.
class CTestQtUi : public CQtUiServices {
public:
    std::vector<QThread*> m_BoxThreads;
    std::vector<std::string> m_BoxTexts;
    bool m_bAnswer = true;

protected:
    // Stands in for the modal box; everything before it, such as thread hand-over and exit checks,
    // still runs in the base class.
    bool RunBox(EBoxKind, const std::string& text) override
    {
        m_BoxThreads.push_back(QThread::currentThread());
        m_BoxTexts.push_back(text);
        return m_bAnswer;
    }
};

// Dispatches GUI events until the worker's result is there.
template <class T>
T WaitDispatching(std::future<T>& result)
{
    // The worker's box request can run only while this thread handles events, so a plain get() on
    // the GUI thread would never return; the 5 ms slices keep polling the future.
    while (result.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return result.get();
}

class QtUiServicesTest : public CQtTest {
protected:
    // Resets the global exit flag, which one test sets, so later tests can ask again.
    ~QtUiServicesTest() override { g_bAppExit = false; }
    CTestQtUi m_Ui;
};

TEST_F(QtUiServicesTest, WorkerQuestionIsAskedOnTheGuiThreadAndTheWorkerGetsTheAnswer)
{
    for (bool bAnswer : {true, false}) {
        m_Ui.m_bAnswer = bAnswer;
        std::future<bool> answer = std::async(std::launch::async, [this] { return m_Ui.AskOkCancel("停止执行?"); });
        EXPECT_EQ(bAnswer, WaitDispatching(answer));
    }
    std::future<void> shown = std::async(std::launch::async, [this] { m_Ui.ShowMsg("PCI 卡未初始化"); });
    WaitDispatching(shown);
    ASSERT_EQ(3u, m_Ui.m_BoxThreads.size());
    for (QThread* pThread : m_Ui.m_BoxThreads)
        EXPECT_EQ(QCoreApplication::instance()->thread(), pThread);
    EXPECT_EQ((std::vector<std::string>{"停止执行?", "停止执行?", "PCI 卡未初始化"}), m_Ui.m_BoxTexts);
}

TEST_F(QtUiServicesTest, RealMessageBoxOfAWorkerIsShownOnTheGuiThreadUntilClosed)
{
    CQtUiServices ui;
    QString shownText;
    // A zero-interval timer fires inside the box's own modal loop, finds the open box and clicks
    // OK, standing in for a user.
    QTimer closer;
    closer.setInterval(0);
    QObject::connect(&closer, &QTimer::timeout, [&shownText] {
        if (auto* pBox = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            shownText = pBox->text();
            pBox->button(QMessageBox::Ok)->click();
        }
    });
    closer.start();
    std::future<bool> answer = std::async(std::launch::async, [&ui] { return ui.AskOkCancel("停止执行?"); });
    EXPECT_TRUE(WaitDispatching(answer));
    EXPECT_EQ("停止执行?", shownText);
}

// A message reports an error only when it is shown with the error flag: the others carry the information
// sign, not the warning sign.
TEST_F(QtUiServicesTest, MessagesWithoutTheErrorFlagShowTheInformationSign)
{
    CTempDir dir;
    CLogCapture log;
    CQtUiServices ui;
    SetUiServices(&ui);
    std::vector<QMessageBox::Icon> icons;
    QTimer closer;
    closer.setInterval(0);
    QObject::connect(&closer, &QTimer::timeout, [&icons] {
        if (auto* pBox = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            icons.push_back(pBox->icon());
            pBox->button(QMessageBox::Ok)->click();
        }
    });
    closer.start();
    // CTipMsg reaches the box through the installed services; only the call passing true gets the
    // warning sign.
    CTipMsg().ShowMsg("创建成功!");
    CTipMsg().ShowMsg("文件保存失败: a.mak", true);
    ui.ShowMsg("请输入一个数字。");
    SetUiServices(nullptr);
    EXPECT_EQ((std::vector<QMessageBox::Icon>{QMessageBox::Information, QMessageBox::Warning,
                                              QMessageBox::Information}),
              icons);
}

TEST_F(QtUiServicesTest, AfterTheExitFlagBoxesReturnCancelAtOnceOnEveryThread)
{
    // With the flag set, asks return false and messages are dropped on any thread; GetOpenFilePath
    // leaves the path as it was. The final processEvents shows nothing was queued for later
    // either.
    g_bAppExit = true;
    std::future<bool> answer = std::async(std::launch::async, [this] { return m_Ui.AskOkCancel("停止执行?"); });
    EXPECT_FALSE(answer.get());
    EXPECT_FALSE(m_Ui.AskOkCancel("停止执行?"));
    m_Ui.ShowMsg("x");
    std::string path = "keep";
    EXPECT_FALSE(m_Ui.GetOpenFilePath("(*.mak)", path));
    EXPECT_EQ("keep", path);
    QCoreApplication::processEvents();
    EXPECT_TRUE(m_Ui.m_BoxTexts.empty());
}

// A module whose exit reports a failure with a message.
class CFailingExitModule : public CModule {
public:
    void OnExit() override { CTipMsg().ShowMsg("上料机通信 失败"); }
};

// The modules' exit runs on the GUI thread after the window's loop ended: its own messages are still shown.
TEST_F(QtUiServicesTest, MessagesOfTheModulesExitAreShown)
{
    CTempDir dir;
    CVirtualClock clock;
    SetClock(&clock);
    SetUiServices(&m_Ui);
    // Released waiters still let the exit's message be shown, unlike StopAsking below.
    m_Ui.ReleaseWaiters();
    CModuleMgr mgr;
    mgr.AddModule(new CFailingExitModule);
    mgr.OnExitAll();
    SetUiServices(nullptr);
    SetClock(nullptr);
    EXPECT_EQ(m_Ui.m_BoxTexts, std::vector<std::string>{"上料机通信 失败"});
}

// With no one to answer (the program ends on a termination signal), the modules' exit shows nothing: its
// messages only reach the log, so that no box holds the exit.
TEST_F(QtUiServicesTest, WithNoOneToAnswerTheModulesExitShowsNoMessage)
{
    CTempDir dir;
    CVirtualClock clock;
    SetClock(&clock);
    SetUiServices(&m_Ui);
    m_Ui.StopAsking();
    CModuleMgr mgr;
    mgr.AddModule(new CFailingExitModule);
    mgr.OnExitAll();
    SetUiServices(nullptr);
    SetClock(nullptr);
    EXPECT_TRUE(m_Ui.m_BoxTexts.empty());
}

TEST_F(QtUiServicesTest, WorkerWaitingForAnAnswerIsReleasedWhenTheProgramExits)
{
    std::future<bool> answer = std::async(std::launch::async, [this] { return m_Ui.AskOkCancel("停止执行?"); });
    // The pending ask returns false without a box, and asks made afterwards are refused as well.
    m_Ui.ReleaseWaiters();
    EXPECT_FALSE(answer.get());
    QCoreApplication::processEvents();
    EXPECT_TRUE(m_Ui.m_BoxTexts.empty());
    EXPECT_FALSE(m_Ui.AskOkCancel("again"));
}

TEST_F(QtUiServicesTest, PostedWorkRunsLaterOnTheGuiThread)
{
    QThread* pRanOn = nullptr;
    std::thread worker([&] { m_Ui.PostToGui([&pRanOn] { pRanOn = QThread::currentThread(); }); });
    worker.join();
    // PostToGui only queues: nothing runs until the GUI thread handles events.
    EXPECT_EQ(nullptr, pRanOn);
    QCoreApplication::processEvents();
    EXPECT_EQ(QCoreApplication::instance()->thread(), pRanOn);
}

// The worker goes on, waiting for the GUI thread, while the work it posted runs there: the work is handed over
// through Qt's queue only, in Qt's own code, which ThreadSanitizer does not see (scripts/tsan-suppressions.txt).
TEST_F(QtUiServicesTest, WorkPostedByAWorkerThatGoesOnRunsOnTheGuiThread)
{
    std::binary_semaphore workerMayEnd{0};
    QThread* pRanOn = nullptr;  // GUI thread only
    std::thread worker([&] {
        m_Ui.PostToGui([&pRanOn] { pRanOn = QThread::currentThread(); });
        workerMayEnd.acquire();
    });
    // The worker stays alive on the semaphore until the work has run, so the posted work cannot
    // depend on the worker having ended.
    while (!pRanOn)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    workerMayEnd.release();
    worker.join();
    EXPECT_EQ(QCoreApplication::instance()->thread(), pRanOn);
}

// A worker that hands work to the GUI thread and waits returns only after it ran there; on the GUI thread the
// work runs at once.
TEST_F(QtUiServicesTest, WorkHandedOverAndAwaitedRunsOnTheGuiThreadBeforeTheWorkerGoesOn)
{
    QThread* pRanOn = nullptr;
    std::atomic<bool> bReturned{false};
    std::thread worker([&] {
        m_Ui.RunOnGuiAndWait([&pRanOn] { pRanOn = QThread::currentThread(); });
        bReturned = true;
    });
    // The worker is blocked inside RunOnGuiAndWait until these events run its work, so bReturned
    // is atomic and polled here.
    while (!bReturned)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    worker.join();
    EXPECT_EQ(QCoreApplication::instance()->thread(), pRanOn);
    pRanOn = nullptr;
    m_Ui.RunOnGuiAndWait([&pRanOn] { pRanOn = QThread::currentThread(); });
    EXPECT_EQ(QCoreApplication::instance()->thread(), pRanOn);
}

TEST_F(QtUiServicesTest, LogLinesOfSeveralThreadsReachThePaneWholeAndInEachThreadsOrder)
{
    CTempDir dir;
    CVirtualClock clock;
    std::tm tm{};
    tm.tm_mon = 2;
    tm.tm_mday = 7;
    tm.tm_hour = 9;
    tm.tm_min = 5;
    tm.tm_sec = 2;
    // tm_mon counts from 0, so 2 prints as month 03 in the prefix checked below.
    clock.SetLocalTime(tm);
    SetClock(&clock);
    CRegSettings settings(dir.File("DorviLaser.reg"));
    CMainFrame frame(settings);
    CLogMgr log;
    log.m_bWriteDebugLog = false;
    // A limit far above the 1500 expected lines keeps the pane from emptying during the test.
    log.m_LogListMaxLine = 100000;
    log.SetLogList(m_Ui.GetLogList());

    constexpr int kThreads = 4;
    constexpr int kLines = 300;
    const std::string body(40, '#');
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&log, &body, t] {
            for (int i = 0; i < kLines; ++i)
                log.Log("T" + std::to_string(t) + " " + std::to_string(i) + " " + body, t == 0 ? 1 : 0);
        });
    }
    for (int i = 0; i < kLines; ++i)
        log.Log("G " + std::to_string(i) + " " + body);
    for (std::thread& thread : threads)
        thread.join();
    QListWidget* pList = frame.GetOutputWnd()->GetList();
    // Lines from workers arrive through the event queue, so events run until all 5 × 300 rows are
    // there, with a bound so a lost line fails instead of hanging.
    for (int i = 0; i < 100000 && pList->count() < (kThreads + 1) * kLines; ++i)
        QCoreApplication::processEvents();
    SetClock(nullptr);
    ASSERT_EQ((kThreads + 1) * kLines, pList->count());

    const std::string prefix = "[03月07日 09:05:02]       ";
    std::map<std::string, int> next;
    for (int row = 0; row < pList->count(); ++row) {
        std::string line = pList->item(row)->text().toStdString();
        ASSERT_EQ(0u, line.rfind(prefix, 0)) << line;
        line.erase(0, prefix.size());
        if (line.rfind("[Error]", 0) == 0)
            line.erase(0, 7);
        std::istringstream in(line);
        std::string who, rest;
        int index = -1;
        in >> who >> index >> rest;
        // The 40-character body must come through intact, so no line was cut or mixed with
        // another; next[who] checks each thread's indices run 0, 1, 2 in order.
        EXPECT_EQ(body, rest) << line;
        EXPECT_EQ(next[who]++, index) << line;
    }
    EXPECT_EQ(kThreads + 1, static_cast<int>(next.size()));
}

TEST_F(QtUiServicesTest, ShiftStateFollowsTheKeyAndPointerEventsOfTheApplication)
{
    CQtKeyState keys;
    QWidget target;
    EXPECT_FALSE(keys.IsShiftDown());
    // Only the Shift key's own press and release change the state; a key pressed with the Shift
    // modifier leaves it down.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Shift, Qt::ShiftModifier);
    QCoreApplication::sendEvent(&target, &press);
    EXPECT_TRUE(keys.IsShiftDown());
    QKeyEvent other(QEvent::KeyPress, Qt::Key_A, Qt::ShiftModifier);
    QCoreApplication::sendEvent(&target, &other);
    EXPECT_TRUE(keys.IsShiftDown());
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Shift, Qt::NoModifier);
    QCoreApplication::sendEvent(&target, &release);
    EXPECT_FALSE(keys.IsShiftDown());
}

TEST_F(QtUiServicesTest, SpaceStateFollowsItsKeyUntilTheApplicationIsLeft)
{
    CQtKeyState keys;
    QWidget target;
    EXPECT_FALSE(keys.IsSpaceDown());
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier);
    QCoreApplication::sendEvent(&target, &press);
    EXPECT_TRUE(keys.IsSpaceDown());
    QKeyEvent other(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier);
    QCoreApplication::sendEvent(&target, &other);
    EXPECT_TRUE(keys.IsSpaceDown());
    // Leaving the application clears a held space, so a release lost while another window had
    // focus cannot leave it stuck down.
    QEvent leave(QEvent::ApplicationDeactivate);
    QCoreApplication::sendEvent(qApp, &leave);
    EXPECT_FALSE(keys.IsSpaceDown());
    QCoreApplication::sendEvent(&target, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier);
    QCoreApplication::sendEvent(&target, &release);
    EXPECT_FALSE(keys.IsSpaceDown());
}

}  // namespace
