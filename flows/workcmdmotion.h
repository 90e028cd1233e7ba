#pragma once
// The motion commands: speed groups, homing, offset moves, motor moves, platform moves, the wait for
// standstill, the axis-error reset and the coordinate reset. Motors are the global ones and are borrowed.
// In the log module's debug mode the motor, speed, wait and reset commands only wait m_DebugCmdDelay ms;
// the platform move waits it and still moves.
#include "core/geometry.h"
#include "flows/workcmd.h"

#include <string>

class CMotor;

// Loads speed group m_SpeedIdx (0 homing, 1 travel, 2 work) of each flagged motor into the card, in the
// order X, X2, Y, Z.
class CWorkCmdSetMotorSpeed : public CWorkCmd {
public:
    bool Execute() override;
    std::string GetStepName() const override;
    void WriteLog() override;
    void SetSpeedIdx(int idx) { m_SpeedIdx = idx; }
    void SetMotorX(bool b) { m_bX = b; }
    void SetMotorX2(bool b) { m_bX2 = b; }
    void SetMotorY(bool b) { m_bY = b; }
    void SetMotorZ(bool b) { m_bZ = b; }
    int GetSpeedIdx() const { return m_SpeedIdx; }
    // The flagged motors' names in the order X, X2, Y, Z, joined ("XX2YZ").
    std::string GetMotorNames() const;

private:
    int m_SpeedIdx = 1;
    bool m_bX = false, m_bX2 = false, m_bY = false, m_bZ = false;
};

// Homes the motor through the card when the card is used. A refused or failed homing throws and leaves the
// machine not initialised; a limit homing only starts here and the following wait sees how it ended. A card
// homing ended by a stop request or the exit ends the run as stopped (CWorkStop), the machine not initialised.
class CWorkCmdMotorToMachineOrigin : public CWorkCmd {
public:
    explicit CWorkCmdMotorToMachineOrigin(CMotor* pMotor) : m_pMotor(pMotor) {}
    bool Execute() override;
    std::string GetStepName() const override;
    void WriteLog() override;
    void SetFlag(bool b) { m_bFlag = b; }
    CMotor* GetMotor() const { return m_pMotor; }

private:
    CMotor* m_pMotor;
    bool m_bFlag = false;  // kept, not read
};

// Moves the motor relatively by its own origin offset when the card is used: after its homing has ended (a
// failed one throws), from where the homing left it, and back only once it stands on its target again (the
// waits are those of CWorkCmdWaitMotorStop). A move the card does not start throws "<name>电机移动失败!".
class CWorkCmdMotorToOffsetPos : public CWorkCmd {
public:
    explicit CWorkCmdMotorToOffsetPos(CMotor* pMotor) : m_pMotor(pMotor) {}
    bool Execute() override;
    std::string GetStepName() const override;
    void WriteLog() override;
    CMotor* GetMotor() const { return m_pMotor; }

private:
    CMotor* m_pMotor;
};

// Relative (default): from the card's command position by m_MoveDis mm; absolute: to m_MoveDis mm.
class CWorkCmdMoveMotor : public CWorkCmd {
public:
    CWorkCmdMoveMotor(CMotor* pMotor, double dis) : m_pMotor(pMotor), m_MoveDis(dis) {}
    bool Execute() override;
    std::string GetStepName() const override;
    void SetRelative(bool b) { m_bRelative = b; }
    bool IsRelative() const { return m_bRelative; }
    double GetMoveDis() const { return m_MoveDis; }
    CMotor* GetMotor() const { return m_pMotor; }

private:
    CMotor* m_pMotor;
    bool m_bRelative = true;
    double m_MoveDis;  // mm
};

// Moves the platform so that m_MovePt comes to m_TargetPt (mm), then waits the platform's settling delay
// (which replaces any after-delay given). Throws only the platform's own texts.
class CWorkCmdMovePlatformXY : public CWorkCmd {
public:
    bool Execute() override;
    std::string GetStepName() const override;
    void WriteLog() override;
    void SetPts(const Dbxy& pt, const Dbxy& target)
    {
        m_MovePt = pt;
        m_TargetPt = target;
    }
    void SetMoveType(int type) { m_MoveType = type; }
    Dbxy GetMovePt() const { return m_MovePt; }
    Dbxy GetTargetPt() const { return m_TargetPt; }
    int GetMoveType() const { return m_MoveType; }

private:
    Dbxy m_MovePt;
    Dbxy m_TargetPt;
    int m_MoveType = 0;
};

// Waits for the flagged axes with the one axis wait (motion/axiswait.h: 300 ms, then every 100 ms until each
// stands on its target, or stands with its homing ended), copies their card positions into the motors, tells
// the platform's observers and waits 300 ms. An axis short of its target or past its time limit throws
// "<name>电机移动失败!", a limit homing that failed "<name>电机找原点失败!"; a stop request or the program's
// exit ends the wait (CWorkStop). The wait stops nothing: the run stops the axes its commands drove.
class CWorkCmdWaitMotorStop : public CWorkCmd {
public:
    bool Execute() override;
    std::string GetStepName() const override;
    void WriteLog() override;
    void SetWaitX(bool b) { m_bX = b; }
    void SetWaitX2(bool b) { m_bX2 = b; }
    void SetWaitY(bool b) { m_bY = b; }
    void SetWaitZ(bool b) { m_bZ = b; }
    // The awaited axes' names in the order X, X2, Y, Z, joined ("XY").
    std::string GetMotorNames() const;

private:
    bool m_bX = false, m_bX2 = false, m_bY = false, m_bZ = false;
};

// 500 ms, the platform panel's error-reset request, 500 ms.
class CWorkCmdResetAllMotorErr : public CWorkCmd {
public:
    bool Execute() override;
    std::string GetStepName() const override;
};

// All axis positions to 0, then the machine counts as initialised.
class CWorkCmdDeviceParReset : public CWorkCmd {
public:
    bool Execute() override;
    std::string GetStepName() const override;
    void WriteLog() override;
};

// The motor of the current platform X axis: X, or X2 when the card's group index is not 0.
CMotor* GetCurMotorX();

// Speed set `idx` of the platform's current X axis and Y.
CWorkCmd* PlatformSpeedCmd(int idx);
// The wait for the platform's current X axis and Y.
CWorkCmdWaitMotorStop* PlatformWaitCmd();
// A platform move that brings `pt` (mm) to `target` (mm).
CWorkCmd* PlatformMoveCmd(const Dbxy& pt, const Dbxy& target);
