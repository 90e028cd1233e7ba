#pragma once
// One motor axis ("X", "X2", "Y", "Z"): its settings (section "motor" + name), its coordinate in mm and the
// named PCI ports of its pulse path. Moves go through the motion card when it is used; the pulse path
// steps the axis through the PCI I/O card with microsecond timing.
#include "core/module.h"
#include "core/subject.h"
#include "motion/pciport.h"

#include <atomic>
#include <string>

// How the last homing of a motor ended.
enum class EHomingState { None, Running, Homed, Failed };

class CMotor : public CModule, public CObserver, public CSubject {
public:
    explicit CMotor(const std::string& name);

    void Init() override;
    CPropertyGridProperty* CreatePropertyGroup() override;
    int GetModuleId() override { return 8; }
    // Re-reads the four ports from the named-port table.
    void Update() override;

    void SetPortNames(const std::string& dir, const std::string& pulse, const std::string& posLimit,
                      const std::string& negLimit);
    // Starts an absolute move to c (mm) through the motion card; false (coordinate kept) without the card
    // or when the card refuses.
    bool MoveTo(double c);
    bool MoveRelative(double dis);

    // Pulse path. NOTE: these busy-wait on the calling thread and throw CExceptionMsg when a limit input
    // stops a pulse or the PCI card is not open.
    void MovePulse(double pulses, bool bWork);
    void SetDir(bool bDir);
    // The current limit switch is on, or cannot be read; false when limits are not checked.
    bool IsAtLimit();
    // One pulse of `delay` µs high and low (0: the working delay); false (nothing sent) at a limit.
    bool PulseOnce(unsigned delay);
    unsigned GetPulseDelay(bool bWork) const { return unsigned(bWork ? m_WorkDelay : m_MoveDelay); }
    bool FindOrigin(bool bCalibrate);
    bool MoveToOffsetByPulse(double dis);

    std::string GetName() const { return m_Name; }
    int GetAsixIdx() const { return m_AsixIdx; }
    void SetAsixIdx(int idx) { m_AsixIdx = idx; }
    double GetCurCoord() const { return m_CurCoord; }
    void SetCurCoord(double c) { m_CurCoord = c; }
    double GetOnePulseDis() const { return m_OnePulseDis; }
    bool IsReverseDir() const { return m_bReverseDir; }
    bool IsRevActCoordDir() const { return m_bRevActCoordDir; }
    bool GetFindOriginDir() const { return m_FindOriginDir; }
    double GetReverseMoveDis() const { return m_bReverseMoveDis; }
    double GetOriginOffsetDis() const { return m_OriginOffsetDis; }
    void SetOriginOffsetDis(double dis) { m_OriginOffsetDis = dis; }
    double GetDisToOriginOffset() const { return m_OriginOffsetDis - m_CurCoord; }
    EHomingState GetHomingState() const { return m_HomingState; }
    void SetHomingState(EHomingState state) { m_HomingState = state; }
    const CPciPort& GetDirPort() const { return m_DirPort; }
    const CPciPort& GetPulsePort() const { return m_PulsePort; }
    const CPciPort& GetPosLimitPort() const { return m_PosLimitPort; }
    const CPciPort& GetNegLimitPort() const { return m_NegLimitPort; }

    // Parameters (bound by name to their .var files).
    double m_OnePulseDis = 0.005;     // mm per pulse
    bool m_FindOriginDir = true;      // homing direction: true positive
    double m_OriginOffsetDis = 0;     // mm from the home switch to the working origin
    double m_MaxOriginOffsetDis = -1.0;  // mm; <= 0: no bound
    double m_MaxPulseCnt = 50000.0;   // most pulses of a pulse homing or a back-off
    int m_FindOriginDelay = 0;        // ms
    int m_ReverseMoveDelay = 500;     // µs
    bool m_bReverseMoveFirst = false;
    double m_bReverseMoveDis = 0;     // mm
    int m_MoveDelay = 30;             // µs
    int m_WorkDelay = 30;             // µs
    int m_OriginPulseDelay = 50;      // µs
    bool m_bNeedCheckLimit = true;
    bool m_bAccelerateCtrl = false;
    int m_StartDelay = 300;           // µs
    int m_PerChangeDelay = 1;         // µs
    bool m_bReverseDir = false;
    bool m_bRevActCoordDir = false;

private:
    void MoveByPluseNoAccelerate(double pulses, bool bWork);
    void MoveByPluseAccelerate(double pulses, bool bWork);
    // Sends up to `count` pulses until a limit refuses one; true when all were sent. `sent` counts them.
    bool PulseUntilLimit(double count, unsigned delay, double& sent);
    // Pulses while the current limit input stays on, at most m_MaxPulseCnt; the pulses sent. NOTE: throws
    // CExceptionMsg name + "电机找原点失败!" when the input cannot be read.
    double PulseWhileAtLimit(unsigned delay);
    // Clears the machine's initialised flag and throws the limit text.
    [[noreturn]] void ThrowLimitStop();
    // Logs the unreadable limit switch and throws the homing failure.
    [[noreturn]] void ThrowUnreadableLimit();
    bool CheckPulseSettings() const;

    std::string m_Name;
    std::string m_DirPortName, m_PulsePortName, m_PosLimitPortName, m_NegLimitPortName;
    std::atomic<int> m_AsixIdx{0};
    CPciPort m_DirPort, m_PulsePort, m_PosLimitPort, m_NegLimitPort, m_CurLimitPort;
    std::atomic<double> m_CurCoord{0};
    std::atomic<EHomingState> m_HomingState{EHomingState::None};
};

// The global motor of that exact name ("X", "X2", "Y", "Z"), or null.
CMotor* GetMotorByName(const std::string& name);

extern CMotor* g_pMotorX;
extern CMotor* g_pMotorX2;
extern CMotor* g_pMotorY;
extern CMotor* g_pMotorZ;
