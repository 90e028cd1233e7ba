// The command runner: skipping after a stop, never-skipped commands, the stop question, error ends of any
// exception, the working state as the one guard of every run, and the run's copy of the global list.
#include "core/exceptionmsg.h"
#include "core/tests/exceptiontext.h"
#include "flows/tests/flowstest.h"
#include "flows/workcmdinvoker.h"
#include "motion/devicestate.h"

#include <algorithm>
#include <functional>
#include <stdexcept>
#include <thread>

namespace {

// Records its execution; throws as told.
class CRecordCmd : public CWorkCmd {
public:
    // NONE lets Execute return true. MSG throws CExceptionMsg("<name> failed") and STD throws
    // std::runtime_error("<name> broke"). OTHER throws the int 42, which the run reports as "未知异常"
    // because it has no exception text.
    enum EThrow { NONE, MSG, STD, OTHER };
    CRecordCmd(std::vector<std::string>& done, std::string name, EThrow kind = NONE)
        : m_Done(done), m_Name(std::move(name)), m_Kind(kind)
    {
    }
    bool Execute() override
    {
        // The name is recorded before any throw, so a failing command still appears in m_Done. In
        // the "a fails" case the expected list is {"a", "b"}.
        m_Done.push_back(m_Name);
        // This captures the device state while the run is executing. RunTable expects 1 here for b
        // in every case, even after a stop or a failure, and expects 0 once the run returns.
        m_StateSeen = GetDeviceState()->GetState();
        if (m_Kind == MSG)
            throw CExceptionMsg(m_Name + " failed");
        if (m_Kind == STD)
            throw std::runtime_error(m_Name + " broke");
        if (m_Kind == OTHER)
            throw 42;
        return true;
    }
    // The "[rec]<name>" line lets ASkippedCommandWritesNoLineAndWaitsNoDelay tell whether Run
    // wrote the command's log.
    void WriteLog() override { GetLog().Log("[rec]" + m_Name); }
    // It stays -1 when Execute never ran, so a skipped command cannot pass a check for state 1.
    int m_StateSeen = -1;

private:
    // The command only borrows this vector, which the fixture owns. The fixture declares m_Held
    // after m_Done, so held commands are destroyed before the vector they refer to.
    std::vector<std::string>& m_Done;
    std::string m_Name;
    EThrow m_Kind;
};

class InvokerTest : public FlowsTest {
protected:
    // Builds the command, optionally marks it never skipped, and holds it. The returned raw
    // pointer stays readable after the run because m_Held shares ownership, even though every run
    // empties the global list.
    CRecordCmd* Add(const std::string& name, CRecordCmd::EThrow kind = CRecordCmd::NONE, bool bNoSkip = false)
    {
        auto* pCmd = new CRecordCmd(m_Done, name, kind);
        if (bNoSkip)
            pCmd->SetNoSkip();
        Hold(pCmd);
        return pCmd;
    }
    // Appends the command to the global list and keeps it for the test's looks after the run.
    void Hold(CWorkCmd* pCmd)
    {
        Sptr<CWorkCmd> cmd(pCmd);
        GetWorkCmdList().push_back(cmd);
        // The second reference keeps the command alive after the run has emptied GetWorkCmdList().
        // Without it, pB in RunTable would dangle when m_StateSeen is read.
        m_Held.push_back(cmd);
    }
    std::vector<std::string> m_Done;
    WorkCmdList m_Held;
};

// Every row runs a, b (never skipped) and c twice: once on this thread and once with the runner
// thread.
TEST_F(InvokerTest, RunTable)
{
    using S = std::vector<std::string>;
    struct {
        const char* name;
        // With shiftFrom 0, Shift is never seen and no question is asked. For "stop first", the
        // first look sees Shift, the answer is yes, a and c are skipped and only b runs. For "stop
        // at c", the third look, before c, stops the run after a and b.
        int shiftFrom;                         // Shift held from the k-th look
        // One queued answer is used per question. In "cancel", three "no" answers mean three
        // questions, every command runs, and IsStop stays false.
        std::vector<bool> answers;             // to "停止执行?"
        std::vector<CRecordCmd::EThrow> kinds;  // of a, b (never skipped), c
        S done;
        bool bStop;
        // Only the last failure reaches the box. In "two exceptions" both a and b throw, but only
        // the message for place 2 is expected.
        S messages;
        size_t questions;
    } cases[] = {
        {"plain", 0, {}, {CRecordCmd::NONE, CRecordCmd::NONE, CRecordCmd::NONE}, {"a", "b", "c"}, false, {}, 0},
        {"stop first", 1, {true}, {CRecordCmd::NONE, CRecordCmd::NONE, CRecordCmd::NONE}, {"b"}, true, {}, 1},
        {"stop at c", 3, {true}, {CRecordCmd::NONE, CRecordCmd::NONE, CRecordCmd::NONE}, {"a", "b"}, true, {}, 1},
        {"cancel", 1, {false, false, false}, {CRecordCmd::NONE, CRecordCmd::NONE, CRecordCmd::NONE}, {"a", "b", "c"},
         false, {}, 3},
        {"a fails", 0, {}, {CRecordCmd::MSG, CRecordCmd::NONE, CRecordCmd::NONE}, {"a", "b"}, true,
         {"第 1 条命令(CRecordCmd)执行失败: a failed"}, 0},
        {"two exceptions", 0, {}, {CRecordCmd::MSG, CRecordCmd::MSG, CRecordCmd::NONE}, {"a", "b"}, true,
         {"第 2 条命令(CRecordCmd)执行失败: b failed"}, 0},
        {"std exception", 0, {}, {CRecordCmd::STD, CRecordCmd::NONE, CRecordCmd::NONE}, {"a", "b"}, true,
         {"第 1 条命令(CRecordCmd)执行失败: a broke"}, 0},
        {"other exception", 0, {}, {CRecordCmd::NONE, CRecordCmd::NONE, CRecordCmd::OTHER}, {"a", "b", "c"}, true,
         {"第 3 条命令(CRecordCmd)执行失败: 未知异常"}, 0},
    };
    for (const auto& c : cases) {
        for (bool bThread : {false, true}) {
            m_Done.clear();
            m_Ui.Clear();
            // Resetting the look count lets each run count its looks from its first command again,
            // so shiftFrom means the same thing in both thread modes.
            m_Keys.m_Looks = 0;
            m_Keys.m_From = c.shiftFrom;
            for (bool bAnswer : c.answers)
                m_Ui.QueueAnswer(bAnswer);
            // Without clearing the list, the previous iteration's commands would run again. m_Held
            // still keeps those earlier commands alive.
            GetWorkCmdList().clear();
            Add("a", c.kinds[0]);
            CRecordCmd* pB = Add("b", c.kinds[1], true);
            Add("c", c.kinds[2]);
            CWorkCmdInvoker invoker;
            invoker.Excute(bThread);
            EXPECT_EQ(m_Done, c.done) << c.name << " thread " << bThread;
            EXPECT_EQ(invoker.IsStop(), c.bStop) << c.name;
            EXPECT_EQ(m_Ui.Messages(), c.messages) << c.name;
            EXPECT_EQ(m_Ui.Questions().size(), c.questions) << c.name;
            EXPECT_EQ(pB->m_StateSeen, 1) << c.name;
            // The working state is back to 0 however the run ended: finished, stopped or failed.
            EXPECT_EQ(GetDeviceState()->GetState(), 0) << c.name;
        }
    }
    m_Keys.m_From = 0;
}

// An engine error's text says only what went wrong ("Overflow"): the box after the run names the place of the
// command in the run and its kind, the log keeps the command's own line before the error line.
TEST_F(InvokerTest, AFailureIsShownWithTheCommandThatFailed)
{
    struct COverflowCmd : CWorkCmd {
        bool Execute() override { throw CExceptionMsg("Overflow"); }
        void WriteLog() override { GetLog().Log("[WorkCmd][MarkArea]"); }
    };
    Add("a");
    Hold(new COverflowCmd);
    Add("c");
    CWorkCmdInvoker invoker;
    invoker.Excute(true);
    EXPECT_EQ(m_Ui.Messages(), std::vector<std::string>{"第 2 条命令(COverflowCmd)执行失败: Overflow"});
    const std::vector<std::string> lines = m_Log.Lines();
    // The search finds the failing command's own log line. The next line must be the error line,
    // so the log pairs the command with its error.
    const auto at = std::find_if(lines.begin(), lines.end(), [](const std::string& line) {
        return line.find("[WorkCmd][MarkArea]") != std::string::npos;
    });
    ASSERT_NE(at, lines.end());
    // This guards at[1]. Without it, reading the line after the last one would go past the end.
    ASSERT_NE(at + 1, lines.end());
    EXPECT_NE(at[1].find("[Error]Func : ExcuteAllCmd---->Overflow"), std::string::npos) << at[1];
}

TEST_F(InvokerTest, BothErrorLinesAreLoggedAndAnEmptyListOnlyLogsStartAndEnd)
{
    Add("a", CRecordCmd::MSG);
    Add("b", CRecordCmd::MSG, true);
    CWorkCmdInvoker invoker;
    invoker.ExcuteAllCmd();
    // Both failures are logged even though only b's reaches the box, as RunTable's "two
    // exceptions" case shows.
    EXPECT_TRUE(m_Log.HasLine("[Error]Func : ExcuteAllCmd---->a failed") || m_Log.Mentions("ExcuteAllCmd---->a failed"));
    EXPECT_TRUE(m_Log.Mentions("ExcuteAllCmd---->b failed"));
    GetWorkCmdList().clear();
    m_Log.ClearLines();
    m_Ui.Clear();
    // An empty list still writes the Start and End lines and nothing else. It does not stop the
    // run and shows no box.
    invoker.ExcuteAllCmd();
    EXPECT_FALSE(invoker.IsStop());
    EXPECT_EQ(m_Log.Lines().size(), 2u);
    EXPECT_TRUE(m_Log.HasLine("func : ExcuteAllCmd ---------->Start"));
    EXPECT_TRUE(m_Log.HasLine("func : ExcuteAllCmd ---------->End"));
    EXPECT_TRUE(m_Ui.Messages().empty());
}

TEST_F(InvokerTest, ASkippedCommandWritesNoLineAndWaitsNoDelay)
{
    CRecordCmd cmd(m_Done, "x");
    cmd.SetDelayBefore(100);
    cmd.SetDelayAfter(200);
    const int64_t t0 = GetClock().NowMs();
    // Run(true) skips the command entirely: no Execute, no log line, and no delays, so the clock
    // stays at t0.
    cmd.Run(true);
    EXPECT_TRUE(m_Done.empty());
    EXPECT_FALSE(m_Log.Mentions("[rec]x"));
    EXPECT_EQ(GetClock().NowMs(), t0);
    cmd.Run(false);
    // An unskipped run waits the delay before plus the delay after on the shared clock: 100 + 200
    // = 300 ms.
    EXPECT_EQ(GetClock().NowMs(), t0 + 300);
    EXPECT_TRUE(m_Log.Mentions("[rec]x"));
}

// Another run holds the working state on another thread: every kind of run is refused with one log line and
// runs nothing; the list-only run of a caller is not a run of its own.
TEST_F(InvokerTest, EveryRunIsRefusedWhileAnotherHoldsTheWorkingState)
{
    Add("a");
    std::atomic<bool> bTaken{false}, bRelease{false};
    // The holder thread takes the working state and keeps it until bRelease is set. This thread
    // spins until bTaken is set, so every call below meets a held state.
    std::thread holder([&] {
        CWorkRunGuard guard(EMachineAction::MoveAxis);
        bTaken = true;
        CClockWaitScope scope;
        while (!bRelease)
            std::this_thread::yield();
    });
    {
        CClockWaitScope scope;
        while (!bTaken)
            std::this_thread::yield();
    }
    CWorkCmdInvoker invoker;
    invoker.Excute(true);
    EXPECT_TRUE(invoker.IsStop());
    invoker.ExcuteCmd(new CRecordCmd(m_Done, "single"));
    // The refused calls are Excute, ExcuteCmd, ExcuteCmdLines, MultipleAreaMark,
    // CutShapeByPlatform and InitDevice. With one refusal line each, that makes the expected six.
    invoker.ExcuteCmdLines({"CmdName[CMD_DEVICE_PAR_RESET]"});
    EXPECT_FALSE(m_Flow.MultipleAreaMark(nullptr, false));
    EXPECT_FALSE(m_Flow.CutShapeByPlatform(nullptr, false));
    m_Flow.m_bIniConfirmMsgBox = false;
    // Marking the machine initialised first shows that the refused InitDevice leaves the flag as
    // it was.
    GetDeviceState()->SetInited(true);
    EXPECT_FALSE(m_Flow.InitDevice());
    EXPECT_TRUE(GetDeviceState()->IsInited());  // a refused initialisation changes nothing
    EXPECT_TRUE(m_Done.empty());
    size_t refusals = 0;
    for (const std::string& line : m_Log.Lines())
        refusals += line.find("error : 设备工作中") != std::string::npos;
    EXPECT_EQ(refusals, 6u);
    EXPECT_EQ(GetWorkCmdList().size(), 1u);  // the holder's list is untouched
    bRelease = true;
    {
        CClockWaitScope scope;
        holder.join();
    }
    EXPECT_EQ(GetDeviceState()->GetState(), 0);
    // Once the holder has joined, the same invoker runs normally and executes a, which the refused
    // calls left in the list.
    invoker.Excute(false);
    EXPECT_EQ(m_Done, std::vector<std::string>{"a"});
}

// A button pressed while the starting thread waits for its runner (the same thread) is refused too.
TEST_F(InvokerTest, TheStarterCannotStartASecondRunWhileItsRunExecutes)
{
    struct CNestedCmd : CWorkCmd {
        bool Execute() override
        {
            // This guard is taken on the thread whose run is executing, with Excute(false). The
            // run already holds the working state, so IsHeld must be false.
            CWorkRunGuard guard(EMachineAction::MoveAxis);
            m_bNestedHeld = guard.IsHeld();
            return true;
        }
        bool m_bNestedHeld = true;
    };
    auto* pCmd = new CNestedCmd;
    Hold(pCmd);
    CWorkCmdInvoker().Excute(false);
    EXPECT_FALSE(pCmd->m_bNestedHeld);
    CWorkRunGuard outer(EMachineAction::MoveAxis);
    ASSERT_TRUE(outer);
    // Outside any run, a second guard on a thread that already holds one reports IsHeld true,
    // unlike the guard inside the command.
    CWorkRunGuard borrowed(EMachineAction::MoveAxis);
    EXPECT_TRUE(borrowed.IsHeld());
}

TEST_F(InvokerTest, TheRunExecutesACopySoAWriterCannotPullCommandsFromUnderIt)
{
    struct CClearCmd : CWorkCmd {
        bool Execute() override
        {
            // This empties the global list while the run is executing. "after" still runs because
            // the run walks its own copy.
            GetWorkCmdList().clear();
            return true;
        }
    };
    // CClearCmd goes in first, so it clears the list before "after" is reached.
    AddWorkCmd(GetWorkCmdList(), new CClearCmd);
    Add("after");
    CWorkCmdInvoker().Excute(true);
    EXPECT_EQ(m_Done, std::vector<std::string>{"after"});
}

// A run's commands may borrow what their builder keeps on its stack (a mark area, a point list): every run lets
// them go when it ends, however it ends.
TEST_F(InvokerTest, EveryRunEndsWithTheGlobalListEmptied)
{
    struct CReleaseCmd : CWorkCmd {
        explicit CReleaseCmd(int& released) : m_Released(released) {}
        // The counter rises only when the last reference goes. Added through AddWorkCmd and not
        // Hold, the command is owned by the global list alone, so released == 1 proves the run
        // dropped it.
        ~CReleaseCmd() override { ++m_Released; }
        bool Execute() override { return true; }
        int& m_Released;
    };
    const struct {
        const char* name;
        std::function<void(CWorkCmdInvoker&)> run;
    } cases[] = {
        {"here", [](CWorkCmdInvoker& r) { r.Excute(false); }},
        {"runner thread", [](CWorkCmdInvoker& r) { r.Excute(true); }},
        {"all commands", [](CWorkCmdInvoker& r) { r.ExcuteAllCmd(); }},
    };
    SetWorkRunObserver(nullptr);  // the fixture's recorder would keep the commands
    for (const auto& c : cases) {
        for (bool bFail : {false, true}) {
            int released = 0;
            GetWorkCmdList().clear();
            AddWorkCmd(GetWorkCmdList(), new CReleaseCmd(released));
            // "x" is held by m_Held and so is never destroyed here. Only CReleaseCmd is counted,
            // and the failing variant checks release on the error path.
            Add("x", bFail ? CRecordCmd::MSG : CRecordCmd::NONE);
            CWorkCmdInvoker invoker;
            c.run(invoker);
            EXPECT_TRUE(GetWorkCmdList().empty()) << c.name << bFail;
            EXPECT_EQ(released, 1) << c.name << bFail;
        }
    }
    CWorkCmdInvoker invoker;
    // The single-command and command-line runs must leave the global list empty too.
    invoker.ExcuteCmd(new CRecordCmd(m_Done, "single"));
    EXPECT_TRUE(GetWorkCmdList().empty());
    invoker.ExcuteCmdLines({"CmdName[CMD_DEVICE_PAR_RESET]"});
    EXPECT_TRUE(GetWorkCmdList().empty());
}

TEST_F(InvokerTest, ExcuteCmdListRunsUnstoppedAndHandsTheExceptionToTheCaller)
{
    WorkCmdList list;
    AddWorkCmd(list, new CRecordCmd(m_Done, "a"));
    AddWorkCmd(list, new CRecordCmd(m_Done, "b", CRecordCmd::MSG));
    AddWorkCmd(list, new CRecordCmd(m_Done, "c"));
    // Shift is seen from the first look, yet no question is asked and nothing is skipped.
    // ExcuteCmdList only runs the list and lets b's exception reach the caller, so c never runs.
    m_Keys.m_From = 1;
    CWorkCmdInvoker invoker;
    EXPECT_EQ(ThrownText([&] { invoker.ExcuteCmdList(list); }), "b failed");
    m_Keys.m_From = 0;
    EXPECT_EQ(m_Done, (std::vector<std::string>{"a", "b"}));
    EXPECT_TRUE(m_Ui.Questions().empty());
    EXPECT_FALSE(invoker.IsStop());
    EXPECT_EQ(GetDeviceState()->GetState(), 0);
}

TEST_F(InvokerTest, ExcuteCmdRunsTheCommandAloneAndTheObserverSeesEachCompletedCommand)
{
    struct CCountObserver : CObserver {
        // Update is counted once per completed command, so a count of 1 means only the single
        // command ran.
        void Update() override { ++m_Cnt; }
        std::atomic<int> m_Cnt{0};
    } observer;
    SetWorkRunObserver(&observer);
    // "stale" sits in the global list, but ExcuteCmd runs only the command it is given.
    Add("stale");
    CWorkCmdInvoker invoker;
    invoker.ExcuteCmd(new CRecordCmd(m_Done, "single"));
    SetWorkRunObserver(nullptr);
    EXPECT_EQ(m_Done, std::vector<std::string>{"single"});
    EXPECT_EQ(observer.m_Cnt, 1);
    EXPECT_EQ(GetDeviceState()->GetState(), 0);
}

}  // namespace
