#include "app/moduleregistry.h"
#include "app/programservices.h"
#include "app/tests/startupscenario.h"
#include "core/appstart.h"
#include "core/authoritymgr.h"
#include "core/filemgr.h"
#include "core/modulemgr.h"
#include "core/tests/tempdir.h"
#include "core/workerthreads.h"
#include "marking/markingservices.h"
#include "motion/machinegate.h"
#include "platform/system/clock.h"
#include "platform/system/sharedclock.h"
#include "platform/system/uiservices.h"
#include "production/program_qm_zq.h"
#include "production/track.h"
#include "production/tools/linepeers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

int64_t TimeOf(const CLinePeers& peers, const std::string& peer, const std::string& frame, int nth = 0)
{
    for (const CPeerFrame& f : peers.Frames())
        if (f.m_Peer == peer && f.m_Bytes == frame && nth-- == 0)
            return f.m_AtMs;
    return -1;
}

// A program folder, the shared virtual clock, scripted boxes and the line's PLCs on their ports, for the
// program's modules started in this process.
class CLineScenario {
public:
    explicit CLineScenario(bool bLoaderSilent)
    {
        SetClock(&m_Clock);
        SetUiServices(&m_Ui);
        m_Peers.WriteComPorts(m_Dir.Path());
        m_Peers.SetSilent(bLoaderSilent);
        m_Peers.Start();
    }
    ~CLineScenario()
    {
        m_Peers.Stop();
        SetUiServices(nullptr);
        SetClock(nullptr);
    }
    // Installs the program's services and module lists and starts the modules.
    void Start()
    {
        InstallProgramServices();
        InstallModuleLists();
        StartModules();
    }

    CTempDir m_Dir;
    CSharedVirtualClock m_Clock;
    CScriptedUiServices m_Ui;
    CLinePeers m_Peers;
};

// The program with the line's PLCs on their ports: the loader goes to monitor mode at start; at exit both
// tracks' unload requests are cancelled and the loader's requests reset.
TEST(LineModules, HeadlessRunTalksToTheLinePlcs)
{
    RunStartupScenario([] {
        CLineScenario line(false);
        CLinePeers& peers = line.m_Peers;
        CSharedVirtualClock& clock = line.m_Clock;
        line.m_Dir.WriteBytes("Parameter/AuthorityMgr/m_AutoFactory.var", {1});
        line.Start();
        EXPECT_EQ(g_pProgram_QM_ZQ->GetModuleId(), 48);
        EXPECT_TRUE(g_pProgram_QM_ZQ->IsLinkUp());
        clock.SleepMs(50);
        EXPECT_EQ(peers.FramesOf("loader"), std::vector<std::string>{"@00SC0252*"});
        // Device-panel cuts before any track cut take track 1's offsets; jogs are free while no track runs.
        EXPECT_EQ(GetMarkingServices().GetCurTrack(), 1);
        g_pProgram_QM_ZQ->SetCurTrack(2);
        EXPECT_EQ(GetMarkingServices().GetCurTrack(), 2);
        EXPECT_TRUE(CMachineGate::Ask(EMachineAction::MoveAxis).IsYes());
        StopModules();
        // The stop has joined the tracks' watchers and readers and the loader thread.
        EXPECT_EQ(GetWorkerThreads().GetCount(), 0u);
        clock.SleepMs(50);
        EXPECT_EQ(peers.FramesOf("track1"), std::vector<std::string>{"$(KQD)#"});
        EXPECT_EQ(peers.FramesOf("track2"), std::vector<std::string>{"$(KQE)#"});
        EXPECT_EQ(peers.FramesOf("loader"), (std::vector<std::string>{"@00SC0252*", "@00WD0506000151*", "@00WD0506000151*",
                                                                      "@00WD0506000050*", "@00WD0506000050*"}));
        EXPECT_NEAR(TimeOf(peers, "loader", "@00WD0506000151*", 1) - TimeOf(peers, "loader", "@00WD0506000151*"), 100,
                    CLinePeers::kTickMs);
        EXPECT_NEAR(TimeOf(peers, "loader", "@00WD0506000050*", 1) - TimeOf(peers, "loader", "@00WD0506000050*"), 100,
                    CLinePeers::kTickMs);
    });
}

// With the loader link down, the exit's frames and the loader's failure reach Debug.txt, and the failure is shown.
TEST(LineModules, ExitFramesAndTheLoaderFailureAreLoggedAndShown)
{
    RunStartupScenario([] {
        CLineScenario line(true);
        line.Start();
        EXPECT_FALSE(g_pProgram_QM_ZQ->IsLinkUp());
        StopModules();
        std::vector<std::string> lines;
        CFileMgr().ReadFileLines(line.m_Dir.File("Debug.txt"), lines);
        // In this order, the exit's last line being the failure.
        const std::vector<std::string> exitLines = {"轨道1 CancelUnloadRequest", "SendMsgToPlc--->$(KQD)#",
                                                    "轨道2 CancelUnloadRequest", "SendMsgToPlc--->$(KQE)#",
                                                    "上料机通信 失败"};
        auto at = lines.begin();
        for (const std::string& text : exitLines) {
            at = std::find(at, lines.end(), text);
            EXPECT_NE(at, lines.end()) << text;
        }
        EXPECT_EQ(lines.back(), "上料机通信 失败");
        EXPECT_EQ(line.m_Ui.Messages(), std::vector<std::string>{"上料机通信 失败"});
    });
}

}  // namespace
