#pragma once
// The twin-track line program (module id 48, "双轨设备"): the line's settings, the two conveyor tracks it
// starts, the loader PLC link (Host Link frames over the loader port, a thread that polls the loader's state
// while a track waits for it, request pulses), the panel's operations on the line, and the cutting files of the
// current program (CutPar/<program>.par and .are).
//
// Threads: the panel operations run on the main thread; the tracks' step threads, the tracks' readers and the
// loader thread read the settings. Loader exchanges of every thread are serialised by the request claim, a flag
// taken with one atomic test-and-set.
#include "core/geometry.h"
#include "core/module.h"
#include "marking/commportclass.h"

#include <atomic>
#include <functional>
#include <string>

class CTrack;

class CProgram_QM_ZQ : public CModule {
public:
    static constexpr int kRequestWaitMs = 100;  // look at the request claim
    static constexpr int kPollMs = 300;         // loader thread pass
    static constexpr int kPollPauseMs = 100;    // loader thread pass while a pulse runs
    static constexpr int kAnswerLookMs = 5;     // how often a wait for a loader answer looks at the port

    CProgram_QM_ZQ() = default;
    ~CProgram_QM_ZQ() override = default;

    // SetComm and Start of both tracks, the CutPar folder, the piece counts, the loader link.
    void Init() override;
    CPropertyGridProperty* CreatePropertyGroup() override;
    int GetModuleId() override { return 48; }
    // Cancels both tracks' unload requests and resets the loader's requests.
    void OnExit() override;

    CTrack& GetTrack(int track);
    CTrack& GetOtherTrack(int track);
    bool IsAutoRun();
    // A track whose step function runs; 0 while neither's does.
    int GetWorkingTrack();
    // The machine's initialisation, when the machine gate allows it (its refusals shown).
    void InitDevice();
    void ResetAllRequest();
    // Starts or stops the track's automatic run; a start asks the machine gate (the machine initialised, no
    // operator's run) and the track (its previous step ended). The line's auto signal follows on the track's frames
    // thread: the caller is not held for its send delay.
    void StartAutoRun(int track);
    // A step button: the machine gate (a step of a stopped track; the manual load done as a start), level 3 for
    // every step but 4, then the track's own rule.
    void RunStep(int track, int step);
    // The tray by hand, then the vacuum, holding the working state as a work change (a track's step that would
    // begin meanwhile is refused); false (nothing sent, the refusal shown) when the machine gate refuses a work
    // change or the track's step still runs.
    bool SetTrayOpen(int track, bool bOpen);
    void SetCycleStop(int track, bool bStop);
    int GetWorkCnt(int track);
    void ClearWorkCnt(int track);
    int GetTrackStep(int track);
    int GetOtherTrackStep(int track);
    void CancelUnloadRequest(int track);
    // mm; pos 3 load, 7 waiting (both tracks), 20 unload; 0 for any other pos.
    double GetMotorXCoord(int track, int pos);
    Dbxy GetMarkOffset(int track);
    Dbxy GetTrack2Offset() const { return {m_Track2Offset_x, m_Track2Offset_y}; }
    void GetTrackYZone(int track, double& dangerStart, double& dangerEnd, double& safe);

    bool IsFullAuto() const { return m_bFullAuto; }
    void SetFullAuto(bool b) { m_bFullAuto = b; }
    bool IsSelWork() const { return m_bSelWork; }
    void SetSelWork(bool b) { m_bSelWork = b; }
    // "选择加工": switches between cutting the selected and every workpiece, when the machine gate allows a work
    // change (the refusal shown); true when it switched.
    bool SwitchSelWork();
    // 0 until a track first cuts.
    int GetCurTrack() const { return m_CurTrack; }
    void SetCurTrack(int track) { m_CurTrack = track; }
    int GetPlcCmdSendDelay() const { return m_PlcCmdSendDelay; }
    int GetStopStepUnloadTimes() const { return m_StopStepUnloadTimes; }
    bool IsCheckUnloadState() const { return m_bCheckUnloadState; }
    bool IsShieldLoad() const { return m_bShieldLoad; }
    bool IsShieldMarking() const { return m_bShieldMarking; }
    bool IsShieldUnLoad() const { return m_bShieldUnLoad; }

    // ---- Cutting files of the current program.
    // False without a program name; otherwise <program folder>/CutPar/<name>.<ext>.
    bool GetCutParFilePath(const std::string& ext, std::string& path);
    // The common-flow module's block as the .par file, then the mark areas as the .are file; a file that could
    // not be written is shown (the .par by the tagged-file writer). True when both were written (false without
    // a program name).
    bool SaveCutPar();
    // Only the common-flow module's block of the .par file is taken; then the .are file when it exists.
    void LoadCutPar();

    // ---- Loader PLC link.
    void OpenLoaderComm();
    // Monitor mode: SC frame, wait, answer checked. Takes the request claim and empties the input first.
    bool OpenPlcCtrl();
    // One request pulse; false (message "上料机通信 失败") while the link is down or for an unknown kind, and
    // false without a message once the exit began, except for the exit's own reset. `isWanted`, when given, is
    // asked right before the pulse's first frame, once the link is this caller's: false there sends nothing
    // and gives false without a message (a track stopped meanwhile). A load or frame-removal request that went out
    // is marked on its track (CTrack::OnLoaderRequestSent) before the link is freed.
    bool SendLoaderRequest(int track, int kind, const std::function<bool()>& isWanted = {});
    bool GetRequestFrames(int track, int kind, std::string& setFrame, std::string& clearFrame);
    // Copies the frame and CR LF into the buffer; returns the byte count.
    int MakeLoaderFrame(char* pBuf, const std::string& frame);
    bool ReplyStartsWith(const char* pBuf, const std::string& text);
    void PollLoaderLoop();
    // One pass of the loader thread after its wait: polls when a track waits for the loader.
    void PollOnce();
    // One poll: RD frame, the answer (waited for up to 100 ms) to ParseLoaderState. Skipped while a request
    // holds the link.
    void ReadLoaderState();
    // A state answer moves a track on only as CTrack::TakeLoaderDone allows: the track stands in the step and its
    // own request of it went out.
    void ParseLoaderState(const std::string& answer);
    bool IsLinkUp() const { return m_bLinkUp; }
    bool IsPollPaused() const { return m_bPollPause; }
    // Closes the loader port (tests; the link stays as it was).
    void CloseLoaderComm() { m_LoadComm.Close(); }

    // ---- Parameters (section "PGM_KT_ZQ").
    int m_TrackComPort1 = 1;
    int m_TrackComPort2 = 2;
    int m_TrackBaudRate = 115200;
    int m_PlcCmdSendDelay = 500;  // ms
    int m_LoadComPort = 3;
    std::atomic<bool> m_bLinkUp{false};
    int m_LoadCmdDelay = 1000;    // ms
    int m_LoadCmdRevDelay = 100;  // ms
    int m_LoadCmdSendTims = 5;
    std::atomic<bool> m_bRequestBusy{false};
    std::atomic<bool> m_bCheckUnloadState{true};
    CCommPortMgr m_LoadComm;
    std::atomic<bool> m_bPollPause{false};
    std::atomic<bool> m_bSelWork{false};
    std::atomic<bool> m_bFullAuto{true};
    double m_MotorXWaitCoord = 0;
    double m_MotorXLoadCoord = 0;
    double m_MotorXUnLoadCoord = 0;
    double m_MotorX2LoadCoord = 0;
    double m_MotorX2UnLoadCoord = 0;
    double m_Track2Offset_x = 0, m_Track2Offset_y = 0;
    double m_Track1MarkOffset_x = 0, m_Track1MarkOffset_y = 0;
    double m_Track2MarkOffset_x = 0, m_Track2MarkOffset_y = 0;
    double m_Track1DangerCoordStart = -1000;
    double m_Track1DangerCoordEnd = 180;
    double m_Track1SafeCoord = 280;
    double m_Track2DangerCoordStart = 30;
    double m_Track2DangerCoordEnd = 1000;
    double m_Track2SafeCoord = -90;
    std::atomic<bool> m_bShieldLoad{false};
    std::atomic<bool> m_bShieldMarking{false};
    std::atomic<bool> m_bShieldUnLoad{false};
    int m_StopStepUnloadTimes = 5;
    std::atomic<int> m_CurTrack{0};

private:
    // Waits (100 ms a look) until this caller holds the request claim; false (claim not held) once the exit
    // began, except for the exit's own reset.
    bool TakeRequestClaim();
    // The claim if it is free and the exit has not silenced this thread; false (claim not held) otherwise.
    bool TryTakeRequestClaim();
    void FreeRequestClaim() { m_bRequestBusy = false; }
    // Writes the frame and CR LF; false (nothing written) once the exit has silenced this thread. Called under
    // the request claim, which the exit's reset takes too: no frame of another thread follows the exit's.
    bool WriteLoaderFrame(const std::string& frame);
    // The set frame twice, held, the clear frame twice; false at the first frame the exit kept back.
    bool WriteRequestPulse(const std::string& setFrame, const std::string& clearFrame);
    // Reads and drops what the loader port holds.
    void DrainLoaderInput();
    // Waits up to `maxMs` for a whole answer (through its closing "*"), then returns at most 99 bytes of what
    // has arrived. NOTE: the wait ends as soon as the answer is whole; `maxMs` is the longest the loader is
    // given. The loader sees the same frames either way, only the next one sooner.
    std::string WaitLoaderAnswer(int maxMs);
    // Adds what the loader port holds to `answer`, up to 99 bytes in all.
    void ReadMoreOfAnswer(std::string& answer);
    // Hands only the common-flow module's block of the .par file to its module.
    void LoadFlowBlock(const std::string& path);
};

extern CProgram_QM_ZQ* g_pProgram_QM_ZQ;
