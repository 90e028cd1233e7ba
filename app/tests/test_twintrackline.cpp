// The twin-track line in the composed program on the simulated machine (app/simulatedline.h): both tracks run
// full-automatic on the shared virtual clock until each has produced five pieces. Every catch grabs a frame of
// the simulated camera (the sample machine's images) and finds the taught template in it with the vision
// library; every cut runs a marking job through the scan engine on the simulated card.
#include "app/programservices.h"
#include "app/simulatedline.h"
#include "app/tests/startupscenario.h"
#include "core/filemgr.h"
#include "core/tests/tempdir.h"
#include "marking/laserdevicemgr.h"
#include "motion/axiswait.h"
#include "motion/motioncard_pci1245.h"
#include "motion/motor.h"
#include "platform/camera/simcameractrl.h"
#include "platform/ch365/ch365dll.h"
#include "platform/system/clock.h"
#include "platform/system/sharedclock.h"
#include "platform/system/uiservices.h"
#include "production/loaderframes.h"
#include "production/program_qm_zq.h"
#include "production/track.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

namespace {

using S = std::vector<std::string>;

constexpr int kPieces = 5;

// A use of the gantry: a camera catch or the start of a marking job, with the claim's holder and both
// tracks' steps at that moment.
struct CGantryUse {
    std::string m_What;  // "catch" or "job"
    int m_Holder;
    int m_Step1;
    int m_Step2;
};

class CGantryLog {
public:
    void Add(const std::string& what)
    {
        std::lock_guard lock(m_Mutex);
        m_Uses.push_back({what, g_CurWorkTrack.load(), g_Track1.GetStep(), g_Track2.GetStep()});
    }
    std::vector<CGantryUse> Uses() const
    {
        std::lock_guard lock(m_Mutex);
        return m_Uses;
    }

private:
    mutable std::mutex m_Mutex;
    std::vector<CGantryUse> m_Uses;
};

CGantryLog g_Gantry;

// The simulated camera control of the camera module; every grab is noted, and how many matches each search
// found.
class CNotingCameraCtrl : public CSimCameraCtrl {
public:
    bool GrabOneFrame() override
    {
        g_Gantry.Add("catch");
        return CSimCameraCtrl::GrabOneFrame();
    }
    bool FindShapeModel(long mode, CShapeMatches& matches, long& count) override
    {
        const bool bOk = CSimCameraCtrl::FindShapeModel(mode, matches, count);
        std::lock_guard lock(m_Mutex);
        m_Found.push_back(bOk ? count : -1);
        return bOk;
    }
    std::vector<long> Found()
    {
        std::lock_guard lock(m_Mutex);
        return m_Found;
    }

private:
    std::mutex m_Mutex;
    std::vector<long> m_Found;
};

// The program's marking services; every marking job's start is noted.
class CJobNotingServices : public CProgramMarkingServices {
public:
    bool IsPciCardInit() override
    {
        g_Gantry.Add("job");
        return CProgramMarkingServices::IsPciCardInit();
    }
};

// "@00" frame: FCS is the XOR of every character from "@" up to it, as two upper-case hex digits.
bool HasGoodFcs(const std::string& frame)
{
    if (frame.size() < 6 || frame.back() != '*')
        return false;
    const size_t fcsAt = frame.size() - 3;
    unsigned x = 0;
    for (size_t i = 0; i < fcsAt; ++i)
        x ^= static_cast<unsigned char>(frame[i]);
    char hex[3];
    std::snprintf(hex, sizeof hex, "%02X", x);
    return frame.compare(fcsAt, 2, hex) == 0;
}

size_t Count(const S& frames, const std::string& frame) { return size_t(std::count(frames.begin(), frames.end(), frame)); }

S Without(S frames, const S& drop)
{
    frames.erase(std::remove_if(frames.begin(), frames.end(),
                                [&](const std::string& f) { return std::find(drop.begin(), drop.end(), f) != drop.end(); }),
                 frames.end());
    return frames;
}

TEST(TwinTrackLine, BothTracksProduceFivePiecesEachOneAtATimeUnderTheGantry)
{
    RunStartupScenario([] {
        CTempDir dir;
        CSharedVirtualClock clock;
        SetClock(&clock);
        CScriptedUiServices ui;
        SetUiServices(&ui);
        CSimulatedLine line;
        line.Prepare(dir.Path());
        CJobNotingServices marking;
        SetMarkingServices(&marking);
        CNotingCameraCtrl cameraCtrl;
        std::string error;
        ASSERT_TRUE(line.Start(ui, &cameraCtrl, error)) << error;
        ASSERT_TRUE(cameraCtrl.HasTemplate());

        ASSERT_TRUE(line.RunBothTracks(kPieces, 1200000));

        EXPECT_EQ(g_Track1.GetWorkCnt(), kPieces);
        EXPECT_EQ(g_Track2.GetWorkCnt(), kPieces);
        EXPECT_EQ(dir.ReadBytes("CutPar/TrackRecord1.txt"), (std::vector<uint8_t>{kPieces, 0, 0, 0}));
        EXPECT_EQ(dir.ReadBytes("CutPar/TrackRecord2.txt"), (std::vector<uint8_t>{kPieces, 0, 0, 0}));
        std::vector<std::string> records;
        for (const auto& entry : std::filesystem::directory_iterator(line.RecordFolder()))
            if (entry.path().filename() != ".gitkeep")
                records.push_back(entry.path().filename().string());
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(std::filesystem::path(records[0]).extension(), ".rcd");
        const std::vector<uint8_t> record = dir.ReadBytes("Record/" + records[0]);
        EXPECT_EQ(std::count(record.begin(), record.end(), '\n'), 2 * kPieces);

        // The gantry: two catches and one marking job a piece, each by the track that holds the claim while
        // it catches (step 9) or cuts (step 12), the other track meanwhile doing neither; a track's catches
        // and its job follow each other without a use by the other track between them.
        const std::vector<CGantryUse> uses = g_Gantry.Uses();
        ASSERT_EQ(uses.size(), size_t(2 * kPieces * 3));
        for (size_t i = 0; i < uses.size(); ++i) {
            const CGantryUse& u = uses[i];
            ASSERT_TRUE(u.m_Holder == 1 || u.m_Holder == 2) << i;
            const int own = u.m_Holder == 1 ? u.m_Step1 : u.m_Step2;
            const int other = u.m_Holder == 1 ? u.m_Step2 : u.m_Step1;
            EXPECT_EQ(own, u.m_What == "catch" ? _ETrack_Step_CatchMark : _ETrack_Step_MarkProcess) << i;
            EXPECT_NE(other, _ETrack_Step_CatchMark) << i;
            EXPECT_NE(other, _ETrack_Step_MarkProcess) << i;
            EXPECT_EQ(u.m_What, i % 3 == 2 ? "job" : "catch") << i;
            if (i % 3 != 0) {
                EXPECT_EQ(u.m_Holder, uses[i - 1].m_Holder) << i;
            }
        }
        EXPECT_GT(CH365Sim_GetTraceCount(), 0u);

        // Every catch searched its frame and found the taught mark once.
        EXPECT_EQ(cameraCtrl.Found(), std::vector<long>(2 * 2 * kPieces, 1));

        // The track PLCs: one cycle a piece (clamp, vacuum on, vacuum off, tray open, unload, cancel unload as
        // the track leaves the unload step); the cycle stop's end of the run cancels once more. The alarm-off of
        // every catch of both tracks goes to track 1's port, as do the line's start signals.
        const S track1 = line.Peers().FramesOf("track1");
        const S track2 = line.Peers().FramesOf("track2");
        EXPECT_EQ(Count(track1, "$(KQ2)#"), size_t(2 * kPieces));
        EXPECT_EQ(Count(track1, "$(KQ5)#"), 2u);
        S cycle1, cycle2;
        for (int i = 0; i < kPieces; ++i) {
            cycle1.insert(cycle1.end(), {"$(KQF)#", "$(KQ9)#", "$(KQA)#", "$(KQG)#", "$(KQ3)#", "$(KQD)#"});
            cycle2.insert(cycle2.end(), {"$(KQH)#", "$(KQB)#", "$(KQC)#", "$(KQI)#", "$(KQ4)#", "$(KQE)#"});
        }
        cycle1.push_back("$(KQD)#");
        cycle2.push_back("$(KQE)#");
        EXPECT_EQ(Without(track1, {"$(KQ2)#", "$(KQ5)#"}), cycle1);
        EXPECT_EQ(track2, cycle2);

        // The loader: monitor mode first; per piece a load and a frame-removal pulse of its track (each frame
        // twice), every frame with its check sum.
        const S loader = line.Peers().FramesOf("loader");
        ASSERT_FALSE(loader.empty());
        EXPECT_EQ(loader.front(), "@00SC0252*");
        for (const std::string& f : loader)
            EXPECT_TRUE(HasGoodFcs(f)) << f;
        for (const char* pulse : {"@00WD0507000150*", "@00WD0507000051*", "@00WD050900105E*", "@00WD050900005F*",
                                  "@00WD050800025C*", "@00WD050800005E*", "@00WD0510002055*", "@00WD0510000057*"})
            EXPECT_EQ(Count(loader, pulse), size_t(2 * kPieces)) << pulse;

        line.Stop();
        SetMarkingServices(nullptr);
        SetUiServices(nullptr);
        SetClock(nullptr);
    });
}

// The simulated camera control that finds no mark in track 1's first catch, looked for while track 2 moves its
// conveyor towards its loader request (step 3), so that catch fails while that move runs.
class CMissingMarkCameraCtrl : public CSimCameraCtrl {
public:
    bool FindShapeModel(long mode, CShapeMatches& matches, long& count) override
    {
        if (g_CurWorkTrack != 1 || m_bMissed.exchange(true))
            return CSimCameraCtrl::FindShapeModel(mode, matches, count);
        for (int i = 0; i < 1000 && !IsTrack2Loading(); ++i)
            GetClock().SleepMs(20);
        m_bTrack2Loading = IsTrack2Loading();
        count = 0;
        return true;
    }
    static bool IsTrack2Loading()
    {
        return g_Track2.GetStep() == _ETrack_Step_Load && !g_pMotionCard->IsMotorX2Stop();
    }
    std::atomic<bool> m_bMissed{false};
    std::atomic<bool> m_bTrack2Loading{false};
};

// Track 1's catch fails while track 2's X2 runs a long way to its load position: track 1 takes its error end,
// track 2 goes on undisturbed and sends every loader request of its own with X2 on its load position.
TEST(TwinTrackLine, AFailedCatchOfOneTrackLeavesTheOtherTracksConveyorMoving)
{
    RunStartupScenario([] {
        CTempDir dir;
        CSharedVirtualClock clock;
        SetClock(&clock);
        CScriptedUiServices ui;
        SetUiServices(&ui);
        std::vector<std::string> requests;
        for (int kind : {kLoaderLoad, kLoaderThrowEdge}) {
            CLoaderRequestFrames frames;
            ASSERT_TRUE(GetLoaderRequestFrames(2, kind, frames));
            requests.push_back(frames.m_Set);
        }
        std::mutex mutex;
        std::vector<double> requestX2;  // X2's position (mm) at each of track 2's loader requests
        CSimulatedLine line;
        line.Peers().SetFrameListener([&](const CPeerFrame& frame) {
            const bool bRequest = std::find(requests.begin(), requests.end(), frame.m_Bytes) != requests.end();
            if (frame.m_Peer != "loader" || !bRequest)
                return;
            const double x2 = g_pMotionCard->GetAsixCoord(g_pMotorX2).value_or(NAN);
            std::lock_guard lock(mutex);
            requestX2.push_back(x2);
        });
        line.Prepare(dir.Path());
        CMissingMarkCameraCtrl cameraCtrl;
        std::string error;
        ASSERT_TRUE(line.Start(ui, &cameraCtrl, error)) << error;
        // X2 runs the length of the sample machine's travel (±200 mm between its limit switches) to its load
        // position: from near the one end to near the other.
        constexpr double kStartX2 = 190;
        constexpr double kLoadX2 = -190;
        ASSERT_TRUE(g_pMotionCard->MoveAsixTo(g_pMotorX2, kStartX2));
        ASSERT_EQ(CAxisWait({g_pMotorX2}).Wait(), EAxisWaitEnd::Arrived);
        g_pProgram_QM_ZQ->m_MotorX2LoadCoord = kLoadX2;

        ASSERT_TRUE(line.RunBothTracks(2, 1200000));

        EXPECT_TRUE(cameraCtrl.m_bTrack2Loading);
        EXPECT_EQ(g_Track1.GetWorkCnt(), 0);
        EXPECT_EQ(g_Track2.GetWorkCnt(), 2);
        line.Stop();
        EXPECT_EQ(requestX2.size(), 8u);  // a load and a frame removal a piece, each request frame twice
        for (double x2 : requestX2)
            EXPECT_NEAR(x2, kLoadX2, g_pMotorX2->GetOnePulseDis());

        SetUiServices(nullptr);
        SetClock(nullptr);
    });
}

// Maps serial port `port` of the program folder to a device that does not exist; the other ports stay.
void PointPortNowhere(CTempDir& dir, int port)
{
    const std::string prefix = "COM" + std::to_string(port) + "=";
    std::vector<std::string> lines;
    CFileMgr().ReadFileLines(dir.File("ComPorts.txt"), lines);
    std::string text;
    for (const std::string& line : lines)
        text += (line.rfind(prefix, 0) == 0 ? prefix + "/dev/null/nowhere" : line) + "\n";
    dir.WriteBytes("ComPorts.txt", std::vector<uint8_t>(text.begin(), text.end()));
}

// The cutting laser's port leads nowhere: the work start of track 1's cut cannot switch the emission on, so the
// cut fails before its marking job; the piece is neither counted nor recorded, and the run ends.
TEST(TwinTrackLine, ACutWhoseLaserSetUpFailsMarksCountsAndRecordsNothing)
{
    RunStartupScenario([] {
        CTempDir dir;
        CSharedVirtualClock clock;
        SetClock(&clock);
        CScriptedUiServices ui;
        SetUiServices(&ui);
        CSimulatedLine line;
        line.Prepare(dir.Path());
        CJobNotingServices marking;
        SetMarkingServices(&marking);
        std::string error;
        ASSERT_TRUE(line.Start(ui, nullptr, error)) << error;
        PointPortNowhere(dir, g_pLaserDeviceMgr->m_Com);

        g_pProgram_QM_ZQ->StartAutoRun(1);
        EXPECT_TRUE(WaitUntil([] { return !g_Track1.IsAutoRun(); }, CTrack::kWatchMs, 600000));

        const std::vector<CGantryUse> uses = g_Gantry.Uses();
        EXPECT_TRUE(std::none_of(uses.begin(), uses.end(), [](const CGantryUse& u) { return u.m_What == "job"; }));
        EXPECT_EQ(g_Track1.GetWorkCnt(), 0);
        EXPECT_FALSE(std::filesystem::exists(dir.File("CutPar/TrackRecord1.txt")));
        for (const auto& entry : std::filesystem::directory_iterator(line.RecordFolder()))
            EXPECT_NE(entry.path().extension(), ".rcd") << entry.path();
        std::vector<std::string> log;
        CFileMgr().ReadFileLines(dir.File("Debug.txt"), log);
        EXPECT_TRUE(std::any_of(log.begin(), log.end(),
                                [](const std::string& l) { return l.find("激光器串口通信失败") != std::string::npos; }));
        EXPECT_FALSE(std::any_of(log.begin(), log.end(), [](const std::string& l) { return l == "轨道1 Mark End"; }));
        EXPECT_TRUE(line.Peers().FramesOf("laser").empty());

        line.Stop();
        SetMarkingServices(nullptr);
        SetUiServices(nullptr);
        SetClock(nullptr);
    });
}

}  // namespace
