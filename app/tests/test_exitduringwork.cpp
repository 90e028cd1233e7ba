// The program's exit while track 1 works on the simulated line (app/simulatedline.h), against the peers on
// pseudo-terminals: the exit stops the work and waits for it, then the cutting laser's emission goes off, and a
// cut that the exit ended counts and records no piece.
#include "app/programservices.h"
#include "app/simulatedline.h"
#include "app/tests/startupscenario.h"
#include "core/appexit.h"
#include "core/filemgr.h"
#include "core/tests/tempdir.h"
#include "platform/system/clock.h"
#include "platform/system/sharedclock.h"
#include "platform/system/uiservices.h"
#include "production/program_qm_zq.h"
#include "production/track.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <functional>
#include <string>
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

// Runs track 1 on the sample machine (with the marking services given, else the program's) until `exitNow`
// holds, then ends the program as its window's close does. Returns the debug log.
S ExitWhen(CSimulatedLine& line, CTempDir& dir, CMarkingServices* pMarking, const std::function<bool()>& exitNow)
{
    CScriptedUiServices ui;
    SetUiServices(&ui);
    line.Prepare(dir.Path());
    if (pMarking)
        SetMarkingServices(pMarking);
    std::string error;
    EXPECT_TRUE(line.Start(ui, nullptr, error)) << error;
    g_pProgram_QM_ZQ->StartAutoRun(1);
    EXPECT_TRUE(WaitOnClock(exitNow, 600000));
    line.Stop();
    SetMarkingServices(nullptr);
    S log;
    CFileMgr().ReadFileLines(dir.File("Debug.txt"), log);
    EXPECT_EQ(std::count(log.begin(), log.end(), std::string("[Error]Exit: the running work has not ended in time")), 0);
    EXPECT_TRUE(ui.Messages().empty()) << ui.Messages().front();
    SetUiServices(nullptr);
    return log;
}

bool Mentions(const S& log, const std::string& text)
{
    return std::any_of(log.begin(), log.end(), [&](const std::string& l) { return l.find(text) != std::string::npos; });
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
        const S laser = line.Peers().FramesOf("laser");
        ASSERT_FALSE(laser.empty());
        EXPECT_EQ(laser.back(), "OFF");
        EXPECT_EQ(g_Track1.GetWorkCnt(), 0);
        EXPECT_FALSE(fs::exists(dir.File("CutPar/TrackRecord1.txt")));
        EXPECT_EQ(RecordLines(line.RecordFolder()), 0u);
        EXPECT_FALSE(Mentions(log, "轨道1 Mark End"));
        SetClock(nullptr);
    });
}

}  // namespace
