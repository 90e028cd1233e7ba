// Both tracks of the line full-automatic, 20 pieces each, as the program runs on the simulated machine
// (app/simulatedline.h): the loader and track PLCs played by line_peers, the simulated motion card's moves, the
// simulated camera's catches (the sample machine's images searched for the taught template) and the marking
// jobs through the scan engine on the simulated card, all on the shared virtual clock. Printed:
//  - virtual time per piece of the line, beside one piece alone: its moves, catches and cut as they took on the
//    line plus the fixed waits of the loader pulses and PLC frames;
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
//  - wall time per piece, beside the anchor: the same catches and marking jobs, with the drawing's moves onto
//    the product and back, run alone one after the other on one thread after the line has stopped (goal <= 2x).
#include "app/simulatedline.h"
#include "core/logmgr.h"
#include "platform/ch365/ch365dll.h"
#include "platform/system/clock.h"
#include "platform/system/fileio.h"
#include "platform/system/sharedclock.h"
#include "platform/system/uiservices.h"
#include "production/linework.h"
#include "production/productmgr.h"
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

struct CEvent {
    std::string m_What;
    int m_Track;  // the track that stood waiting at the catch (for "back") or that moved (for "onto", "wait")
    int64_t m_AtMs;
};

int StepOf(int track) { return (track == 1 ? g_Track1 : g_Track2).GetStep(); }

// The machine's own line work, with the moments of the hand-over and the clock time its moves, catches and cuts
// take.
class CBenchWork : public CLineWork {
public:
    void DriveAxisTo(const std::string& motor, double coord) override
    {
        if (motor != "Y" && coord == g_pProgram_QM_ZQ->m_MotorXWaitCoord)
            Record("wait", motor == "X" ? 1 : 2);
        Timed(m_MoveMs, [&] { CLineWork::DriveAxisTo(motor, coord); });
    }
    void MoveObjData(const Dbxy& pt) override
    {
        const int track = g_CurWorkTrack;
        if ((track == 1 || track == 2) && StepOf(track) == _ETrack_Step_CatchMark)
            Record("onto", track);
        CLineWork::MoveObjData(pt);
    }
    void MoveAllAreaToTargetPt(const Dbxy& pt) override
    {
        // The cut's move back: which track stands waiting at the catch now.
        const int track = g_CurWorkTrack;
        const int other = track == 1 ? 2 : 1;
        if ((track == 1 || track == 2) && StepOf(track) == _ETrack_Step_MarkProcess &&
            StepOf(other) == _ETrack_Step_Mark_Waiting)
            Record("back", other);
        CLineWork::MoveAllAreaToTargetPt(pt);
    }
    void CatchTwoMarkOfProduct(int productIdx) override
    {
        Timed(m_CatchMs, [&] { CLineWork::CatchTwoMarkOfProduct(productIdx); });
    }
    bool CutProduct(int productIdx) override
    {
        bool bCut = false;
        Timed(m_CutMs, [&] { bCut = CLineWork::CutProduct(productIdx); });
        return bCut;
    }
    std::vector<CEvent> Events()
    {
        std::lock_guard lock(m_Mutex);
        return m_Events;
    }
    // Clock time of all moves, catches and cuts so far (ms).
    int64_t WorkMs()
    {
        std::lock_guard lock(m_Mutex);
        return m_MoveMs + m_CatchMs + m_CutMs;
    }

private:
    template <class F>
    void Timed(int64_t& total, F work)
    {
        const int64_t start = GetClock().NowMs();
        work();
        std::lock_guard lock(m_Mutex);
        total += GetClock().NowMs() - start;
    }
    void Record(const std::string& what, int track)
    {
        std::lock_guard lock(m_Mutex);
        m_Events.push_back({what, track, GetClock().NowMs()});
    }
    std::mutex m_Mutex;
    std::vector<CEvent> m_Events;
    int64_t m_MoveMs = 0, m_CatchMs = 0, m_CutMs = 0;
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

// One piece's gantry work without the line: the drawing onto the product, its two catches, the marking job
// and the drawing back, as a track runs them.
void RunPieceAlone(CLineWork& work)
{
    work.MoveObjData(work.GetProductPos(0));
    work.MoveAllAreaToTargetPt(work.CalEnabledCenter());
    work.CatchTwoMarkOfProduct(0);
    work.CatchTwoMarkOfProduct(0);
    work.SelectAllComponents();
    work.CutProduct(0);
    work.ClearWorkCmdList();
    work.UnselectAllComponents();
    work.MoveObjData(Dbxy(0, 0));
    work.MoveAllAreaToTargetPt(Dbxy(0, 0));
}

int main()
{
    const std::string dir = (std::filesystem::temp_directory_path() / "dorvi-bench-line").string();
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    SetProgramDir(dir);
    CSharedVirtualClock clock;
    SetClock(&clock);
    CScriptedUiServices ui;
    SetUiServices(&ui);
    CSimulatedLine line;
    line.Prepare(dir);
    std::string error;
    if (!line.Start(ui, nullptr, error)) {
        std::printf("the simulated line did not start: %s\n", error.c_str());
        return 1;
    }
    CLoadedLines loadedLines;
    g_pLogMgr->SetLogList(&loadedLines);
    CBenchWork work;
    SetLineWork(&work);
    CLinePeers& peers = line.Peers();

    const auto wallStart = std::chrono::steady_clock::now();
    const int64_t start = clock.NowMs();
    if (!line.RunBothTracks(kPieces, 3600000) || g_Track1.GetWorkCnt() != kPieces || g_Track2.GetWorkCnt() != kPieces) {
        std::printf("the line did not produce %d pieces a track (%d, %d)\n", kPieces, g_Track1.GetWorkCnt(),
                    g_Track2.GetWorkCnt());
        return 1;
    }
    const int64_t virtualMs = clock.NowMs() - start;
    const double wallMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - wallStart).count();
    const int64_t workMs = work.WorkMs();
    const size_t cardWrites = CH365Sim_GetTraceCount();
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
    // Anchor: the same pieces' catches and marking jobs run alone, one after the other, the line stopped.
    const auto anchorStart = std::chrono::steady_clock::now();
    for (int i = 0; i < 2 * kPieces; ++i)
        RunPieceAlone(work);
    const double anchorMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - anchorStart).count();

    // One piece on one track: its moves, catches and cut as they took on the line, 2 loader pulses
    // (400 + 100 + 1000 + 100 ms each), 7 PLC frames with their 500 ms delay.
    const double fixedMs = double(workMs) / (2 * kPieces) + 2 * 1600 + 7 * 500;
    std::printf("line: %d pieces a track, virtual %.1f s, %.0f ms a piece of the line (one piece alone: %.0f ms "
                "of moves, catches, cut and fixed waits)\n",
                kPieces, virtualMs / 1000.0, double(virtualMs) / (2 * kPieces), fixedMs);
    PrintStats("gantry hand-over lost", handOver, "<= 100 ms");
    PrintStats("loader answer", loader, "<= 400 ms");
    single.Print("single answers");
    afterGap.Print("after the half gap");
    CLoaderAnswers all = single;
    all.Append(afterGap);
    all.Print("all answers");
    PrintStats("loader answer to X move", loaderToMove, "-");
    std::printf("the line's marking jobs: %zu writes to the simulated card\n", cardWrites);
    std::printf("wall time per piece: line %.2f ms, anchor (its catches and marking jobs alone, same run) %.2f ms, "
                "ratio %.2fx (goal <= 2x)\n",
                wallMs / (2 * kPieces), anchorMs / (2 * kPieces), wallMs / anchorMs);
    g_pLogMgr->SetLogList(nullptr);
    SetLineWork(nullptr);
    line.Stop();
    SetUiServices(nullptr);
    SetClock(nullptr);
    std::filesystem::remove_all(dir);
    return 0;
}
