// The program's exit and the operator's stop while track 1 works on the simulated line (app/simulatedline.h),
// against the peers on pseudo-terminals: the exit stops the work and waits for it, then the cutting laser's
// emission goes off, and a cut that the exit or the stop ended counts and records no piece. A galvo job hears the
// exit at its next stop check, so a cut longer than the exit's wait ends there too.
#include "app/programservices.h"
#include "app/simulatedline.h"
#include "app/tests/startupscenario.h"
#include "core/appexit.h"
#include "core/enginehostservices.h"
#include "core/filemgr.h"
#include "core/tests/tempdir.h"
#include "flows/workcmdwork.h"
#include "platform/ch365/ch365dll.h"
#include "platform/system/clock.h"
#include "platform/system/keystate.h"
#include "platform/system/sharedclock.h"
#include "platform/system/uiservices.h"
#include "production/program_qm_zq.h"
#include "production/track.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

using S = std::vector<std::string>;

// Looks at the condition every 5 ms of the clock: a step of the line that sleeps on the clock cannot pass
// unseen.
bool WaitOnClock(const std::function<bool()>& cond, int64_t maxMs)
{
    const int64_t end = GetClock().NowMs() + maxMs;
    while (!cond()) {
        if (GetClock().NowMs() > end)
            return false;
        GetClock().SleepMs(5);
    }
    return true;
}

// The program's marking services; a marking job's start waits until the program's exit has begun, so that the
// exit meets the cut while it marks.
class CJobMeetsExitServices : public CProgramMarkingServices {
public:
    bool IsPciCardInit() override
    {
        m_bJobStarted = true;
        while (!g_bAppExit)
            GetClock().SleepMs(5);
        return CProgramMarkingServices::IsPciCardInit();
    }
    std::atomic<bool> m_bJobStarted{false};
};

size_t RecordLines(const std::string& folder)
{
    size_t lines = 0;
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.path().extension() != ".rcd")
            continue;
        std::vector<std::string> text;
        CFileMgr().ReadFileLines(entry.path().string(), text);
        lines += text.size();
    }
    return lines;
}

// Runs track 1 on the sample machine (with the marking services and the engine's host given, else the
// program's) until `waitForTheMoment` returns, then ends the program as its window's close does. Returns the
// debug log.
S ExitAfter(CSimulatedLine& line, CTempDir& dir, CMarkingServices* pMarking, CHostServices* pHost,
            const std::function<bool()>& waitForTheMoment)
{
    CScriptedUiServices ui;
    SetUiServices(&ui);
    line.Prepare(dir.Path());
    if (pMarking)
        SetMarkingServices(pMarking);
    if (pHost)
        SetHostServices(pHost);
    std::string error;
    EXPECT_TRUE(line.Start(ui, nullptr, error)) << error;
    g_pProgram_QM_ZQ->StartAutoRun(1);
    EXPECT_TRUE(waitForTheMoment());
    line.Stop();
    SetMarkingServices(nullptr);
    SetHostServices(nullptr);
    S log;
    CFileMgr().ReadFileLines(dir.File("Debug.txt"), log);
    EXPECT_EQ(std::count(log.begin(), log.end(), std::string("[Error]Exit: the running work has not ended in time")), 0);
    EXPECT_TRUE(ui.Messages().empty()) << ui.Messages().front();
    SetUiServices(nullptr);
    return log;
}

// The same, the moment being when `exitNow` holds, looked at on the clock.
S ExitWhen(CSimulatedLine& line, CTempDir& dir, CMarkingServices* pMarking, const std::function<bool()>& exitNow)
{
    return ExitAfter(line, dir, pMarking, nullptr, [&exitNow] { return WaitOnClock(exitNow, 600000); });
}

bool Mentions(const S& log, const std::string& text)
{
    return std::any_of(log.begin(), log.end(), [&](const std::string& l) { return l.find(text) != std::string::npos; });
}

// After an exit during track 1's cut: the emission off is the laser's last frame, and the piece is neither
// counted nor recorded.
void ExpectTheCutEndedUncountedAndTheEmissionOffLast(CSimulatedLine& line, CTempDir& dir, const S& log)
{
    const S laser = line.Peers().FramesOf("laser");
    ASSERT_FALSE(laser.empty());
    EXPECT_EQ(laser.back(), "OFF");
    EXPECT_EQ(g_Track1.GetWorkCnt(), 0);
    EXPECT_FALSE(fs::exists(dir.File("CutPar/TrackRecord1.txt")));
    EXPECT_EQ(RecordLines(line.RecordFolder()), 0u);
    EXPECT_FALSE(Mentions(log, "轨道1 Mark End"));
}

// The exit comes while the cut's work start sets the laser up (its port held through the command pauses): the
// set-up ends, then the emission goes off as the source's last command.
TEST(ExitDuringWork, ClosingDuringTheWorkStartSwitchesTheEmissionOffAfterTheSetUp)
{
    RunStartupScenario([] {
        CTempDir dir;
        CSharedVirtualClock clock;
        SetClock(&clock);
        CSimulatedLine line;
        const S log = ExitWhen(line, dir, nullptr, [&line] {
            const S laser = line.Peers().FramesOf("laser");
            return std::find(laser.begin(), laser.end(), "ON") != laser.end();
        });
        const S laser = line.Peers().FramesOf("laser");
        ASSERT_FALSE(laser.empty());
        EXPECT_EQ(laser.back(), "OFF");
        EXPECT_EQ(std::count(laser.begin(), laser.end(), "OFF"), 1);
        EXPECT_LT(std::find(laser.begin(), laser.end(), "ON"), std::find(laser.begin(), laser.end(), "OFF"));
        EXPECT_FALSE(Mentions(log, "激光器串口通信失败"));
        EXPECT_EQ(g_Track1.GetWorkCnt(), 0);
        EXPECT_EQ(RecordLines(line.RecordFolder()), 0u);
        SetClock(nullptr);
    });
}

// The exit comes while the cut marks: the run ends stopped, the emission goes off once it has ended, and the
// piece is neither counted nor recorded.
TEST(ExitDuringWork, ClosingDuringACutCountsAndRecordsNoPiece)
{
    RunStartupScenario([] {
        CTempDir dir;
        CSharedVirtualClock clock;
        SetClock(&clock);
        CSimulatedLine line;
        CJobMeetsExitServices marking;
        const S log = ExitWhen(line, dir, &marking, [&marking] { return marking.m_bJobStarted.load(); });
        ExpectTheCutEndedUncountedAndTheEmissionOffLast(line, dir, log);
        SetClock(nullptr);
    });
}

// The program's marking services with a long cut: every collection of work data gets kSquares small squares
// more, so that the galvo job outlasts the exit's wait many times over.
class CLongCutServices : public CProgramMarkingServices {
public:
    static constexpr int kSquares = 2000;

    bool CollectWorkData(const DbRect& rect, PolylineList& data, bool bOnlySel, size_t& ptBudget) override
    {
        const bool bInBudget = CProgramMarkingServices::CollectWorkData(rect, data, bOnlySel, ptBudget);
        if (data.empty())
            return bInBudget;
        for (int i = 0; i < kSquares; ++i) {
            const double x = -10 + (i % 20), y = -10 + (i / 20) % 20;
            data.push_back({{x, y}, {x + 0.8, y}, {x + 0.8, y + 0.8}, {x, y + 0.8}, {x, y}});
        }
        return bInBudget;
    }
};

// The program's host of the scan engine, counting the job's pen-ups (each one a stop check of the job), those
// after the exit began apart.
class CPenUpCountingHost : public CEngineHostServices {
public:
    void PumpMessages() override
    {
        std::lock_guard lock(m_Mutex);
        ++(g_bAppExit ? m_PenUpsAfterExit : m_PenUps);
        m_Changed.notify_all();
    }
    // Waits, without holding the clock back (the job busy-waits on its own counter), for `count` pen-ups;
    // false when track 1's run ended first.
    bool WaitPenUps(int count)
    {
        CClockWaitScope notOnTheClock;
        std::unique_lock lock(m_Mutex);
        while (!m_Changed.wait_for(lock, std::chrono::milliseconds(100), [&] { return m_PenUps >= count; })) {
            if (!g_Track1.IsAutoRun())
                return false;
        }
        return true;
    }
    int PenUps()
    {
        std::lock_guard lock(m_Mutex);
        return m_PenUps + m_PenUpsAfterExit;
    }
    int PenUpsAfterExit()
    {
        std::lock_guard lock(m_Mutex);
        return m_PenUpsAfterExit;
    }

private:
    std::mutex m_Mutex;
    std::condition_variable m_Changed;
    int m_PenUps = 0;
    int m_PenUpsAfterExit = 0;
};

// The exit comes while a cut far longer than the exit's wait marks: the job ends at its next stop check, the
// work ends within the exit's wait, the emission goes off after it, and the piece is neither counted nor
// recorded.
TEST(ExitDuringWork, ClosingDuringACutLongerThanTheExitsWaitEndsTheGalvoJobAtItsNextStopCheck)
{
    RunStartupScenario([] {
        CTempDir dir;
        CSharedVirtualClock clock;
        SetClock(&clock);
        CSimulatedLine line;
        CLongCutServices marking;
        CPenUpCountingHost host;
        const S log = ExitAfter(line, dir, &marking, &host, [&host] { return host.WaitPenUps(3); });
        EXPECT_LE(host.PenUpsAfterExit(), 1) << "the job went on after the exit";
        EXPECT_LT(host.PenUps(), CLongCutServices::kSquares);
        ExpectTheCutEndedUncountedAndTheEmissionOffLast(line, dir, log);
        SetClock(nullptr);
    });
}

// The program's marking services with a cut of one contour of many passes: the collected work data becomes one
// 10 mm square gone round kPasses times in one polyline, so that the job's pen goes up once, at its end.
class CManyPassContourServices : public CProgramMarkingServices {
public:
    static constexpr int kPasses = 300;

    bool CollectWorkData(const DbRect& rect, PolylineList& data, bool bOnlySel, size_t& ptBudget) override
    {
        const bool bInBudget = CProgramMarkingServices::CollectWorkData(rect, data, bOnlySel, ptBudget);
        if (data.empty())
            return bInBudget;
        data = {{{-5, -5}, {5, -5}, {5, 5}, {-5, 5}, {-5, -5}}};
        RepeatPolylines(data, kPasses);
        return bInBudget;
    }
};

// The program's host of the scan engine with a counter of its own, one microsecond a reading. Once the exit has
// begun, each millisecond of it is a millisecond's sleep of the job's thread on the shared virtual clock: the
// engine's busy waits then advance the clock, and the exit's wait for the work runs out during a galvo job as it
// does on the machine. (Before the exit the job holds the clock still, as a busy thread does.)
class CJobClockHost : public CEngineHostServices {
public:
    int64_t CounterFrequency() override { return 1000000; }
    int64_t CounterNow() override
    {
        const int64_t us = ++m_Us;
        if (us % 1000 == 0 && g_bAppExit)
            GetClock().SleepMs(1);
        return us;
    }
    // Microseconds the engine has counted since its first job's set-up.
    int64_t CountedUs() const { return m_Us; }
    // Waits, without holding the clock back, until the engine has counted `us`; false when track 1's run ended
    // first.
    bool WaitCountedUs(int64_t us) const
    {
        CClockWaitScope notOnTheClock;
        while (m_Us < us) {
            if (!g_Track1.IsAutoRun())
                return false;
            std::this_thread::yield();
        }
        return true;
    }

private:
    std::atomic<int64_t> m_Us{0};
};

// The exit comes 1.5 s into a contour of 300 passes (15 s at the sample's 800 mm/s), on a clock that the job
// advances: the job ends at once (the stop is looked at while the pen is down, not only at its one pen-up), so
// the exit's wait sees the work end, the emission goes off after it and the process ends normally (no worker
// left), with the card's laser output off and the piece neither counted nor recorded.
TEST(ExitDuringWork, ClosingDuringAContourOfManyPassesEndsItsStroke)
{
    RunStartupScenario([] {
        CTempDir dir;
        CSharedVirtualClock clock;
        SetClock(&clock);
        CSimulatedLine line;
        CManyPassContourServices marking;
        CJobClockHost host;
        int64_t exitUs = 0;
        const S log = ExitAfter(line, dir, &marking, &host, [&] {
            const bool bInTheJob = host.WaitCountedUs(1500000);
            exitUs = host.CountedUs();
            return bInTheJob;
        });
        EXPECT_LT(host.CountedUs() - exitUs, 100000) << "µs the job went on marking after the exit";
        EXPECT_EQ(CH365Sim_GetRegister(0xFFDE) & 0x80, 0) << "the card's laser output is on";
        ExpectTheCutEndedUncountedAndTheEmissionOffLast(line, dir, log);
        SetClock(nullptr);
    });
}

// How the Shift that the engine's host presses at the end of the job's first polyline is let go.
enum class EShiftRelease {
    AtTheRunnersQuestion,  // held until "停止执行?" is asked
    AfterTheEnginesLook,   // a tap: the engine saw it, the runner's next look does not
};

// The program's key state and the engine's host in one: Shift goes down at the job's second pen-up (the first is
// the set-up's), the end of its first polyline, and up as the row says.
class CShiftDuringTheJob : public CEngineHostServices, public CKeyStateProvider {
public:
    explicit CShiftDuringTheJob(EShiftRelease release) : m_Release(release) {}
    void PumpMessages() override
    {
        if (++m_PenUps == 2)
            m_bHeld = true;
    }
    bool IsKeyDown(EHostKey key) override
    {
        const bool bDown = CEngineHostServices::IsKeyDown(key);
        if (key == EHostKey::Shift && bDown && m_Release == EShiftRelease::AfterTheEnginesLook)
            m_bHeld = false;
        return bDown;
    }
    bool IsShiftDown() override { return m_bHeld; }
    void Release() { m_bHeld = false; }

private:
    const EShiftRelease m_Release;
    std::atomic<int> m_PenUps{0};
    std::atomic<bool> m_bHeld{false};
};

// Scripted answers; a question lets the Shift go, as the operator's hand leaves the key to answer.
class CAnswerLetsGoUi : public CScriptedUiServices {
public:
    explicit CAnswerLetsGoUi(CShiftDuringTheJob& keys) : m_Keys(keys) {}
    bool AskOkCancel(const std::string& text) override
    {
        m_Keys.Release();
        return CScriptedUiServices::AskOkCancel(text);
    }

private:
    CShiftDuringTheJob& m_Keys;
};

// Shift held at the end of the first of the cut's two polylines stops the galvo job there. Whatever the operator
// then answers to the runner's "停止执行?", and also when the key was let go before the runner looked, the job that
// the stop ended is no finished cut: the run ends stopped ("Mark Err"), nothing is counted or recorded.
TEST(StopDuringCut, AJobTheStopEndedIsNeverAFinishedCut)
{
    struct {
        const char* name;
        EShiftRelease release;
        bool bAnswer;
    } cases[] = {
        {"OK to the question", EShiftRelease::AtTheRunnersQuestion, true},
        {"Cancel to the question", EShiftRelease::AtTheRunnersQuestion, false},
        {"let go before the runner's look", EShiftRelease::AfterTheEnginesLook, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RunStartupScenario([&c] {
            CTempDir dir;
            CSharedVirtualClock clock;
            SetClock(&clock);
            CShiftDuringTheJob keys(c.release);
            CAnswerLetsGoUi ui(keys);
            SetUiServices(&ui);
            CSimulatedLine line;
            line.Prepare(dir.Path());
            SetHostServices(&keys);
            SetKeyStateProvider(&keys);
            std::string error;
            ASSERT_TRUE(line.Start(ui, nullptr, error)) << error;
            ui.QueueAnswer(c.bAnswer);
            g_pProgram_QM_ZQ->StartAutoRun(1);
            EXPECT_TRUE(WaitOnClock([] { return !g_Track1.IsAutoRun() || g_Track1.GetWorkCnt() > 0; }, 600000));
            line.Stop();
            SetKeyStateProvider(nullptr);
            SetHostServices(nullptr);
            S log;
            CFileMgr().ReadFileLines(dir.File("Debug.txt"), log);
            EXPECT_TRUE(Mentions(log, "轨道1 Mark Err"));
            EXPECT_EQ(g_Track1.GetWorkCnt(), 0);
            EXPECT_FALSE(fs::exists(dir.File("CutPar/TrackRecord1.txt")));
            EXPECT_EQ(RecordLines(line.RecordFolder()), 0u);
            SetUiServices(nullptr);
            SetClock(nullptr);
        });
    }
}

}  // namespace
