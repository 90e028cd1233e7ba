#pragma once
// A conveyor track of the twin-track line: its step number and the watcher that starts one step thread per
// new step, the serial link to the track's PLC (frames and their reader), the automatic run, the produced-piece
// count kept in CutPar/TrackRecord<n>.txt, and the step functions that load, catch, cut, remove the frame and
// unload one piece after another.
//
// One step at a time: the watcher starts the next step function only once the previous one has returned, and
// a start, a restart or a step button of the operator is refused while the track's step function still runs
// (a stopped run lets its step finish). A step the operator's start or step button sets always runs, also when
// it is the step whose function the watcher started last. Every step function asks the machine gate at its
// entry as the track (motion/machinegate.h).
//
// The operator's PLC frames (a start's, a stop's, the manual load done's) go out on the track's frames thread,
// one job after the other in the order pressed, each frame followed by the send delay: the window is not held.
//
// Threads: the step number, the last handled step, the running and piece flags are atomics written by the
// step threads, the reader, the loader thread and the main thread (the last store wins). Changes that depend
// on the step a track stands in are compare-and-set (SetStepIf). The gantry (camera, platform, galvo) and the
// unloader are shared by both tracks through one atomic claim each (g_CurWorkTrack, g_CurUnloadTrack).
#include "marking/commportclass.h"
#include "production/trackframes.h"

#include <atomic>
#include <climits>
#include <deque>
#include <functional>
#include <mutex>
#include <string>

enum ETrack_Step {
    _ETrack_Step_Stop = 1,
    _ETrack_Step_Load = 3,
    _ETrack_Step_Load_End = 4,
    _ETrack_Step_Load_Stop = 5,
    _ETrack_Step_Load_Err = 6,
    _ETrack_Step_MoveToWaitPos = 7,
    _ETrack_Step_Mark_Waiting = 8,
    _ETrack_Step_CatchMark = 9,
    _ETrack_Step_CatchMark_End = 10,
    _ETrack_Step_CatchMark_Err = 11,
    _ETrack_Step_MarkProcess = 12,
    _ETrack_Step_Mark_Stop = 13,
    _ETrack_Step_Mark_End = 15,
    _ETrack_Step_Throw_Edge = 16,
    _ETrack_Step_Throw_Edge_End = 17,
    _ETrack_Step_Throw_Edge_Stop = 18,
    _ETrack_Step_Throw_Edge_Err = 19,
    _ETrack_Step_Unload = 20,
    _ETrack_Step_Unload_End = 21,
    _ETrack_Step_Unload_Err = 22,
};

// The X positions of a track (the steps that use them).
enum ETrackPos { kPosLoad = 3, kPosWait = 7, kPosUnload = 20 };

class CTrack {
public:
    static constexpr int kWatchMs = 100;      // step watcher period
    static constexpr int kStepWaitMs = 200;   // a step function's look at the step it waits for
    static constexpr int kGantryWaitMs = 100; // the safe move's look at the gantry claim

    explicit CTrack(const std::string& name);
    ~CTrack();
    CTrack(const CTrack&) = delete;
    CTrack& operator=(const CTrack&) = delete;

    // Before Start.
    void SetComm(int port, int baud);
    // Starts the step watcher, opens the port (8N1) and, when it opened, starts the reader.
    void Start();
    // Closes the PLC port (the reader then reads nothing).
    void Close();

    const std::string& GetName() const { return m_Name; }
    int GetTrackIdx() const { return m_TrackIdx; }
    int GetStep() const { return m_Step; }
    // Stores the step; 21 while the track stands in 3 or 16 is refused ("Canot Set Track_Step_Unload_End").
    void SetStep(int step);
    // The step becomes `to` only when it is `from` (one atomic step); true when it changed.
    bool SetStepIf(int from, int to);
    int GetLastStep() const { return m_LastStep; }
    bool IsAutoRun() const { return m_bAutoRun; }
    bool HasPiece() const { return m_bHasPiece; }
    int GetProductIdx() const { return m_ProductIdx; }

    // Toggles the automatic run; true when the run state changed. A stop is refused as StopByOperator's and
    // sends its frame on the calling thread. Going on with a piece on the track ("继续切割") catches it again,
    // or removes its frame when it was cut already. A start is refused while the track's step function or the
    // frames of its stop or manual load done still run.
    bool StartAutoRun();
    // The frames of the operator's start (the line's auto signal) as a job of the track's frames thread; the
    // track's buttons are not held for them.
    void SendStartFrames(std::function<void()> lineFrames);
    // The operator's stop (the line-flow panel's "停止"): refused (shown) while the track unloads, the first
    // m_StopStepUnloadTimes times for both tracks together. Otherwise the run ends at once, and its frames go
    // out as a job of the track's frames thread: the unload request's cancel, then `lineFrames` (the line's auto
    // signal). Until they went out, the track's start, step buttons and tray are refused as while a step runs.
    // True when the run ended.
    bool StopByOperator(std::function<void()> lineFrames);
    // Ends the run and sends the unload request's cancel on the calling thread.
    void StopAutoRun();
    // False (shown) when the step is refused: the track runs automatically (any step but 4), or its step function
    // or the frames of its stop or manual load done still run. A running track takes 4 only while it waits for
    // its piece in step 3 (its load step has moved X, or it was started semi-automatic); then 4 ends that wait.
    // 4 clamps the tray first: its frame goes out as a job of the track's frames thread, and the step follows
    // it there (not when the run stopped meanwhile); until then the track's buttons are refused as for a stop.
    bool SetManualStep(int step);
    // True while a step function of the track runs.
    bool IsStepRunning() const { return m_bStepRunning; }
    // False, after telling the operator that the track's step still works, while a step function or the frames
    // of its stop or manual load done run.
    bool CheckStepEnded() const;

    // Builds the frame of a message and logs its text; false for an unused message number.
    bool SendPlcMsg(std::string& frame, int msg);
    // Builds and writes it, then waits the line's send delay; false (logged) when the port is not open, and
    // false once the exit began, except for the exit's own frames.
    bool SendMsgToPlc(int msg);
    void SetTrayOpen(bool bOpen);
    void SetVacuum(bool bOn);
    void SetAlarm(bool bOn);
    // Track 1 only: the line's auto start while `isLineRunning` says so, else its end. It is asked under the
    // port's lock, right before the frame is written: the signal written last is the line's state when it was
    // written, whichever thread wrote it.
    void SetAutoRunSignal(const std::function<bool()>& isLineRunning);
    void CancelUnloadRequest();

    // ---- The loader's answers. A loader request of the step (3 load, 16 frame removal) went out: until its step
    // function ends, the loader's done for it may move the track on. Called by the loader link once the pulse was
    // written.
    void OnLoaderRequestSent(int step);
    // The loader reports the request of step `from` done: the step becomes `to` only when the track stands in
    // `from` and its own request of this step went out (a done left over from an earlier request, or one while the
    // loader was asked nothing, is not taken); true when it changed.
    bool TakeLoaderDone(int from, int to);

    void SetCycleStop(bool b) { m_bCycleStop = b; }
    bool IsCycleStop() const { return m_bCycleStop; }

    // ---- Produced pieces: CutPar/TrackRecord<n>.txt holds the count as a 32-bit little-endian integer.
    // The largest count: one more piece cannot wrap it. A piece beyond it is not counted (an error says so).
    static constexpr int kMaxWorkCnt = INT_MAX - 1;
    int GetWorkCnt() const { return m_WorkCnt; }
    std::string GetWorkCntFilePath() const;
    // Written through a temporary file; false (logged, count kept in memory) when it could not be written.
    // Every change of the count and its write are one step under the count's lock, so the file never keeps
    // an older count than the one in memory.
    bool SaveWorkCnt();
    // A missing file leaves the count; a file that is not exactly four bytes holding a count of 0 to kMaxWorkCnt
    // keeps 0 and logs an error.
    void LoadWorkCnt();
    void ClearWorkCnt();

    // ---- Thread bodies.
    void StepWatchLoop();
    // One pass of the watcher after its wait: starts the step thread of a new step.
    void WatchOnce();
    void ReadLoop();
    // Waits the read interval and hands what arrived to ReadPlcMsg.
    void ReadOnce();
    // Takes received bytes; acts on every whole frame they complete.
    void ReadPlcMsg(const char* pBuf, int len);
    // The step thread: the function of the current step, once the machine gate allows it (else the run ends);
    // an exception ends the run with the error end.
    void RunStep();

    // ---- Step functions and their helpers.
    void Load();
    void MoveToWaitPos();
    void CatchMark();
    void MarkProcess();
    void ThrowEdge();
    void UnLoad();
    // The cut of one piece, counted right after its record; false (not counted) when the cut failed.
    bool Mark();
    void MoveMotorX(int pos);
    void SelectPlatformX();
    // Moves Y to the track's safe coordinate when it stands in the track's danger zone; false when the wait
    // for the gantry ended because the run stopped, the track left the unload step or the program ends
    // (nothing moved). NOTE: throws CExceptionMsg when Y's position cannot be read or the move fails.
    bool MoveYToSafeCoord();
    // Frees the gantry when this track holds it and no catch or cut of it runs, then stops the run.
    void ErrorEnd();

    // ---- Shared claims.
    bool HoldsGantry() const;
    bool HoldsUnloader() const;

private:
    friend class CGantryWorkScope;

    void HandlePlcFrame(const std::string& frame);
    // The machine gate's answer at a step's entry; a refusal (logged) ends the automatic run.
    bool IsStepAllowed();
    // While the track unloads, the first m_StopStepUnloadTimes stops are refused ("下料未完成不能停止!" shown).
    bool IsStopRefused();
    // Log, running flag cleared, step 1, the gantry freed when no catch or cut of the track runs.
    void EndAutoRun();
    void ShowStepBusy() const;
    // Sets a step of the operator's start or step button: the watcher runs its function even when it started that
    // step's function last.
    void RequestStep(int step);
    // Queues a job of operator's frames; `bHoldsTrack`: the track's buttons are refused until it has run.
    void SendFramesOnWorker(std::function<void()> frames, bool bHoldsTrack);
    // The frames thread: runs the queued jobs in order until none is left.
    void RunFrameJobs();
    // Chooses the message under the port's lock and writes its frame, then waits the send delay; as SendMsgToPlc.
    bool WriteMsgToPlc(const std::function<int()>& chooseMsg);
    // The message's frame and its log text; false for a message the track does not send.
    bool FramePlcMsg(int msg, std::string& frame, std::string& logText) const;
    // Runs automatically and waits for its piece in step 3: its load step has moved X, or no step function runs.
    bool IsWaitingForLoad() const;
    // The loader's request of a running track; nothing is sent once the run stopped, also when it stops while
    // the request waits to go out. True when the request went out.
    bool AskLoader(int kind);
    void OnUnloadEnd();
    void RunStepFunction(int step);
    // Waits (every 200 ms) while the step is `step`; false when the run stopped or the program ends.
    bool WaitLeaveStep(int step);
    // Moves the drawing and the areas onto the product and catches its marks; true when it is located.
    bool CatchProduct();
    // Waits (every 200 ms) for the unloader claim; false when the run stopped, the program ends or the
    // track left the unload step.
    bool WaitForUnloader();
    // True once a wait of the unload is over: the run stopped, the track left the unload step (also a stop
    // and a new start between two looks) or the program ends.
    bool IsUnloadWaitOver() const;
    // Tries `take` every lookMs until it succeeds; false (nothing taken) once the unload's wait is over.
    bool WaitToTakeForUnload(const std::function<bool()>& take, int lookMs);
    // A catch or cut of this track starts or ends; the gantry claim follows the rule of FreeGantryIfIdle.
    bool BeginGantryWork(bool bTake);
    void EndGantryWork();
    // Frees this track's gantry claim unless a catch or cut of it runs.
    void FreeGantryIfIdle();
    void FreeGantry();
    bool TakeUnloader();
    void FreeUnloader();
    // The cut found its product not located: a stopped track only frees the gantry; a running one moves the
    // drawing back, switches the vacuum off and the alarm on and takes the error end (step 11).
    void RefuseUnlocatedCut();
    void MoveDrawingBack();
    void CountPiece();
    // Writes the count's file; the caller holds m_CountMutex.
    bool WriteWorkCnt();

    CCommPortMgr m_Comm;
    int m_ComPort = 1;
    int m_Baud = 115200;
    int m_ReadInterval = 200;  // ms
    int m_TrackIdx;
    std::atomic<int> m_Step{_ETrack_Step_Stop};
    std::atomic<int> m_LastStep{_ETrack_Step_Stop};
    std::string m_Name;
    std::atomic<bool> m_bAutoRun{false};
    int m_ProductIdx = 0;
    std::atomic<bool> m_bHasPiece{false};
    std::atomic<bool> m_bPieceCut{false};  // the piece on the track was cut: going on with it removes its frame
    std::atomic<int> m_WorkCnt{0};
    std::atomic<bool> m_bCycleStop{false};
    std::atomic<bool> m_bStepRunning{false};  // set by the watcher, cleared by the step thread when it ends
    std::atomic<int> m_RequestedStep{0};      // the operator's step not yet started by the watcher; 0 none
    std::atomic<bool> m_bLoadWaiting{false};  // the load step has moved X and waits for the piece
    std::atomic<int> m_LoaderAskedStep{0};    // the step whose loader request went out, until it ends; 0 none
    int m_SeenStep = _ETrack_Step_Stop;        // the step at the watcher's last look (watcher only)

    struct CFrameJob {
        std::function<void()> m_Frames;
        bool m_bHoldsTrack = false;
    };
    std::mutex m_FramesMutex;           // the jobs below and whether the frames thread runs
    std::deque<CFrameJob> m_FrameJobs;  // queued, not yet begun
    bool m_bFramesThread = false;
    std::atomic<int> m_HoldingJobs{0};  // queued or running jobs that hold the track's buttons

    CTrackFrameReader m_Reader;  // reader thread only
    std::mutex m_GantryMutex;    // the count below with the claim's take and free
    int m_GantryWork = 0;        // catches and cuts of this track running
    std::mutex m_CountMutex;     // changes of the count with their file writes
};

extern CTrack g_Track1;
extern CTrack g_Track2;
// Stop requests refused while a track unloads, for both tracks together.
extern std::atomic<int> g_StopTimes;
// The track that holds the gantry (camera, XY platform, galvo); 0 when free.
extern std::atomic<int> g_CurWorkTrack;
// The track that the unloader serves; 0 when free.
extern std::atomic<int> g_CurUnloadTrack;

// Called (on the reader thread) when a cycle stop ended a track's run: the line-flow panel unchecks the box.
void SetUncheckTrackBoxFunc(std::function<void(int track)> func);
