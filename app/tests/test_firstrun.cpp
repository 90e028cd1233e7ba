// The first use of the simulated line: the sample machine in a program folder whose ports line_peers maps, and
// the program started there again and again while the same peers keep running.
#include "app/simulatedline.h"
#include "app/tests/programfolder.h"
#include "app/tests/startupscenario.h"
#include "core/filemgr.h"
#include "core/tests/tempdir.h"
#include "motion/devicestate.h"
#include "platform/system/clock.h"
#include "platform/system/sharedclock.h"
#include "platform/system/uiservices.h"
#include "production/program_qm_zq.h"
#include "production/tools/linepeers.h"
#include "production/track.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

bool IsErrorLine(const std::string& line)
{
    for (const char* word : {"Error", "error", "失败"})
        if (line.find(word) != std::string::npos)
            return true;
    return false;
}

TEST(FirstRun, EveryStartAgainstTheSamePeersComesUpWithoutAnErrorLine)
{
    CTempDir dir;
    MakeSampleMachineFolder(dir);
    CLinePeers peers;
    ASSERT_TRUE(peers.WriteComPorts(dir.Path()));
    peers.Start();
    for (int start = 1; start <= 2; ++start) {
        SCOPED_TRACE("start " + std::to_string(start));
        const std::string command = "'" + dir.File("DorviLaser") + "' --headless > '" + dir.File("out.txt") + "' 2>&1";
        ASSERT_EQ(std::system(command.c_str()), 0);
        std::vector<std::string> lines;
        CFileMgr().ReadFileLines(dir.File("Debug.txt"), lines);
        ASSERT_FALSE(lines.empty());
        bool bLinkUp = false;
        for (const std::string& line : lines) {
            EXPECT_FALSE(IsErrorLine(line)) << line;
            bLinkUp = bLinkUp || line == "OpenPlcCtrl Suc Rev = @00SC0050*";
        }
        EXPECT_TRUE(bLinkUp) << "the loader answered in monitor mode";
    }
    peers.Stop();
    int monitorModes = 0;
    for (const std::string& frame : peers.FramesOf("loader"))
        monitorModes += frame == "@00SC0252*";
    EXPECT_EQ(monitorModes, 2);
}

// The line on the sample machine as the operator first runs it: "初始化" homes the machine, then both tracks
// run at once for several pieces each: load, catch, cut (the cutting laser taking its set-points at each work
// start), remove the frame and unload, every move within the sample card's limit switches, and every cut piece
// is a line of the day's work record.
TEST(FirstRun, BothTracksRunSeveralPiecesOnTheInitialisedSampleMachineWithoutAnErrorLineAndRecordEachOne)
{
    RunStartupScenario([] {
        constexpr int kPieces = 3;
        CTempDir dir;
        CSharedVirtualClock clock;
        SetClock(&clock);
        CScriptedUiServices ui;
        SetUiServices(&ui);
        CSimulatedLine line;
        line.Prepare(dir.Path());
        std::string error;
        ASSERT_TRUE(line.Start(ui, nullptr, error)) << error;
        ui.QueueAnswer(true);
        g_pProgram_QM_ZQ->InitDevice();
        ASSERT_TRUE(GetDeviceState()->IsInited());
        ASSERT_TRUE(line.RunBothTracks(kPieces, 1200000));
        EXPECT_EQ(g_Track1.GetWorkCnt(), kPieces);
        EXPECT_EQ(g_Track2.GetWorkCnt(), kPieces);
        line.Stop();
        std::vector<std::string> lines;
        CFileMgr().ReadFileLines(dir.File("Debug.txt"), lines);
        for (const std::string& l : lines)
            EXPECT_FALSE(IsErrorLine(l)) << l;
        std::vector<std::string> records;
        for (const auto& entry : fs::directory_iterator(line.RecordFolder()))
            if (entry.path().extension() == ".rcd")
                records.push_back(entry.path().string());
        ASSERT_EQ(records.size(), 1u);
        std::ifstream in(records[0], std::ios::binary);
        const std::string record(std::istreambuf_iterator<char>(in), {});
        EXPECT_EQ(std::count(record.begin(), record.end(), '\n'), 2 * kPieces);
        EXPECT_EQ(line.Peers().FramesOf("laser").size(), 2u * kPieces * 4u + 1u)
            << "ON, ?D, C:, Q: at each cut, OFF at exit";
        SetUiServices(nullptr);
        SetClock(nullptr);
    });
}

}  // namespace
