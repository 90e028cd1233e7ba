// Both tracks of the line full-automatic, 20 pieces each, with the loader and track PLCs played by line_peers,
// on the shared virtual clock. The machine stands in: an X move takes 300 ms, a catch of the two marks 2 x 200 ms,
// a cut 6000 ms (virtual, so that the gantry is the
// line's bottleneck and a track waits at the catch). Printed:
//  - virtual time per piece of the line, beside the fixed waits and moves of one piece on one track;
//  - the gantry's lost time per hand-over: from the moment one track has moved the drawing back after its cut to
//    the first move of the drawing by the other track that was waiting to catch, less the 500 ms send delay of
//    the vacuum frame that comes between (goal: <= 100 ms);
//  - the loader's answer time: from the last frame of a load pulse (the simulated loader reports the piece at
//    once) to the track's change to "loaded" (goal: <= 400 ms), and on to the track's move to its waiting place;
//  - wall time per piece, beside the anchor: the same catches and cuts run alone on one thread of the clock.
#include "core/logmgr.h"
#include "core/workerthreads.h"
#include "motion/devicestate.h"
#include "platform/system/fileio.h"
#include "platform/system/sharedclock.h"
#include "platform/system/uiservices.h"
#include "production/linework.h"
#include "production/program_qm_zq.h"
#include "production/track.h"
#include "production/tools/linepeers.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

namespace {

constexpr int kPieces = 20;
constexpr int kMoveMs = 300, kCatchMs = 200, kCutMs = 6000, kWaitX = 300;

struct CEvent {
    std::string m_What;
    int m_Track;  // the track that stood waiting at the catch (for "back") or that moved (for "onto", "wait")
    int64_t m_AtMs;
};

class CBenchWork : public CLineWork {
public:
    void MoveAxis(const std::string& motor, double coord) override
    {
        if (coord == kWaitX)
            Record("wait", motor == "X" ? 1 : 2);
        GetClock().SleepMs(kMoveMs);
    }
    std::optional<double> GetAxisCoord(const std::string&) override { return 500; }
    void SetCurGpIdx(int) override {}
    bool IsUnloaderSafe() override { return true; }
    bool HasTwoMarks() override { return true; }
    bool IsLocated(int) override { return true; }
    bool HasRealMarkPt1(int) override { return true; }
    Dbxy GetProductPos(int) override { return {50, 40}; }
    Dbxy CalEnabledCenter() override { return {50, 40}; }
    void MoveObjData(const Dbxy& pt) override
    {
        if (pt.x != 0)
            Record("onto", g_CurWorkTrack);
    }
    void MoveAllAreaToTargetPt(const Dbxy& pt) override
    {
        // The cut's move back: which track stands waiting at the catch now.
        const int other = g_CurWorkTrack == 1 ? 2 : 1;
        if (pt.x == 0 && (other == 1 ? g_Track1 : g_Track2).GetStep() == _ETrack_Step_Mark_Waiting)
            Record("back", other);
    }
    void CatchTwoMarkOfProduct(int) override { GetClock().SleepMs(kCatchMs); }
    bool CutProduct(int) override
    {
        GetClock().SleepMs(kCutMs);
        return true;
    }
    std::vector<CEvent> Events()
    {
        std::lock_guard lock(m_Mutex);
        return m_Events;
    }

private:
    void Record(const std::string& what, int track)
    {
        std::lock_guard lock(m_Mutex);
        m_Events.push_back({what, track, GetClock().NowMs()});
    }
    std::mutex m_Mutex;
    std::vector<CEvent> m_Events;
};

// Clock times of the log lines that report a track loaded.
class CLoadedLines : public CLogListSink {
public:
    void AddLogLine(const std::string& text, int) override
    {
        for (int track : {1, 2})
            if (text.ends_with(track == 1 ? "轨道1 上料完成" : "轨道2 上料完成")) {
                std::lock_guard lock(m_Mutex);
                m_Times[track - 1].push_back(GetClock().NowMs());
            }
    }
    std::vector<int64_t> Times(int track)
    {
        std::lock_guard lock(m_Mutex);
        return m_Times[track - 1];
    }

private:
    std::mutex m_Mutex;
    std::vector<int64_t> m_Times[2];
};

int64_t FirstAtOrAfter(const std::vector<int64_t>& times, int64_t at)
{
    for (int64_t t : times)
        if (t >= at)
            return t;
    return -1;
}

void PrintStats(const char* name, std::vector<int64_t> v, const char* goal)
{
    if (v.empty()) {
        std::printf("%-28s none\n", name);
        return;
    }
    std::sort(v.begin(), v.end());
    int64_t sum = 0;
    for (int64_t x : v)
        sum += x;
    std::printf("%-28s n=%zu mean=%.1f ms max=%lld ms (goal %s)\n", name, v.size(), double(sum) / v.size(),
                (long long)v.back(), goal);
}

}  // namespace

int main()
{
    const std::string dir = (std::filesystem::temp_directory_path() / "dorvi-bench-line").string();
    std::filesystem::create_directories(dir);
    SetProgramDir(dir);
    CSharedVirtualClock clock;
    SetClock(&clock);
    CScriptedUiServices ui;
    SetUiServices(&ui);
    CLoadedLines loadedLines;
    CLogMgr log;
    log.SetLogList(&loadedLines);
    g_pLogMgr = &log;
    CBenchWork work;
    SetLineWork(&work);
    GetDeviceState()->SetInited(true);
    CProgram_QM_ZQ& program = *g_pProgram_QM_ZQ;
    program.m_MotorXWaitCoord = kWaitX;
    program.m_MotorXLoadCoord = program.m_MotorX2LoadCoord = 10;
    program.m_MotorXUnLoadCoord = program.m_MotorX2UnLoadCoord = 600;
    CLinePeers peers;
    peers.WriteComPorts(dir);
    peers.Start();
    program.Init();

    const auto wallStart = std::chrono::steady_clock::now();
    const int64_t start = clock.NowMs();
    g_Track1.StartAutoRun();
    g_Track2.StartAutoRun();
    while (g_Track1.GetWorkCnt() < kPieces || g_Track2.GetWorkCnt() < kPieces)
        clock.SleepMs(100);
    const int64_t virtualMs = clock.NowMs() - start;
    const double wallMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - wallStart).count();

    // Hand-overs: a move back while the other track waited, then that track's first move onto its product.
    std::vector<int64_t> handOver, loader, loaderToMove;
    const std::vector<CEvent> events = work.Events();
    for (size_t i = 0; i < events.size(); ++i) {
        if (events[i].m_What != "back")
            continue;
        for (size_t j = i + 1; j < events.size(); ++j)
            if (events[j].m_What == "onto" && events[j].m_Track == events[i].m_Track) {
                handOver.push_back(events[j].m_AtMs - events[i].m_AtMs - 500);
                break;
            }
    }
    // Loader answers: the last clear frame of a track's load pulse, then that track's move to its waiting place.
    const std::vector<CPeerFrame> frames = peers.Frames();
    for (int track : {1, 2}) {
        const std::string clear = track == 1 ? "@00WD0507000051*" : "@00WD050800005E*";
        std::vector<int64_t> pulses;
        for (size_t i = 1; i < frames.size(); ++i)
            if (frames[i].m_Bytes == clear && frames[i - 1].m_Bytes == clear)
                pulses.push_back(frames[i].m_AtMs);
        const std::vector<int64_t> loaded = loadedLines.Times(track);
        for (int64_t at : pulses) {
            const int64_t t = FirstAtOrAfter(loaded, at);
            if (t >= 0)
                loader.push_back(t - at);
            for (const CEvent& e : events)
                if (e.m_What == "wait" && e.m_Track == track && e.m_AtMs >= at) {
                    loaderToMove.push_back(e.m_AtMs - at);
                    break;
                }
        }
    }
    g_bAppExit = true;
    GetWorkerThreads().JoinAll(60000);
    peers.Stop();

    // Anchor: the catches and cuts of the same pieces run alone, one after the other, on the clock.
    const auto anchorStart = std::chrono::steady_clock::now();
    for (int i = 0; i < 2 * kPieces; ++i) {
        work.CatchTwoMarkOfProduct(0);
        work.CatchTwoMarkOfProduct(0);
        work.CutProduct(0);
    }
    const double anchorMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - anchorStart).count();

    // One piece on one track: 4 X moves, 2 catches and a cut, 2 loader pulses (400 + 100 + 1000 + 100 ms each),
    // 7 PLC frames with their 500 ms delay.
    const int fixedMs = 4 * kMoveMs + 2 * kCatchMs + kCutMs + 2 * 1600 + 7 * 500;
    std::printf("line: %d pieces a track, virtual %.1f s, %.0f ms a piece of the line (one piece alone: %d ms "
                "of fixed waits and moves)\n",
                kPieces, virtualMs / 1000.0, double(virtualMs) / (2 * kPieces), fixedMs);
    PrintStats("gantry hand-over lost", handOver, "<= 100 ms");
    PrintStats("loader answer", loader, "<= 400 ms");
    PrintStats("loader answer to X move", loaderToMove, "-");
    std::printf("wall %.2f ms a piece; anchor (catches and cuts alone) %.3f ms a piece (goal <= 2x)\n",
                wallMs / (2 * kPieces), anchorMs / (2 * kPieces));
    g_pLogMgr = nullptr;
    SetLineWork(nullptr);
    SetUiServices(nullptr);
    SetClock(nullptr);
    std::filesystem::remove_all(dir);
    return 0;
}
