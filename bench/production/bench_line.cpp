// Both tracks of the line full-automatic, 20 pieces each, with the loader and track PLCs played by line_peers,
// on the shared virtual clock. The machine stands in: an X move takes 300 ms, a catch of the two marks 2 x 200 ms,
// a cut 6000 ms (virtual, so that the gantry is the
// line's bottleneck and a track waits at the catch). Printed:
//  - virtual time per piece of the line, beside the fixed waits and moves of one piece on one track;
//  - the gantry's lost time per hand-over: from the moment one track has moved the drawing back after its cut to
//    the first move of the drawing by the other track that was waiting to catch, less the 500 ms send delay of
//    the vacuum frame that comes between (goal: <= 100 ms);
//  - the loader's answer time: from the last frame of a load pulse (the simulated loader reports the piece at
//    once) to the log line of the track's change to "loaded" (goal: <= 400 ms), and on to the track's move to its
//    waiting place. Beside it, per answer, the link's fixed waits (the anchor): the other track's pulse when it
//    follows at once (the loader thread pauses through it), the loader thread's 300 ms pass, and 500 ms more when the answer also held a change of track 1 made first (the half gap; the log lines of
//    such an answer follow it). What lies beyond the anchor is split into pulse end -> read frame (the rest of
//    the loader thread's 100 ms pause look, beyond its 300 ms pass) and read frame -> log line (the answer's
//    arrival, at most 100 ms, beyond the half gap).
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

constexpr int kHalfGapMs = 500;  // between the track-1 and the track-2 half of a combined loader answer

struct CLoaded {
    int64_t m_AtMs;
    bool m_bAfterHalfGap;  // the answer held a track-1 change as well: its log lines came after the half gap
};

// Clock times of the log lines that report a track loaded, and whether the answer's half gap came before them.
class CLoadedLines : public CLogListSink {
public:
    void AddLogLine(const std::string& text, int) override
    {
        std::lock_guard lock(m_Mutex);
        for (int track : {1, 2})
            if (text.ends_with(track == 1 ? "轨道1 上料完成" : "轨道2 上料完成"))
                m_Loaded[track - 1].push_back({GetClock().NowMs(), AfterHalfGap(track)});
        m_Prev = text;
    }
    std::vector<CLoaded> Loaded(int track)
    {
        std::lock_guard lock(m_Mutex);
        return m_Loaded[track - 1];
    }

private:
    // Track 1's line follows the text of a combined answer; track 2's line follows a track-1 change line.
    bool AfterHalfGap(int track) const
    {
        if (track == 1)
            return m_Prev.ends_with("@00RD00000C25*") || m_Prev.ends_with("@00RD0000845A*");
        return m_Prev.ends_with("轨道1 上料完成") || m_Prev.ends_with("轨道1 去边框完成");
    }
    std::mutex m_Mutex;
    std::vector<CLoaded> m_Loaded[2];
    std::string m_Prev;
};

const CLoaded* FirstAtOrAfter(const std::vector<CLoaded>& loaded, int64_t at)
{
    for (const CLoaded& l : loaded)
        if (l.m_AtMs >= at)
            return &l;
    return nullptr;
}

// The time of the last loader frame that begins with `head` at or before `at`.
int64_t LastLoaderFrameAtOrBefore(const std::vector<CPeerFrame>& frames, const std::string& head, int64_t at)
{
    int64_t last = -1;
    for (const CPeerFrame& f : frames)
        if (f.m_Peer == "loader" && f.m_Bytes.starts_with(head) && f.m_AtMs <= at)
            last = f.m_AtMs;
    return last;
}

double Mean(const std::vector<int64_t>& v)
{
    int64_t sum = 0;
    for (int64_t x : v)
        sum += x;
    return v.empty() ? 0 : double(sum) / v.size();
}

// The loader answers of one kind: measured time, the anchor, and the time beyond the anchor split in two.
struct CLoaderAnswers {
    std::vector<int64_t> m_Measured, m_Anchor, m_ToRead, m_ReadToLoaded;
    // `pauseEnd`: the last frame of the pulses before the read (the other track's pulse may follow this one's
    // at once; the loader thread pauses through it).
    void Add(int64_t pulseEnd, int64_t pauseEnd, int64_t readAt, const CLoaded& loaded)
    {
        const int64_t gap = loaded.m_bAfterHalfGap ? kHalfGapMs : 0;
        m_Measured.push_back(loaded.m_AtMs - pulseEnd);
        m_Anchor.push_back(pauseEnd - pulseEnd + CProgram_QM_ZQ::kPollMs + gap);
        m_ToRead.push_back(readAt - pauseEnd - CProgram_QM_ZQ::kPollMs);
        m_ReadToLoaded.push_back(loaded.m_AtMs - readAt - (loaded.m_bAfterHalfGap ? kHalfGapMs : 0));
    }
    void Append(const CLoaderAnswers& other)
    {
        for (auto [pTo, pFrom] : {std::pair{&m_Measured, &other.m_Measured}, std::pair{&m_Anchor, &other.m_Anchor},
                                  std::pair{&m_ToRead, &other.m_ToRead},
                                  std::pair{&m_ReadToLoaded, &other.m_ReadToLoaded}})
            pTo->insert(pTo->end(), pFrom->begin(), pFrom->end());
    }
    void Print(const char* name) const
    {
        if (m_Measured.empty())
            return;
        const double lost = Mean(m_Measured) - Mean(m_Anchor);
        std::printf("  %-26s n=%zu measured %.1f ms, anchor %.1f ms (fixed waits), lost %.1f ms = pulse end -> "
                    "read %.1f + read -> loaded %.1f; ratio to anchor %.2f\n",
                    name, m_Measured.size(), Mean(m_Measured), Mean(m_Anchor), lost, Mean(m_ToRead),
                    Mean(m_ReadToLoaded), Mean(m_Measured) / Mean(m_Anchor));
    }
};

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
    CLoaderAnswers single, afterGap;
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
        const std::vector<CLoaded> loaded = loadedLines.Loaded(track);
        for (int64_t at : pulses) {
            if (const CLoaded* pLoaded = FirstAtOrAfter(loaded, at)) {
                loader.push_back(pLoaded->m_AtMs - at);
                const int64_t readAt = LastLoaderFrameAtOrBefore(frames, "@00RD", pLoaded->m_AtMs);
                const int64_t pauseEnd = std::max(at, LastLoaderFrameAtOrBefore(frames, "@00WD", readAt));
                (pLoaded->m_bAfterHalfGap ? afterGap : single).Add(at, pauseEnd, readAt, *pLoaded);
            }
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
    single.Print("single answers");
    afterGap.Print("after the half gap");
    CLoaderAnswers all = single;
    all.Append(afterGap);
    all.Print("all answers");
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
