#pragma once
// The motion card (PCI-1245L, library libADVMOT.so loaded by name): opens the card, maps the motors to
// axis numbers, converts millimetres to pulses, moves, homes and reads the axes, and keeps four
// axis-stopped flags current from a polling thread. The only code that calls the motion library.
// Waits run on the program clock (GetClock) and are bounded.
#include "core/geometry.h"
#include "core/module.h"
#include "platform/advmot/advmot.h"

#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

class CMotor;
enum class EAxisWaitEnd;

// A velocity profile: mm/s² and mm/s (pulses when converted for the card).
struct MotorSpeedPar {
    double Acc = 50;
    double Dec = 50;
    double VelLow = 20;
    double VelHigh = 50;
};

// A digital input of an axis: axis number, bit, inverted.
struct AsixDiPort {
    int m_AsixNum = -1;
    int m_PortNum = -1;
    bool m_bRev = false;
};

// The library's entry points, taken by name; all null until Load succeeded.
struct CAdvmotLib {
    bool Load(const std::string& name);
    void* m_pHandle = nullptr;
    decltype(&Acm_GetAvailableDevs) GetAvailableDevs = nullptr;
    decltype(&Acm_DevOpen) DevOpen = nullptr;
    decltype(&Acm_GetU32Property) GetU32Property = nullptr;
    decltype(&Acm_SetF64Property) SetF64Property = nullptr;
    decltype(&Acm_AxOpen) AxOpen = nullptr;
    decltype(&Acm_DevLoadConfig) DevLoadConfig = nullptr;
    decltype(&Acm_GpAddAxis) GpAddAxis = nullptr;
    decltype(&Acm_GpGetState) GpGetState = nullptr;
    decltype(&Acm_AxSetSvOn) AxSetSvOn = nullptr;
    decltype(&Acm_AxGetState) AxGetState = nullptr;
    decltype(&Acm_AxSetCmdPosition) AxSetCmdPosition = nullptr;
    decltype(&Acm_AxGetCmdPosition) AxGetCmdPosition = nullptr;
    decltype(&Acm_AxSetActualPosition) AxSetActualPosition = nullptr;
    decltype(&Acm_AxGetActualPosition) AxGetActualPosition = nullptr;
    decltype(&Acm_AxMoveAbs) AxMoveAbs = nullptr;
    decltype(&Acm_AxHome) AxHome = nullptr;
    decltype(&Acm_AxStopDec) AxStopDec = nullptr;
    decltype(&Acm_AxResetError) AxResetError = nullptr;
    decltype(&Acm_AxDiGetBit) AxDiGetBit = nullptr;
};

// The target of an axis's last move as a wait takes it when it starts: the coordinate (mm, as GetAsixCoord reports
// it; empty when none is known) and the count of its changes, which every move, homing, overwritten position and
// forgotten target raises.
struct CAxisTarget {
    std::optional<double> m_Coord;
    uint64_t m_Changes = 0;
};

// The library file the card loads ("libADVMOT.so"; tests name a missing one).
void SetAdvmotLibraryName(const std::string& name);

class MotionCard_PCI1245 : public CModule {
public:
    MotionCard_PCI1245();
    ~MotionCard_PCI1245() override;

    void Init() override;
    CPropertyGridProperty* CreatePropertyGroup() override;
    int GetModuleId() override { return 47; }
    // Servos off when m_bAutoCloseSevon; ends and joins the polling thread.
    void OnExit() override;

    bool IsUsed() const { return m_bUsed; }
    // True when the start-up opened the card; every card operation fails without it.
    bool IsStarted() const { return m_bStarted; }
    bool CheckCardNotUsed();
    void SetSvOn(bool bOn);
    void SetCurGpIdx(int idx);
    int GetCurGpIdx() const { return m_CurGpIdx; }
    // The platform position (mm) from the command positions of the current X axis and Y; (0, 0) while the
    // card is not used. Empty (logged as an error) when the card is used but an axis cannot be read.
    std::optional<Dbxy> GetPlatformPos();
    void SetCoord(double x, double y);
    // Starts Y, then X (the current one) towards the target; false (nothing moved) when the position cannot
    // be read, false when the card refused a move. `reached` is the position read at once (the axes still
    // run), unchanged when it cannot be read.
    bool MovePlatformXY(const Dbxy& target, Dbxy& reached);
    bool MoveAsixTo(CMotor* pMotor, double coord);
    bool SetMotorSpeed(CMotor* pMotor, int kind);
    MotorSpeedPar GetSpeedGroup(CMotor* pMotor, int kind);
    // Homes the motor (by limit for X, X2 and Y when m_XYFindOriginByLimit). A limit homing is only started: the
    // polling thread decides it and the caller waits for it with the one axis wait. A card homing is waited for
    // here with the one axis wait, which `stopRequested` (asked at every look) or the program's exit ends: then
    // the axis is stopped, the log says which ended it, the homing counts as failed and the result is false.
    // NOTE: throws CExceptionMsg name + "电机找原点失败!" when the card refuses or the homing fails.
    bool MotorFindOrigin(CMotor* pMotor, const std::function<bool()>& stopRequested = {});
    void ResetAllAsixErr();
    void ResetAllAsixCoord();
    // mm; empty for an axis number outside 0..3, a card not open, or a failed read (logged as an error).
    std::optional<double> GetAsixCoord(CMotor* pMotor);
    // 0 or 1, -1 on failure.
    int ReadIOState(int axis, int bit, bool bInvert);
    // True when no input is fitted (-1, -1); a fitted input is safe only when it reads 0. An input that
    // cannot be read is unsafe, and why is logged once as an error.
    bool IsUnloaderSafe();
    bool IsMotorXStop() const { return m_bStopX; }
    bool IsMotorX2Stop() const { return m_bStopX2; }
    bool IsMotorYStop() const { return m_bStopY; }
    bool IsMotorZStop() const { return m_bStopZ; }
    // The axis-stopped flag of the motor's name (true for other names).
    bool IsMotorStop(const CMotor* pMotor) const;
    // Stops the motor's axis (bounded waits that ran out).
    void StopAxis(CMotor* pMotor);
    // Clock time (ms) by which the axis's last move or limit homing must have ended: its travel time with the
    // speed then loaded plus 10 s; 0 for an axis that never moved.
    int64_t GetMoveDeadline(const CMotor* pMotor) const;
    // The coordinate (mm, as GetAsixCoord reports it) the axis's last move was sent to; empty when none is
    // known: no move since the start, a homing since, or the axis's position overwritten since.
    std::optional<double> GetMoveTarget(const CMotor* pMotor) const { return GetAxisTarget(pMotor).m_Coord; }
    CAxisTarget GetAxisTarget(const CMotor* pMotor) const;
    // The axis's last move was stopped on purpose: it has no target to arrive at any more.
    void ForgetMoveTarget(const CMotor* pMotor) { SetMoveTarget(pMotor, std::nullopt); }
    // Seconds a move of `dis` mm takes with the speed last loaded into the motor's axis.
    double GetTravelTime(CMotor* pMotor, double dis);
    // One pass of the polling thread: four state reads, four flags, then the homing watch.
    void PollOnce();

    Dbxy CoordToPulse(double x, double y);
    bool WaitGroupStop();
    bool SetGroupSpeed(double acc, double dec, double velLow, double velHigh);
    bool MoveToOriginOffset(CMotor* pMotor);
    double GetAsixActPos(CMotor* pMotor);
    bool CheckActCoord(CMotor* pMotor);
    // The polling period in ms (20 when the setting is below 1).
    int GetCheckDelay() const;

    // Parameters (section "MotionCard_PCI1245").
    bool m_bUsed = false;
    bool m_bArcCut = false;
    bool m_bGroupAisxRev = false;
    bool m_bAutoCloseSevon = false;
    int m_MotorXAsixIdx = 1;
    int m_MotorX2AsixIdx = 3;
    int m_MotorYAsixIdx = 0;
    int m_MotorZAsixIdx = 2;
    bool m_XYFindOriginByLimit = true;
    int m_CheckDelay = 20;
    MotorSpeedPar m_OrgSpeedMotorZ, m_MoveSpeedMotorZ, m_OrgSpeedMotorXY, m_MoveSpeedMotorX, m_WorkSpeedMotorX,
        m_MoveSpeedMotorY, m_WorkSpeedMotorY;
    AsixDiPort m_UnloaderPort;
    bool m_bCheckActCoord = true;
    double m_MaxActCoordErr = 10.0;  // pulses

private:
    bool InitMotionCard();
    bool OpenCard();
    bool CheckAxisNumbers();
    void LoadConfigFile();
    bool AddAsixToGroup(AcmHandle* pGroup, int axis);
    // False when a stop request or the exit ended it. NOTE: throws as MotorFindOrigin.
    bool FindOrigin(CMotor* pMotor, const std::function<bool()>& stopRequested);
    // The card homing's wait ended before the homing did (`end`): the homing stopped and failed; false for a stop
    // request or the exit (the log says which). NOTE: throws the homing's failure for the other ends.
    bool EndCardHomingEarly(CMotor* pMotor, EAxisWaitEnd end);
    bool FindOriginByLimit(CMotor* pMotor);
    // Hands the homing just started on the motor's axis to the polling thread, which decides it once the axis
    // stands: homed when it stands in `homedState`, failed in any other state or when it still runs at
    // `deadline` (clock ms; it is stopped then).
    void WatchHoming(CMotor* pMotor, uint16_t homedState, int64_t deadline);
    // Ends the watch of the axis's homing when it still runs: the axis stopped, the homing failed. False when the
    // polling thread had already decided it.
    bool EndHomingWatch(CMotor* pMotor);
    [[noreturn]] void ThrowHomingFailed(CMotor* pMotor);
    // Started, axis number in 0..3 and opened: the axis handle, else null.
    AcmHandle AxisOf(const CMotor* pMotor) const;
    AcmHandle AxisOf(int axis) const;
    // The axis is moving or homing (a failed read counts as moving).
    bool IsAxisBusy(AcmHandle axis, uint16_t* pState = nullptr) const;
    bool MoveAxisRaw(CMotor* pMotor, double coord);
    bool CheckPulseDis(const CMotor* pMotor) const;
    CMotor* GetCurXMotor() const;
    void EvaluateHoming(int axis, uint16_t state);
    // A move or homing was started on the axis: its motors read moving at once, and a poll that read the
    // state before the start does not overwrite that.
    void MarkAxisStarted(int axis);
    void SetMoveTarget(const CMotor* pMotor, std::optional<double> target);
    // The axis's command position overwritten: its last move's target no longer applies.
    void SetCmdPosition(const CMotor* pMotor, AcmHandle h, double pulses);
    void StopPolling();
    // Why the input (axis, bit) gave no level, for the log.
    std::string UnreadableInputReason(int axis, int bit) const;
    void LogCode(const char* format, uint32_t code);

    CAdvmotLib m_Lib;
    AcmHandle m_Device = nullptr;
    AcmHandle m_Axes[32] = {};
    CAcmDevList m_DevList[100] = {};
    std::atomic<int> m_CurGpIdx{0};
    AcmHandle m_Group = nullptr;
    uint32_t m_AxisCnt = 0;
    uint32_t m_DeviceNum = 0;
    std::atomic<bool> m_bStarted{false};
    std::atomic<bool> m_bStopX{true}, m_bStopX2{true}, m_bStopY{true}, m_bStopZ{true};
    // Starts per axis number; the flags change under m_FlagMutex only.
    uint32_t m_AxisStarts[4] = {};
    std::mutex m_FlagMutex;
    // Speed last loaded per axis (pulses), for the time-outs of bounded waits.
    MotorSpeedPar m_AxisSpeed[4];
    mutable std::mutex m_SpeedMutex;
    // Homings under way that the polling thread decides: the motor, the clock time (ms) by which it must have
    // ended and the axis state it counts in (a limit homing ends stopped by the switch, a card homing ready).
    std::atomic<CMotor*> m_HomingMotor[4] = {};
    std::atomic<int64_t> m_HomingDeadline[4] = {};
    std::atomic<uint16_t> m_HomedState[4] = {};
    std::atomic<int64_t> m_MoveDeadline[4] = {};
    CAxisTarget m_MoveTarget[4];
    mutable std::mutex m_TargetMutex;
    bool m_bUnloaderLogged = false;
    std::atomic<bool> m_bUnloaderFailLogged{false};
    std::atomic<bool> m_bPollStop{false};
    std::thread m_PollThread;
};

extern MotionCard_PCI1245* g_pMotionCard;
