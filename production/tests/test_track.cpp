#include "production/tests/linefixture.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>
#include <utility>

namespace {

using Track = LineFixture;

TEST_F(Track, MessagesGoOutAsGoldenFramesAfterTheSendDelay)
{
    StartTracks();
    const int64_t start = GetClock().NowMs();
    g_Track1.SetTrayOpen(true);
    g_Track1.SetTrayOpen(false);
    g_Track1.SetVacuum(true);
    g_Track1.SetVacuum(false);
    g_Track1.SetAlarm(true);
    g_Track1.SetAlarm(false);
    g_Track1.CancelUnloadRequest();
    g_Track1.SetAutoRunSignal([] { return true; });
    g_Track1.SetAutoRunSignal([] { return false; });
    EXPECT_EQ(GetClock().NowMs() - start, 9 * 500);
    g_Track2.SetTrayOpen(true);
    g_Track2.SetTrayOpen(false);
    g_Track2.SetVacuum(true);
    g_Track2.SetVacuum(false);
    g_Track2.CancelUnloadRequest();
    g_Track2.SetAutoRunSignal([] { return true; });
    EXPECT_TRUE(g_Track2.SendMsgToPlc(kPlcMsgUnload));
    EXPECT_EQ(TrackFrames(1), (std::vector<std::string>{"$(KQG)#", "$(KQF)#", "$(KQ9)#", "$(KQA)#", "$(KQ1)#",
                                                        "$(KQ2)#", "$(KQD)#", "$(KQ5)#", "$(KQ6)#"}));
    EXPECT_EQ(TrackFrames(2), (std::vector<std::string>{"$(KQI)#", "$(KQH)#", "$(KQB)#", "$(KQC)#", "$(KQE)#", "$(KQ4)#"}));
    EXPECT_TRUE(m_Log.HasLine("SendPlcMsg: Track_2 打开载盘"));
    EXPECT_TRUE(m_Log.HasLine("SendMsgToPlc--->$(KQI)#"));
    EXPECT_TRUE(m_Log.HasLine("轨道2 CancelUnloadRequest"));
}

TEST_F(Track, ClosedPortLogsEachMessageAsFailed)
{
    EXPECT_FALSE(g_Track1.SendMsgToPlc(kPlcMsgVacuumOn));
    EXPECT_TRUE(m_Log.HasLine("SendPlcMsg: Track_1 真空吸附开"));
    EXPECT_TRUE(m_Log.HasLine("Plc 串口连接失败!"));
    g_Track1.SetComm(8, 115200);
    g_Track1.Start();
    EXPECT_TRUE(m_Log.HasLine("TrackCOM 8 打开失败"));
}

TEST_F(Track, UnloadEndIsRefusedWhileTheTrackWaitsForTheLoader)
{
    for (int step : {3, 16}) {
        g_Track1.SetStep(step);
        m_Log.ClearLines();
        g_Track1.SetStep(21);
        EXPECT_EQ(g_Track1.GetStep(), step);
        EXPECT_TRUE(m_Log.HasLine("Canot Set Track_Step_Unload_End"));
    }
    g_Track1.SetStep(20);
    g_Track1.SetStep(21);
    EXPECT_EQ(g_Track1.GetStep(), 21);
    EXPECT_FALSE(g_Track1.SetStepIf(3, 4));
    EXPECT_TRUE(g_Track1.SetStepIf(21, 4));
    EXPECT_EQ(g_Track1.GetStep(), 4);
}

TEST_F(Track, StartChoosesTheFirstStepByModeAndPiece)
{
    m_Work.m_bHasMarks = false;
    EXPECT_FALSE(g_Track1.StartAutoRun());
    EXPECT_EQ(m_Ui.Messages(), std::vector<std::string>{"没有加工图形!"});
    m_Work.m_bHasMarks = true;

    Program().SetFullAuto(false);
    EXPECT_TRUE(g_Track1.StartAutoRun());
    EXPECT_EQ(g_Track1.GetStep(), 3);
    EXPECT_TRUE(m_Log.HasLine("轨道1 开始自动运行"));
    EXPECT_TRUE(g_Track1.StartAutoRun());  // stop
    EXPECT_EQ(g_Track1.GetStep(), 1);
    EXPECT_TRUE(m_Log.HasLine("轨道1 停止自动运行"));

    Program().SetFullAuto(true);
    EXPECT_TRUE(g_Track2.StartAutoRun());
    EXPECT_EQ(g_Track2.GetStep(), 21);
    EXPECT_TRUE(m_Ui.Questions().empty());
}

TEST_F(Track, StopDuringUnloadIsRefusedFiveTimesCountedForBothTracks)
{
    g_Track1.StartAutoRun();
    g_Track2.StartAutoRun();
    g_Track1.SetStep(20);
    g_Track2.SetStep(20);
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(g_Track1.StartAutoRun());
    for (int i = 0; i < 2; ++i)
        EXPECT_FALSE(g_Track2.StartAutoRun());
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(m_Log.HasLine("StopTimes = " + std::to_string(i)));
    EXPECT_TRUE(g_Track1.IsAutoRun());
    EXPECT_TRUE(g_Track2.StartAutoRun());
    EXPECT_FALSE(g_Track2.IsAutoRun());
    EXPECT_EQ(m_Ui.Messages().size(), 5u);
    EXPECT_EQ(m_Ui.Messages().front(), "下料未完成不能停止!");
}

TEST_F(Track, ManualStepsOfARunningTrack)
{
    StartTracks();
    g_Track1.StartAutoRun();
    g_Track1.SetStep(3);
    g_Track1.SetManualStep(10);
    EXPECT_TRUE(m_Log.HasLine("轨道1 自动运行中"));
    g_Track1.SetManualStep(4);  // full-automatic: ignored
    EXPECT_EQ(g_Track1.GetStep(), 3);
    Program().SetFullAuto(false);
    g_Track1.SetManualStep(4);
    // The track moves on once the tray's frame went out.
    EXPECT_TRUE(WaitFor([] { return g_Track1.GetStep() != 3; }));
    EXPECT_EQ(TrackFrames(1).front(), "$(KQF)#");
}

struct CReadCase {
    std::vector<std::string> m_Reads;
    int m_StepBefore;
    int m_StepAfter;
};

TEST_F(Track, ReaderActsOnWholeFrames)
{
    Program().SetFullAuto(true);
    const CReadCase cases[] = {
        {{"$(KQ4D1)#"}, 20, 21},          // either variant counts on either track
        {{"$(KQ3D1)#"}, 8, 8},            // outside the unload step: logged only
        {{"$(KQ3E)#"}, 9, 22},            // an unloader error in any step
        {{"$(KQ", "3D1)#"}, 20, 21},      // split over two reads
        {{"$(KQ3D1)#$(KQ3E)#"}, 20, 22},  // two frames in one read, in order
        {{"junk#"}, 20, 20},
    };
    for (const CReadCase& c : cases) {
        g_Track1.StartAutoRun();
        g_Track1.SetStep(c.m_StepBefore);
        for (const std::string& read : c.m_Reads)
            g_Track1.ReadPlcMsg(read.data(), int(read.size()));
        EXPECT_EQ(g_Track1.GetStep(), c.m_StepAfter) << c.m_Reads.front();
        g_Track1.StopAutoRun();
    }
    EXPECT_TRUE(m_Log.HasLine("ReadPlcMsg--->$(KQ4D1)#"));
    EXPECT_TRUE(m_Log.HasLine("Idx # = 8"));
    EXPECT_TRUE(m_Log.HasLine("ReadPlcMsg--->_ETrack_Step_Unload_End"));
    EXPECT_TRUE(m_Log.HasLine("ReadPlcMsg--->_ETrack_Step_Unload_Err"));
}

TEST_F(Track, UnloadEndEmptiesTheTrackAndACycleStopEndsTheRun)
{
    std::vector<int> unchecked;
    SetUncheckTrackBoxFunc([&](int track) { unchecked.push_back(track); });
    StartTracks();
    g_Track2.StartAutoRun();
    g_Track2.SetCycleStop(true);
    g_Track2.SetStep(20);
    m_Peers.TrackPty(2).WriteMaster("$(KQ4D1)#");
    ASSERT_TRUE(WaitFor([] { return !g_Track2.IsAutoRun(); }, 2000));
    EXPECT_EQ(g_Track2.GetStep(), 1);
    EXPECT_FALSE(g_Track2.IsCycleStop());
    EXPECT_EQ(unchecked, std::vector<int>{2});
    EXPECT_TRUE(m_Log.HasLine("轨道2 Circle Stop"));
    SetUncheckTrackBoxFunc(nullptr);
}

TEST_F(Track, WorkCountFileHoldsTheCountAsFourBytes)
{
    std::filesystem::create_directories(m_Dir.File("CutPar"));
    g_Track1.LoadWorkCnt();
    EXPECT_EQ(g_Track1.GetWorkCnt(), 0);
    m_Dir.WriteBytes("CutPar/TrackRecord2.txt", {5, 0, 0, 0});
    g_Track2.LoadWorkCnt();
    EXPECT_EQ(g_Track2.GetWorkCnt(), 5);
    g_Track2.ClearWorkCnt();
    EXPECT_EQ(m_Dir.ReadBytes("CutPar/TrackRecord2.txt"), (std::vector<uint8_t>{0, 0, 0, 0}));
    m_Dir.WriteBytes("CutPar/TrackRecord1.txt", {0x39, 0x30, 0, 0});
    g_Track1.LoadWorkCnt();
    EXPECT_EQ(g_Track1.GetWorkCnt(), 12345);
    EXPECT_TRUE(g_Track1.SaveWorkCnt());
    EXPECT_EQ(m_Dir.ReadBytes("CutPar/TrackRecord1.txt"), (std::vector<uint8_t>{0x39, 0x30, 0, 0}));
    // Written through a temporary file: nothing else is left in the folder.
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(m_Dir.File("CutPar")))
        files += entry.is_regular_file() ? 1 : 0;
    EXPECT_EQ(files, 2);
}

// A count file cut short keeps the count at 0 and says so, instead of taking the bytes that are there.
TEST_F(Track, ShortCountFileKeepsZeroWithAnError)
{
    m_Dir.WriteBytes("CutPar/TrackRecord1.txt", {7, 0});
    g_Track1.LoadWorkCnt();
    EXPECT_EQ(g_Track1.GetWorkCnt(), 0);
    EXPECT_TRUE(m_Log.Mentions("[Error]"));
}

// A count file holding a negative count is refused: the count stays 0 and the log says so.
TEST_F(Track, NegativeCountFileKeepsZeroWithAnError)
{
    const std::vector<uint8_t> files[] = {{0xFF, 0xFF, 0xFF, 0xFF}, {0, 0, 0, 0x80}};
    for (const std::vector<uint8_t>& bytes : files) {
        m_Dir.WriteBytes("CutPar/TrackRecord1.txt", bytes);
        m_Log.ClearLines();
        g_Track1.LoadWorkCnt();
        EXPECT_EQ(g_Track1.GetWorkCnt(), 0) << int(bytes[0]);
        EXPECT_TRUE(m_Log.Mentions("[Error]轨道1 加工计数文件损坏")) << int(bytes[0]);
    }
}

// A count file is exactly four bytes holding a count that one more piece cannot wrap: a longer file or the largest
// int is refused (the count 0, an error logged); one below the largest int is taken.
TEST_F(Track, CountFileOtherThanFourBytesOfAnUnwrappableCountKeepsZero)
{
    const struct {
        std::vector<uint8_t> bytes;
        int cnt;
    } cases[] = {
        {{7, 0, 0, 0, 9, 0, 0, 0}, 0},
        {{7, 0, 0, 0, 0}, 0},
        {{0xFF, 0xFF, 0xFF, 0x7F}, 0},
        {{0xFE, 0xFF, 0xFF, 0x7F}, 2147483646},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.bytes.size()) + " bytes, last " + std::to_string(c.bytes.back()));
        m_Dir.WriteBytes("CutPar/TrackRecord1.txt", {5, 0, 0, 0});
        g_Track1.LoadWorkCnt();
        m_Dir.WriteBytes("CutPar/TrackRecord1.txt", c.bytes);
        m_Log.ClearLines();
        g_Track1.LoadWorkCnt();
        EXPECT_EQ(g_Track1.GetWorkCnt(), c.cnt);
        EXPECT_EQ(m_Log.Mentions("[Error]轨道1 加工计数文件损坏"), c.cnt == 0);
    }
}

// At the largest count a file keeps, one more piece is not counted (an error says so): the count never wraps and
// its file stays one the reader takes.
TEST_F(Track, ThePieceCountDoesNotWrap)
{
    const std::vector<uint8_t> top = {0xFE, 0xFF, 0xFF, 0x7F};  // 2147483646
    m_Dir.WriteBytes("CutPar/TrackRecord1.txt", top);
    g_Track1.LoadWorkCnt();
    ASSERT_EQ(g_Track1.GetWorkCnt(), 2147483646);
    g_Track1.StartAutoRun();
    g_Track1.SetStep(8);
    g_Track1.CatchMark();
    g_Track1.MarkProcess();
    EXPECT_TRUE(m_Log.HasLine("轨道1 Mark End"));
    EXPECT_EQ(g_Track1.GetWorkCnt(), 2147483646);
    EXPECT_EQ(m_Dir.ReadBytes("CutPar/TrackRecord1.txt"), top);
    EXPECT_TRUE(m_Log.Mentions("[Error]轨道1 加工计数已达上限"));
}

// Runs a hook on the thread that logs a line holding `text`, once; every line is kept as before.
class CHookedLogSink : public CLogListSink {
public:
    CHookedLogSink(CLogListSink& kept, std::string text, std::function<void()> hook)
        : m_Kept(kept), m_Text(std::move(text)), m_Hook(std::move(hook))
    {
    }
    void AddLogLine(const std::string& line, int maxLines) override
    {
        m_Kept.AddLogLine(line, maxLines);
        if (m_Hook && line.find(m_Text) != std::string::npos)
            std::exchange(m_Hook, nullptr)();
    }

private:
    CLogListSink& m_Kept;
    std::string m_Text;
    std::function<void()> m_Hook;
};

// A clear that comes while the count file is being written waits for that write before it changes the count,
// so the file is never left with a count older than the one in memory.
TEST_F(Track, ClearWaitsForTheCountFileBeingWritten)
{
    m_Dir.WriteBytes("CutPar/TrackRecord1.txt", {8, 0, 0, 0});
    g_Track1.LoadWorkCnt();
    std::filesystem::remove(m_Dir.File("CutPar/TrackRecord1.txt"));
    std::filesystem::create_directories(m_Dir.File("CutPar/TrackRecord1.txt/keep"));
    std::thread clear;
    int countDuringWrite = -1;
    CHookedLogSink sink(m_Log, "加工计数保存失败", [&] {
        // The save below holds the count while it reports its failed write: the clear must wait for it.
        clear = std::thread([] { g_Track1.ClearWorkCnt(); });
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(100);
        while (g_Track1.GetWorkCnt() != 0 && std::chrono::steady_clock::now() < end)
            std::this_thread::yield();
        countDuringWrite = g_Track1.GetWorkCnt();
    });
    GetLog().SetLogList(&sink);
    EXPECT_FALSE(g_Track1.SaveWorkCnt());
    clear.join();
    GetLog().SetLogList(&m_Log);
    EXPECT_EQ(countDuringWrite, 8);
    EXPECT_EQ(g_Track1.GetWorkCnt(), 0);
}

// The count file is replaced whole: a write that cannot happen logs an error and keeps the count in memory.
TEST_F(Track, CountThatCannotBeWrittenIsLogged)
{
    std::filesystem::create_directories(m_Dir.File("CutPar/TrackRecord1.txt"));
    m_Dir.WriteBytes("CutPar/TrackRecord1.txt/keep", {1});
    EXPECT_FALSE(g_Track1.SaveWorkCnt());
    EXPECT_TRUE(m_Log.Mentions("[Error]"));
    EXPECT_TRUE(std::filesystem::is_directory(m_Dir.File("CutPar/TrackRecord1.txt")));
}

// A stop of one track and the start of the other at once: track 2's stop signals the line's end on its worker
// thread while track 1's start comes. Whichever frame goes out last says how the line stands when it is written:
// track 1 runs, the line's signal is the auto start.
TEST_F(Track, TheLineSignalWrittenLastIsTheLinesStateWhenItIsWritten)
{
    Program().SetFullAuto(false);  // no step of either track sends frames
    StartTracks();
    Program().StartAutoRun(2);
    ASSERT_TRUE(WaitFor([this] { return TrackFrames(1) == std::vector<std::string>{"$(KQ5)#"}; }));
    GetClock().SleepMs(500);
    // Track 1 is started while track 2's stop writes the line's end.
    CHookedLogSink sink(m_Log, "SendPlcMsg: 自动结束", [] { Program().StartAutoRun(1); });
    GetLog().SetLogList(&sink);
    Program().StartAutoRun(2);  // the stop
    const bool bSent = WaitFor([this] {
        const std::vector<std::string> frames = TrackFrames(1);
        return g_Track1.IsAutoRun() && std::count(frames.begin(), frames.end(), "$(KQ5)#") +
                                               std::count(frames.begin(), frames.end(), "$(KQ6)#") >= 3;
    });
    GetClock().SleepMs(1000);
    GetLog().SetLogList(&m_Log);
    ASSERT_TRUE(bSent);
    EXPECT_TRUE(g_Track1.IsAutoRun());
    EXPECT_FALSE(g_Track2.IsAutoRun());
    EXPECT_EQ(TrackFrames(1).back(), "$(KQ5)#");
}

TEST_F(Track, LeavingTheUnloadStepCancelsTheRequestAndZeroesTheStopCount)
{
    StartTracks();
    g_Track1.SetStep(20);
    GetClock().SleepMs(300);
    g_StopTimes = 3;
    g_Track1.SetStep(1);
    ASSERT_TRUE(WaitFor([] { return g_StopTimes == 0; }, 1000));
    EXPECT_EQ(TrackFrames(1), std::vector<std::string>{"$(KQD)#"});
}

}  // namespace
