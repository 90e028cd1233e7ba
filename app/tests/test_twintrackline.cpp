// The twin-track line in the composed program: the loader and track PLCs played by line_peers on pseudo-
// terminals, the simulated motion card, the PCI I/O card and the scan engine registered beside the program,
// the placed workpieces rebuilt from a drawing of two locating circles and two squares, one product and one
// mark area; both tracks run full-automatic on the shared virtual clock until each has produced five pieces.
// The camera is the one stand-in above the platform: it sees every locating mark a fixed distance beside the
// field centre where the platform brought its theoretical place (as a piece lying slightly off would show
// it), and the common flows convert and store what it reports as they do on the machine.
#include "app/moduleregistry.h"
#include "app/programservices.h"
#include "app/tests/startupscenario.h"
#include "core/appstart.h"
#include "core/authoritymgr.h"
#include "core/tests/tempdir.h"
#include "flows/commonflowmgr.h"
#include "marking/markarea.h"
#include "marking/markareamgr.h"
#include "motion/camera.h"
#include "motion/devicestate.h"
#include "motion/dlgplatformctrl.h"
#include "motion/motioncard_pci1245.h"
#include "motion/platformxyaccess.h"
#include "objects/objcircle.h"
#include "objects/objcontainer.h"
#include "objects/objpline.h"
#include "platform/advmot/advmot.h"
#include "platform/ch365/ch365dll.h"
#include "platform/com/combase.h"
#include "platform/com/guid.h"
#include "platform/com/vorkelinterface.h"
#include "platform/system/clock.h"
#include "platform/system/sharedclock.h"
#include "platform/system/uiservices.h"
#include "production/objcomponentmgr.h"
#include "production/productmgr.h"
#include "production/program_qm_zq.h"
#include "production/programcutmgr.h"
#include "production/track.h"
#include "production/workrecordmgr.h"
#include "production/tools/linepeers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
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

// Reports the mark kShift beside the field centre, in pixels of 0.01 mm (image Y downward).
class CSceneCamera : public CCamera {
public:
    static constexpr double kPixMm = 0.01;
    static constexpr double kShiftX = 0.2, kShiftY = -0.1;  // mm

    CSceneCamera()
    {
        m_bPixCoord = true;
        m_OnePixDis = kPixMm;
        m_Size = DbSize(6.4, 4.8);
        m_CatchFrontDelay = 0;
        SetPlatform(&GetPlatformXYAccess());
    }
    bool Catch(Dbxy& pt) override
    {
        g_Gantry.Add("catch");
        pt = Dbxy((m_Size.w / 2 + kShiftX) / kPixMm, (m_Size.h / 2 - kShiftY) / kPixMm);
        return true;
    }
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

std::vector<uint8_t> DoubleBytes(double v)
{
    std::vector<uint8_t> b(8);
    std::memcpy(b.data(), &v, 8);
    return b;
}

void RegisterProgramEngine()
{
    const std::string clsid = StringFromGuid(CLSID_vorkel_dll);
    CoRegSetValue("vorkel.vorkel_dll\\CLSID", clsid);
    CoRegSetValue("CLSID\\" + clsid + "\\InprocServer32", DORVI_PROGRAM_ENGINE);
    CoRegSetValue("CLSID\\" + clsid + "\\InprocServer32\\ThreadingModel", "Apartment");
}

// The machine as its parameter files set it up: motion card and platform in use, the platform's box.
void WriteMachineParameters(const CTempDir& dir)
{
    dir.WriteBytes("Parameter/AuthorityMgr/m_AutoFactory.var", {1});
    dir.WriteBytes("Parameter/MotionCard_PCI1245/m_bUsed.var", {1});
    dir.WriteBytes("Parameter/PlatformXY/m_bUsed.var", {1});
    for (const char* key : {"m_MaxDisL", "m_MaxDisR", "m_MaxDisU", "m_MaxDisD"})
        dir.WriteBytes(std::string("Parameter/PlatformXY/") + key + ".var", DoubleBytes(300));
}

// Two locating circles and two squares to cut; one product at the origin; one mark area over the squares.
void MakeProgram()
{
    CObjContainer& drawing = GetGlobalObjContainer();
    for (double x : {-20.0, 20.0}) {
        auto* pCircle = new CObjCircle;
        CCirclePar par;
        par.m_CenterPt = Dbxy(x, 0);
        par.m_Radius = 1;
        pCircle->Creat(par);
        drawing.AddObj(Sptr<CObjBase>(pCircle));
    }
    for (double x : {-7.0, 3.0}) {
        auto* pSquare = new CObjPline;
        pSquare->CreatRectBySize(x, -2, 4, 4);
        drawing.AddObj(Sptr<CObjBase>(pSquare));
    }
    g_pProgramCutMgr->SetProgramName("line");
    g_pProgramCutMgr->RebuildProgram(true, false);
    g_pProductMgr->CreateProducts(1);
    g_pProductMgr->GetProduct(0).SetBasePt(Dbxy(0, 0));
    g_pMarkAreaMgr->AddArea(CMarkArea(Dbxy(0, 0), DbSize(30, 30)));
}

void SetLinePositions()
{
    CProgram_QM_ZQ& p = *g_pProgram_QM_ZQ;
    p.m_MotorXLoadCoord = 10;
    p.m_MotorX2LoadCoord = 12;
    p.m_MotorXWaitCoord = 40;
    p.m_MotorXUnLoadCoord = 70;
    p.m_MotorX2UnLoadCoord = 72;
    // Y stands near 0 after a cut: track 1 takes it to 20 before it unloads, track 2 back to 0.
    p.m_Track1DangerCoordStart = -1000;
    p.m_Track1DangerCoordEnd = 5;
    p.m_Track1SafeCoord = 20;
    p.m_Track2DangerCoordStart = 15;
    p.m_Track2DangerCoordEnd = 1000;
    p.m_Track2SafeCoord = 0;
}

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

bool WaitFor(const std::function<bool()>& cond, int64_t maxMs)
{
    const int64_t end = GetClock().NowMs() + maxMs;
    while (!cond()) {
        if (GetClock().NowMs() > end)
            return false;
        GetClock().SleepMs(10);
    }
    return true;
}

// Both tracks run full-automatic from the line-flow panel's start; a track that has produced five pieces gets
// the cycle stop, which ends its run after that piece's unload. True when both runs ended so.
bool RunBothTracks()
{
    g_pProgram_QM_ZQ->StartAutoRun(1);
    g_pProgram_QM_ZQ->StartAutoRun(2);
    const bool bEnded = WaitFor(
        [] {
            for (CTrack* pTrack : {&g_Track1, &g_Track2})
                if (pTrack->GetWorkCnt() >= kPieces)
                    pTrack->SetCycleStop(true);
            return !g_Track1.IsAutoRun() && !g_Track2.IsAutoRun();
        },
        1200000);
    // The watchers' next passes: a track that left the unload step cancels the unload request once more.
    GetClock().SleepMs(3 * CTrack::kWatchMs);
    return bEnded;
}

TEST(TwinTrackLine, BothTracksProduceFivePiecesEachOneAtATimeUnderTheGantry)
{
    RunStartupScenario([] {
        CTempDir dir;
        CSharedVirtualClock clock;
        SetClock(&clock);
        CScriptedUiServices ui;
        SetUiServices(&ui);
        AcmSim_SetTimeSource([](void*) { return double(GetClock().NowMs()); }, nullptr);
        RegisterProgramEngine();
        WriteMachineParameters(dir);
        CLinePeers peers;
        peers.WriteComPorts(dir.Path());
        peers.Start();
        InstallProgramServices();
        CJobNotingServices marking;
        SetMarkingServices(&marking);
        InstallModuleLists();
        StartModules();
        ASSERT_TRUE(g_pMotionCard->IsStarted());
        ASSERT_TRUE(g_pProgram_QM_ZQ->IsLinkUp());
        g_pAuthorityMgr->SetCurLevel(3);
        ui.QueueAnswer(true);
        GetPlatformCtrl()->OnZeroCoord();
        ASSERT_TRUE(GetDeviceState()->IsInited());
        std::filesystem::create_directories(dir.File("records"));
        g_pWorkRecordMgr->m_RecordFilePath = dir.File("records");
        CSceneCamera camera;
        g_pCommonFlowMgr->SetCamera(&camera);
        g_pCommonFlowMgr->m_bStartWorkMsg = false;
        MakeProgram();
        SetLinePositions();

        ASSERT_TRUE(RunBothTracks());

        EXPECT_EQ(g_Track1.GetWorkCnt(), kPieces);
        EXPECT_EQ(g_Track2.GetWorkCnt(), kPieces);
        EXPECT_EQ(dir.ReadBytes("CutPar/TrackRecord1.txt"), (std::vector<uint8_t>{kPieces, 0, 0, 0}));
        EXPECT_EQ(dir.ReadBytes("CutPar/TrackRecord2.txt"), (std::vector<uint8_t>{kPieces, 0, 0, 0}));
        std::vector<std::string> records;
        for (const auto& entry : std::filesystem::directory_iterator(dir.File("records")))
            records.push_back(entry.path().filename().string());
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(std::filesystem::path(records[0]).extension(), ".rcd");
        const std::vector<uint8_t> record = dir.ReadBytes("records/" + records[0]);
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

        // The track PLCs: one cycle a piece (clamp, vacuum on, vacuum off, tray open, unload, cancel unload as
        // the track leaves the unload step); the cycle stop's end of the run cancels once more. The alarm-off of
        // every catch of both tracks goes to track 1's port, as do the line's start signals.
        const S track1 = peers.FramesOf("track1");
        const S track2 = peers.FramesOf("track2");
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
        const S loader = peers.FramesOf("loader");
        ASSERT_FALSE(loader.empty());
        EXPECT_EQ(loader.front(), "@00SC0252*");
        for (const std::string& f : loader)
            EXPECT_TRUE(HasGoodFcs(f)) << f;
        for (const char* pulse : {"@00WD0507000150*", "@00WD0507000051*", "@00WD050900105E*", "@00WD050900005F*",
                                  "@00WD050800025C*", "@00WD050800005E*", "@00WD0510002055*", "@00WD0510000057*"})
            EXPECT_EQ(Count(loader, pulse), size_t(2 * kPieces)) << pulse;

        StopModules();
        peers.Stop();
        SetMarkingServices(nullptr);
        SetUiServices(nullptr);
        SetClock(nullptr);
    });
}

}  // namespace
