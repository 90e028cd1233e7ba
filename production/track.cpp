/*
 * Drives one track of the twin-track line. A step watcher thread looks at m_Step every kWatchMs
 * and starts one step function at a time on a worker, a reader thread turns the track PLC's frames
 * into unload-end or unload-error steps, and a frames thread runs queued PLC writes in order. Both
 * tracks share the gantry and the unloader through g_CurWorkTrack and g_CurUnloadTrack, each
 * holding 0 or the owner's index and changed by compare-exchange. Writes to a track's PLC go
 * through a per-track port mutex. The work count is kept in a four-byte little-endian file under
 * m_CountMutex.
 */
#include "production/track.h"

#include "core/appexit.h"
#include "core/escapebytes.h"
#include "core/filemgr.h"
#include "core/logmgr.h"
#include "core/tipmsg.h"
#include "core/workerthreads.h"
#include "platform/system/clock.h"
#include "platform/system/fileio.h"
#include "production/linework.h"
#include "production/program_qm_zq.h"

#include <cstdio>
#include <fstream>
#include <iterator>

CTrack g_Track1("轨道1");
CTrack g_Track2("轨道2");
// Counts the stops IsStopRefused has refused. It is reset when a run starts and when a track
// leaves the unload step.
std::atomic<int> g_StopTimes{0};
std::atomic<int> g_CurWorkTrack{0};
std::atomic<int> g_CurUnloadTrack{0};

namespace {

std::mutex s_UncheckMutex;
std::function<void(int)> s_UncheckTrackBox;

// One mutex per track index; any index other than 1 shares the second mutex.
std::mutex& PortMutex(int track)
{
    static std::mutex s_Mutex[2];
    return s_Mutex[track == 1 ? 0 : 1];
}

}  // namespace

void SetUncheckTrackBoxFunc(std::function<void(int track)> func)
{
    std::lock_guard lock(s_UncheckMutex);
    // OnUnloadEnd copies the function out under this lock before calling it, so it can be replaced
    // while a track uses it.
    s_UncheckTrackBox = std::move(func);
}

// Any name other than the track-1 name gives index 2.
CTrack::CTrack(const std::string& name) : m_TrackIdx(name == "轨道1" ? 1 : 2), m_Name(name) {}

CTrack::~CTrack() = default;

void CTrack::SetComm(int port, int baud)
{
    m_ComPort = port;
    m_Baud = baud;
}

void CTrack::Start()
{
    // The watcher starts even when the port fails to open, so steps still run; only the reader
    // needs the port.
    GetWorkerThreads().Start(m_Name + " step watcher", [this] { StepWatchLoop(); });
    if (!m_Comm.Open(m_ComPort, m_Baud)) {
        char text[64];
        std::snprintf(text, sizeof text, "TrackCOM %d 打开失败", m_ComPort);
        GetLog().Log(text);
        return;
    }
    GetWorkerThreads().Start(m_Name + " PLC reader", [this] { ReadLoop(); });
}

void CTrack::Close() { m_Comm.Close(); }

void CTrack::SetStep(int step)
{
    // Only the unload end is guarded; every other step is stored unconditionally.
    if (step != _ETrack_Step_Unload_End) {
        m_Step = step;
        return;
    }
    int cur = m_Step;
    // On failure compare_exchange_weak reloads cur, so the load and throw-edge check is redone on
    // the value actually replaced.
    do {
        if (cur == _ETrack_Step_Load || cur == _ETrack_Step_Throw_Edge) {
            GetLog().Log("Canot Set Track_Step_Unload_End");
            return;
        }
    } while (!m_Step.compare_exchange_weak(cur, step));
}

// Changes the step only while it still equals from, e.g. false when a stop has set another step
// meanwhile.
bool CTrack::SetStepIf(int from, int to) { return m_Step.compare_exchange_strong(from, to); }

bool CTrack::StartAutoRun()
{
    // A second start on a running track stops it, unless a stop during unload is refused.
    if (m_bAutoRun) {
        if (IsStopRefused())
            return false;
        StopAutoRun();
        return true;
    }
    if (!CheckStepEnded())
        return false;
    g_StopTimes = 0;
    if (!GetLineWork().HasTwoMarks()) {
        CTipMsg().ShowMsg("没有加工图形!");
        return false;
    }
    m_bAutoRun = true;
    // Outside full auto the run starts at loading. In full auto, a piece on the track continues
    // from mark end if cut, or mark waiting if not, when the operator's answer is true; otherwise,
    // or with no piece, the run goes to unload end.
    if (!g_pProgram_QM_ZQ->IsFullAuto())
        RequestStep(_ETrack_Step_Load);
    else if (m_bHasPiece && CTipMsg().AskOkCancel("确定:继续切割,取消:重新上料"))
        RequestStep(m_bPieceCut ? _ETrack_Step_Mark_End : _ETrack_Step_Mark_Waiting);
    else
        RequestStep(_ETrack_Step_Unload_End);
    GetLog().Log(m_Name + " 开始自动运行");
    return true;
}

bool CTrack::IsStopRefused()
{
    // Refused only during unload and only until the count reaches the configured limit. Each
    // refusal raises the count, so the stop after that many refusals goes through.
    if (m_Step != _ETrack_Step_Unload || g_StopTimes >= g_pProgram_QM_ZQ->GetStopStepUnloadTimes())
        return false;
    CTipMsg().ShowMsg("下料未完成不能停止!");
    char text[64];
    std::snprintf(text, sizeof text, "StopTimes = %d", g_StopTimes.load());
    GetLog().Log(text);
    ++g_StopTimes;
    return true;
}

// Queued without holding the track, so these frames never make CheckStepEnded report busy.
void CTrack::SendStartFrames(std::function<void()> lineFrames) { SendFramesOnWorker(std::move(lineFrames), false); }

bool CTrack::StopByOperator(std::function<void()> lineFrames)
{
    if (IsStopRefused())
        return false;
    // The run ends at once; the unload cancel and the caller's frames go out later on the frames
    // thread, holding the track until sent.
    EndAutoRun();
    SendFramesOnWorker(
        [this, lineFrames = std::move(lineFrames)] {
            CancelUnloadRequest();
            if (lineFrames)
                lineFrames();
        },
        true);
    return true;
}

void CTrack::SendFramesOnWorker(std::function<void()> frames, bool bHoldsTrack)
{
    // Counted before queuing, so CheckStepEnded sees the track busy from here until RunFrameJobs
    // has run the job.
    if (bHoldsTrack)
        ++m_HoldingJobs;
    {
        std::lock_guard lock(m_FramesMutex);
        m_FrameJobs.push_back({std::move(frames), bHoldsTrack});
        if (m_bFramesThread)
            return;  // the running frames thread takes it after the jobs before it
        m_bFramesThread = true;
    }
    if (GetWorkerThreads().Start(m_Name + " frames", [this] { RunFrameJobs(); }))
        return;
    // The exit's join has begun: the exit sends its own frames.
    std::lock_guard lock(m_FramesMutex);
    // The jobs queued since then will never run, so their holds are given back with them.
    for (const CFrameJob& job : m_FrameJobs)
        m_HoldingJobs -= job.m_bHoldsTrack ? 1 : 0;
    m_FrameJobs.clear();
    m_bFramesThread = false;
}

void CTrack::RunFrameJobs()
{
    for (;;) {
        CFrameJob job;
        {
            std::lock_guard lock(m_FramesMutex);
            // The flag is cleared under the same lock SendFramesOnWorker checks, so no job is left
            // queued after the thread has gone.
            if (m_FrameJobs.empty()) {
                m_bFramesThread = false;
                return;
            }
            job = std::move(m_FrameJobs.front());
            m_FrameJobs.pop_front();
        }
        // Runs outside the lock, so jobs can be queued while frames are sent; jobs run one at a
        // time in queue order.
        job.m_Frames();
        if (job.m_bHoldsTrack)
            --m_HoldingJobs;
    }
}

void CTrack::StopAutoRun()
{
    EndAutoRun();
    CancelUnloadRequest();
}

void CTrack::EndAutoRun()
{
    GetLog().Log(m_Name + " 停止自动运行");
    m_bAutoRun = false;
    // The gantry is freed here only when no gantry work is in progress; otherwise EndGantryWork
    // frees it when the last work ends.
    SetStep(_ETrack_Step_Stop);
    FreeGantryIfIdle();
}

bool CTrack::SetManualStep(int step)
{
    // While running, only a manual load end is accepted.
    if (m_bAutoRun && step != _ETrack_Step_Load_End) {
        GetLog().Log(m_Name + " 自动运行中");
        return false;
    }
    // In full auto the manual load end is always refused.
    if (step == _ETrack_Step_Load_End && g_pProgram_QM_ZQ->IsFullAuto())
        return false;
    // The manual load done ends the wait of a running track that waits for its piece; on a stopped track it
    // starts the next step function, as every other step does.
    const bool bEndsLoadWait = m_bAutoRun;
    // A running track takes it only while it waits for its piece and has no track-holding frames
    // queued.
    if (bEndsLoadWait && (!IsWaitingForLoad() || m_HoldingJobs > 0)) {
        ShowStepBusy();
        return false;
    }
    if (!bEndsLoadWait && !CheckStepEnded())
        return false;
    if (step != _ETrack_Step_Load_End) {
        RequestStep(step);
        return true;
    }
    // The tray clamps before the track moves on.
    SendFramesOnWorker(
        [this, bEndsLoadWait] {
            SetTrayOpen(false);
            if (bEndsLoadWait)
                SetStepIf(_ETrack_Step_Load, _ETrack_Step_Load_End);  // not when the run stopped meanwhile
            else
                RequestStep(_ETrack_Step_Load_End);
        },
        true);
    return true;
}

void CTrack::RequestStep(int step)
{
    // Requested first: a watcher that looks between the two starts the step it finds, and takes the request
    // only with a start of the requested step.
    m_RequestedStep = step;
    SetStep(step);
}

bool CTrack::IsWaitingForLoad() const
{
    // Waiting means the load step with either the load-wait flag set or no step function running.
    return m_bAutoRun && m_Step == _ETrack_Step_Load && (m_bLoadWaiting || !m_bStepRunning);
}

bool CTrack::CheckStepEnded() const
{
    // Busy while a step function runs or while a track-holding frame job is queued or running.
    if (!m_bStepRunning && m_HoldingJobs == 0)
        return true;
    ShowStepBusy();
    return false;
}

void CTrack::ShowStepBusy() const { CTipMsg().ShowMsg(m_Name + " 上一步骤执行中,请等待它结束!"); }

bool CTrack::FramePlcMsg(int msg, std::string& frame, std::string& logText) const
{
    char code = 0;
    // False when the message has no PLC code for this track; frame is then left as it was.
    if (!GetTrackPlcMsg(m_TrackIdx, msg, code, logText))
        return false;
    frame = MakeTrackPlcFrame(code);
    return true;
}

bool CTrack::SendPlcMsg(std::string& frame, int msg)
{
    std::string logText;
    // Builds the frame and logs its text without touching the port; WriteMsgToPlc uses it when the
    // port is closed.
    if (!FramePlcMsg(msg, frame, logText))
        return false;
    GetLog().Log(logText);
    return true;
}

bool CTrack::SendMsgToPlc(int msg)
{
    return WriteMsgToPlc([msg] { return msg; });
}

bool CTrack::WriteMsgToPlc(const std::function<int()>& chooseMsg)
{
    std::string frame;
    // With the port closed, the message is only framed and logged together with a
    // connection-failure line, and the call fails.
    if (!m_Comm.IsOpen()) {
        if (SendPlcMsg(frame, chooseMsg()))
            GetLog().Log("Plc 串口连接失败!");
        return false;
    }
    std::string logText;
    {
        // Looked at under the port's lock: once the exit's frames went out, no frame of a step follows them.
        std::lock_guard lock(PortMutex(m_TrackIdx));
        // chooseMsg runs under the port lock, so SetAutoRunSignal reads the line state at the
        // moment of writing.
        if (IsExitSilenced() || !FramePlcMsg(chooseMsg(), frame, logText))
            return false;
        m_Comm.Write(frame.data(), int(frame.size()));
    }
    GetLog().Log(logText);
    // The log line leaves out the frame's last two characters.
    GetLog().Log("SendMsgToPlc--->" + frame.substr(0, frame.size() - 2));
    // Sleeps the configured delay on the program clock after each write, outside the lock.
    GetClock().SleepMs(g_pProgram_QM_ZQ->GetPlcCmdSendDelay());
    return true;
}

void CTrack::SetTrayOpen(bool bOpen) { SendMsgToPlc(bOpen ? kPlcMsgTrayOpen : kPlcMsgTrayClamp); }

void CTrack::SetVacuum(bool bOn) { SendMsgToPlc(bOn ? kPlcMsgVacuumOn : kPlcMsgVacuumOff); }

void CTrack::SetAlarm(bool bOn) { SendMsgToPlc(bOn ? kPlcMsgAlarmOn : kPlcMsgAlarmOff); }

void CTrack::SetAutoRunSignal(const std::function<bool()>& isLineRunning)
{
    // Only track 1 sends the line's auto-run signal.
    if (m_TrackIdx == 1)
        WriteMsgToPlc([&isLineRunning] { return isLineRunning() ? kPlcMsgAutoStart : kPlcMsgAutoEnd; });
}

void CTrack::OnLoaderRequestSent(int step) { m_LoaderAskedStep = step; }

bool CTrack::TakeLoaderDone(int from, int to)
{
    // Takes the done only for the step the loader was asked about and only while the track is
    // still in it.
    if (m_LoaderAskedStep != from || !SetStepIf(from, to))
        return false;
    // Cleared so a repeated done report is not taken twice.
    m_LoaderAskedStep = 0;  // answered
    return true;
}

void CTrack::CancelUnloadRequest()
{
    GetLog().Log(m_Name + " CancelUnloadRequest");
    SendMsgToPlc(kPlcMsgCancelUnload);
}

std::string CTrack::GetWorkCntFilePath() const
{
    return CFileMgr().GetFullFilePath(m_TrackIdx == 1 ? "\\CutPar\\TrackRecord1.txt" : "\\CutPar\\TrackRecord2.txt");
}

bool CTrack::SaveWorkCnt()
{
    std::lock_guard lock(m_CountMutex);
    return WriteWorkCnt();
}

bool CTrack::WriteWorkCnt()
{
    // Four bytes, low byte first: 300 = 0x12C is written as 2C 01 00 00.
    const uint32_t cnt = uint32_t(m_WorkCnt.load());
    const std::vector<uint8_t> bytes = {uint8_t(cnt), uint8_t(cnt >> 8), uint8_t(cnt >> 16), uint8_t(cnt >> 24)};
    if (WriteFileAtomic(GetWorkCntFilePath(), bytes))
        return true;
    GetLog().Log(m_Name + " 加工计数保存失败: " + GetWorkCntFilePath(), 1);
    return false;
}

void CTrack::LoadWorkCnt()
{
    std::ifstream file(GetWorkCntFilePath(), std::ios::binary);
    // Without a file the count keeps its current value.
    if (!file)
        return;
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    int32_t cnt = -1;  // a file of another size is as damaged as a negative count
    if (bytes.size() == 4)
        cnt = int32_t(uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 |
                      uint32_t(bytes[3]) << 24);
    std::lock_guard lock(m_CountMutex);
    // Out-of-range counts are reset to 0 and logged; kMaxWorkCnt also caps CountPiece.
    if (cnt < 0 || cnt > kMaxWorkCnt) {
        m_WorkCnt = 0;
        GetLog().Log(m_Name + " 加工计数文件损坏: " + GetWorkCntFilePath(), 1);
        return;
    }
    m_WorkCnt = cnt;
}

void CTrack::ClearWorkCnt()
{
    std::lock_guard lock(m_CountMutex);
    m_WorkCnt = 0;
    WriteWorkCnt();
}

void CTrack::StepWatchLoop()
{
    while (!g_bAppExit) {
        // Sleeps first, then checks the exit flag again, so no watch runs once the exit has begun.
        GetClock().SleepMs(kWatchMs);
        if (!g_bAppExit)
            WatchOnce();
    }
}

void CTrack::WatchOnce()
{
    const int cur = m_Step;
    // A track that has left the unload step gives the unloader back.
    if (cur != _ETrack_Step_Unload && HoldsUnloader())
        FreeUnloader();
    // On the first watch after leaving unload, the unload request is cancelled and the stop count
    // reset.
    if (m_SeenStep == _ETrack_Step_Unload && cur != _ETrack_Step_Unload) {
        CancelUnloadRequest();
        g_StopTimes = 0;
    }
    m_SeenStep = cur;
    // One step function at a time: the next step starts once the running one has returned.
    if (m_bStepRunning)
        return;
    // A pending request is taken only when it names the current step. A changed step or a taken
    // request starts the step function; the same step without a request does not restart it.
    int requested = cur;
    const bool bRequested = m_RequestedStep.compare_exchange_strong(requested, 0);
    if (cur == m_LastStep && !bRequested)
        return;
    m_LastStep = cur;
    m_bStepRunning = true;
    if (!GetWorkerThreads().Start(m_Name + " step", [this] { RunStep(); }))
        m_bStepRunning = false;  // the exit's join has begun: no step starts any more
}

void CTrack::ReadLoop()
{
    while (!g_bAppExit)
        ReadOnce();
}

void CTrack::ReadOnce()
{
    GetClock().SleepMs(m_ReadInterval);
    // At most 12 bytes per read; m_Reader joins the pieces into whole frames.
    char buf[12] = {};
    const int n = m_Comm.Read(buf, sizeof buf);
    if (n > 0)
        ReadPlcMsg(buf, n);
}

void CTrack::ReadPlcMsg(const char* pBuf, int len)
{
    for (const std::string& frame : m_Reader.Append(pBuf, size_t(len))) {
        char text[32];
        std::snprintf(text, sizeof text, "Idx # = %d", int(frame.size()) - 1);
        GetLog().Log(text);
        GetLog().Log("ReadPlcMsg--->" + EscapeBytes(frame));
        // Only frames that contain 'K' are classified.
        if (frame.find('K') != std::string::npos)
            HandlePlcFrame(frame);
    }
}

void CTrack::HandlePlcFrame(const std::string& frame)
{
    switch (ClassifyTrackPlcFrame(frame)) {
    case ETrackPlcReport::UnloadEnd:
        OnUnloadEnd();
        break;
    case ETrackPlcReport::UnloadErr:
        SetStep(_ETrack_Step_Unload_Err);
        GetLog().Log("ReadPlcMsg--->_ETrack_Step_Unload_Err");
        break;
    case ETrackPlcReport::None:
        break;
    }
}

void CTrack::OnUnloadEnd()
{
    GetLog().Log("ReadPlcMsg--->_ETrack_Step_Unload_End");
    // An unload end reported outside the unload step is logged and ignored.
    if (m_Step != _ETrack_Step_Unload)
        return;
    // The unloader has taken the piece: the track is empty, also when a cycle stop ends the run here.
    if (g_pProgram_QM_ZQ->IsFullAuto()) {
        m_bHasPiece = false;
        m_bPieceCut = false;
    }
    // exchange takes the cycle stop only once. Instead of going to unload end, this track's box is
    // unchecked and the run stopped.
    if (m_bCycleStop.exchange(false)) {
        std::function<void(int)> uncheck;
        {
            std::lock_guard lock(s_UncheckMutex);
            uncheck = s_UncheckTrackBox;
        }
        if (uncheck)
            uncheck(m_TrackIdx);
        GetLog().Log(m_Name + " Circle Stop");
        StopAutoRun();
        return;
    }
    SetStepIf(_ETrack_Step_Unload, _ETrack_Step_Unload_End);
}

bool CTrack::HoldsGantry() const { return g_CurWorkTrack == m_TrackIdx; }

bool CTrack::HoldsUnloader() const { return g_CurUnloadTrack == m_TrackIdx; }

bool CTrack::BeginGantryWork(bool bTake)
{
    std::lock_guard lock(m_GantryMutex);
    int expected = 0;
    // A gantry this track already holds counts as held; only with bTake may a free gantry be
    // claimed. Each success must be paired with EndGantryWork.
    const bool bHeld = g_CurWorkTrack == m_TrackIdx ||
                       (bTake && g_CurWorkTrack.compare_exchange_strong(expected, m_TrackIdx));
    if (bHeld)
        ++m_GantryWork;
    return bHeld;
}

void CTrack::EndGantryWork()
{
    std::lock_guard lock(m_GantryMutex);
    --m_GantryWork;
    // The last work frees the gantry only once the run has ended; a running track keeps it.
    if (m_GantryWork == 0 && !m_bAutoRun)
        FreeGantry();
}

void CTrack::FreeGantryIfIdle()
{
    std::lock_guard lock(m_GantryMutex);
    if (m_GantryWork == 0)
        FreeGantry();
}

void CTrack::FreeGantry()
{
    int expected = m_TrackIdx;
    // Frees the gantry only when this track holds it; the other track's hold is left alone.
    g_CurWorkTrack.compare_exchange_strong(expected, 0);
}

bool CTrack::TakeUnloader()
{
    int expected = 0;
    // True when taken now or already held by this track; after a failed exchange, expected holds
    // the current owner.
    return g_CurUnloadTrack.compare_exchange_strong(expected, m_TrackIdx) || expected == m_TrackIdx;
}

void CTrack::FreeUnloader()
{
    int expected = m_TrackIdx;
    g_CurUnloadTrack.compare_exchange_strong(expected, 0);
}

void CTrack::CountPiece()
{
    // The piece is marked cut even when the count has reached its limit.
    m_bPieceCut = true;
    std::lock_guard lock(m_CountMutex);
    if (m_WorkCnt >= kMaxWorkCnt) {
        GetLog().Log(m_Name + " 加工计数已达上限 " + std::to_string(kMaxWorkCnt) + ", 本片未计数", 1);
        return;
    }
    ++m_WorkCnt;
    WriteWorkCnt();
}
