// Closing the program's window while a run started from a pane button is in progress, on the twin-track line
// composed as the program runs it (app/simulatedline.h) with the main frame wired as the program wires it: the
// run is ended as exit ends it, the boxes it raises after the close answer at once, and the program's event
// loop returns. A termination signal during the run ends it the same way.
#include "app/exitrequest.h"
#include "app/programservices.h"
#include "app/shellwiring.h"
#include "app/simulatedline.h"
#include "app/tests/programwindow.h"
#include "app/tests/startupscenario.h"
#include "core/appexit.h"
#include "core/appstart.h"
#include "core/filemgr.h"
#include "core/logmgr.h"
#include "core/modulemgr.h"
#include "core/tests/tempdir.h"
#include "core/ui/mainfrm.h"
#include "core/ui/qtuiservices.h"
#include "core/ui/tests/qttestapp.h"
#include "flows/workcmd.h"
#include "flows/workcmdinvoker.h"
#include "motion/devicestate.h"
#include "platform/system/clock.h"
#include "platform/system/regsettings.h"
#include "platform/system/sharedclock.h"
#include "platform/system/uiservices.h"
#include "production/ui/dlgkt_zq_flowpane.h"

#include <QAbstractButton>
#include <QApplication>

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int kHungExitCode = 3;

// Ends the scenario's process with kHungExitCode when the guarded part has not ended within `limit` of wall
// time: a hang shows as this test's failure, not as the test runner's time-out.
class CHangLimit {
public:
    explicit CHangLimit(std::chrono::seconds limit)
        : m_Watch([this, limit] {
              std::unique_lock lock(m_Mutex);
              if (m_Ended.wait_for(lock, limit, [this] { return m_bEnded; }))
                  return;
              std::fprintf(stderr, "hung: not ended within %lld s\n", static_cast<long long>(limit.count()));
              std::_Exit(kHungExitCode);
          })
    {
    }
    ~CHangLimit()
    {
        {
            std::lock_guard lock(m_Mutex);
            m_bEnded = true;
        }
        m_Ended.notify_one();
        m_Watch.join();
    }

private:
    std::mutex m_Mutex;
    std::condition_variable m_Ended;
    bool m_bEnded = false;
    std::thread m_Watch;
};

// A command that closes the window and then goes on whatever the exit says: a run whose thread does not end.
class CDeafCmd : public CWorkCmd {
public:
    explicit CDeafCmd(QWidget& window) : m_Window(window) {}
    bool Execute() override
    {
        QMetaObject::invokeMethod(&m_Window, &QWidget::close, Qt::QueuedConnection);
        while (true)
            GetClock().SleepMs(10);
    }

private:
    QWidget& m_Window;
};

// The log pane of a test whose process ends by itself: the lines go to stderr, where the test finds them.
class CStderrLogList : public CLogListSink {
public:
    void AddLogLine(const std::string& text, int) override { std::fprintf(stderr, "%s\n", text.c_str()); }
};

// The program's UI services with every box answered OK by script. Keeps the texts the boxes were asked for
// and the texts actually shown.
class CScriptedBoxesQtUi : public CQtUiServices {
public:
    void ShowMsg(const std::string& text) override
    {
        Note(m_Asked, text);
        CQtUiServices::ShowMsg(text);
    }
    void ShowErrorMsg(const std::string& text) override
    {
        Note(m_Asked, text);
        CQtUiServices::ShowErrorMsg(text);
    }
    std::vector<std::string> Asked() { return Copy(m_Asked); }
    std::vector<std::string> Shown() { return Copy(m_Shown); }

protected:
    bool RunBox(EBoxKind, const std::string& text) override
    {
        Note(m_Shown, text);
        return true;
    }

private:
    void Note(std::vector<std::string>& texts, const std::string& text)
    {
        std::lock_guard lock(m_Mutex);
        texts.push_back(text);
    }
    std::vector<std::string> Copy(const std::vector<std::string>& texts)
    {
        std::lock_guard lock(m_Mutex);
        return texts;
    }

    std::mutex m_Mutex;
    std::vector<std::string> m_Asked;
    std::vector<std::string> m_Shown;
};

using CProgramWindow = CProgramWindowOf<CScriptedBoxesQtUi>;

TEST(WindowCloseDuringRun, ClosingTheWindowDuringTheLineInitialisationEndsTheRunAndTheProgram)
{
    RunStartupScenario([] {
        CProgramWindow program;
        // X has no homing distance (0.0 mm), so the line's initialisation fails at the start of X's homing.
        program.m_Dir.WriteBytes("Parameter/motorX/m_bReverseMoveDis.var", std::vector<uint8_t>(sizeof(double), 0));
        std::string error;
        ASSERT_TRUE(program.Start(error)) << error;
        CMainFrame* pFrame = program.m_pFrame.get();
        auto* pLinePane = pFrame->findChild<CDlgKT_ZQ_FlowPane*>();
        ASSERT_NE(pLinePane, nullptr);
        auto* pInit = qobject_cast<QAbstractButton*>(pLinePane->GetDlgItem(1217));
        ASSERT_NE(pInit, nullptr);

        // The operator presses "初始化" and, while its run works, closes the window: the exit stops the run (had
        // it gone on, homing X would have failed).
        QMetaObject::invokeMethod(pInit, &QAbstractButton::click, Qt::QueuedConnection);
        QMetaObject::invokeMethod(pFrame, &QWidget::close, Qt::QueuedConnection);
        {
            CHangLimit limit(std::chrono::seconds(30));
            QApplication::exec();
        }

        EXPECT_FALSE(pFrame->isVisible());
        EXPECT_EQ(0, GetDeviceState()->GetState()) << "the run has ended and given the working state back";
        EXPECT_FALSE(GetDeviceState()->IsInited());
        EXPECT_EQ(std::vector<std::string>{"初始化设备?"}, program.m_Ui.Shown()) << "no box is shown after the close";
    });
}

// A run started from a pane whose thread does not end at the exit: closing the window does not wait for it
// without a limit. The exit waits for the run as it waits for the work, runs the modules' exit, and ends the
// process as with any worker left, the run named in the log.
TEST(WindowCloseDuringRun, ARunThatDoesNotEndAtTheCloseEndsTheProcessAsAWorkerLeft)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            CProgramWindow program;
            std::string error;
            if (!program.Start(error))
                std::_Exit(1);
            CStderrLogList logList;
            g_pLogMgr->SetLogList(&logList);
            // A pane's button starts the run; the window is closed while its command works.
            CMainFrame& frame = *program.m_pFrame;
            QMetaObject::invokeMethod(
                &frame, [&frame] { CWorkCmdInvoker().ExcuteCmd(new CDeafCmd(frame)); }, Qt::QueuedConnection);
            CHangLimit limit(std::chrono::seconds(60));
            QApplication::exec();
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(kWorkerLeftExitCode), "工作线程未在退出时限内结束: work run");
}

// The program's core services, keeping the clock's times of the exit's waits for the work: one wait a modules'
// exit.
class CExitWaitTimes : public CProgramCoreServices {
public:
    struct CWait {
        int64_t m_BeginMs;
        int64_t m_EndMs;
    };
    bool WaitWorkEnd(int64_t timeoutMs) override
    {
        const int64_t beginMs = GetClock().NowMs();
        const bool bEnded = CProgramCoreServices::WaitWorkEnd(timeoutMs);
        m_Waits.push_back({beginMs, GetClock().NowMs()});
        return bEnded;
    }
    std::vector<CWait> m_Waits;  // the exit's thread only
};

// A pane's run whose command asks the program to end, then, once the exit has begun, goes on until
// `afterExitMs` of the clock after the ask: a run that hears the exit late.
class CLateEndCmd : public CWorkCmd {
public:
    CLateEndCmd(std::function<void()> askEnd, int64_t afterExitMs, int64_t& askedAtMs)
        : m_AskEnd(std::move(askEnd)), m_AfterExitMs(afterExitMs), m_AskedAtMs(askedAtMs)
    {
    }
    bool Execute() override
    {
        // The clock stands still until the exit's wait sleeps on it: the ask's time is the exit's start.
        m_AskedAtMs = GetClock().NowMs();
        m_AskEnd();
        while (!g_bAppExit)
            GetClock().SleepMs(10);
        GetClock().SleepMs(m_AskedAtMs + m_AfterExitMs - GetClock().NowMs());
        return true;
    }

private:
    std::function<void()> m_AskEnd;
    const int64_t m_AfterExitMs;
    int64_t& m_AskedAtMs;
};

size_t CountLines(const std::vector<std::string>& log, const std::string& text)
{
    return static_cast<size_t>(std::count(log.begin(), log.end(), text));
}

// The window's close, or SIGTERM, while a pane's run works; the run ends some time after the exit began: within
// the exit's wait for the work, or after it, while the exit, which goes on then, runs. The exit waits for the run
// once, at most kWorkEndTimeoutMs (its hold of the working state is the exit's own thread's: nothing waits on
// that), the modules' exit runs once, and a run that has ended by the end of the exit ends the program normally
// (code 0), without an error line.
// NOTE: the exit's thread joins a run that ended without holding the clock back, so the clock may run on while
// it joins: a run that ended within the wait is known to have ended before the modules' exit, not how long before.
TEST(WindowCloseDuringRun, TheExitDuringARunWaitsOnceRunsOnceAndARunThatEndsInItsTimeEndsTheProgramNormally)
{
    const std::vector<int64_t> afterExitMs = {1000, 3000, CModuleMgr::kWorkEndTimeoutMs + 1000,
                                              CModuleMgr::kWorkEndTimeoutMs + 1500};
    const std::vector<std::pair<const char*, std::function<void(QWidget&)>>> waysOut = {
        {"the window's close", [](QWidget& window) { QMetaObject::invokeMethod(&window, &QWidget::close, Qt::QueuedConnection); }},
        {"SIGTERM", [](QWidget&) { kill(getpid(), SIGTERM); }},
    };
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const auto& [wayOut, askEnd] : waysOut) {
        for (const int64_t after : afterExitMs) {
            SCOPED_TRACE(std::string(wayOut) + ", the run ending " + std::to_string(after) + " ms into the exit");
            EXPECT_EXIT(
                {
                    InstallExitRequest();
                    CProgramWindow program;
                    CExitWaitTimes waits;
                    SetCoreServices(&waits);
                    std::string error;
                    if (!program.Start(error))
                        std::_Exit(1);
                    CExitRequestWatch exitRequests(program.m_Ui);
                    CMainFrame& frame = *program.m_pFrame;
                    int64_t askedAtMs = 0;
                    auto* pCmd = new CLateEndCmd([&frame, &askEnd] { askEnd(frame); }, after, askedAtMs);
                    QMetaObject::invokeMethod(
                        &frame, [pCmd] { CWorkCmdInvoker().ExcuteCmd(pCmd); }, Qt::QueuedConnection);
                    int64_t endMs = 0;
                    {
                        CHangLimit limit(std::chrono::seconds(60));
                        QApplication::exec();
                        // What the program does once its event loop has returned.
                        program.m_Ui.ReleaseWaiters();
                        program.m_Line.Stop();
                        endMs = GetClock().NowMs();
                    }
                    EXPECT_EQ(waits.m_Waits.size(), 1u) << "modules' exits";
                    for (const CExitWaitTimes::CWait& wait : waits.m_Waits) {
                        EXPECT_EQ(wait.m_EndMs, wait.m_BeginMs) << "ms the modules' exit waited for the work";
                        if (after > CModuleMgr::kWorkEndTimeoutMs)
                            EXPECT_NEAR(wait.m_BeginMs - askedAtMs, CModuleMgr::kWorkEndTimeoutMs, 10);
                        else
                            EXPECT_GE(wait.m_BeginMs - askedAtMs, after) << "the modules' exit began before the run ended";
                    }
                    EXPECT_GE(endMs - askedAtMs, after) << "the program ended before the run";
                    std::vector<std::string> log;
                    CFileMgr().ReadFileLines(program.m_Dir.File("Debug.txt"), log);
                    EXPECT_EQ(CountLines(log, "轨道1 CancelUnloadRequest"), 1u) << "the line's exit frames";
                    for (const std::string& line : log)
                        EXPECT_EQ(line.rfind("[Error]", 0), std::string::npos) << line;
                    PrintChildFailures();
                    std::_Exit(::testing::Test::HasFailure() ? 1 : 0);
                },
                ::testing::ExitedWithCode(0), "");
        }
    }
}

}  // namespace
