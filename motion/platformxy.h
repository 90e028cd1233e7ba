#pragma once
// The XY platform (section "PlatformXY"): the motors "X" and "Y" (X2 in place of X when the card says so),
// point-to-point moves guarded by a safe box, the operator's hand jog, the start-up command lines, the
// product point, and the safe box drawn over the view.
#include "core/geometry.h"
#include "core/module.h"
#include "core/subject.h"

#include <mutex>
#include <optional>

class CMotor;

class CPlatformXY : public CModule, public CSubject {
public:
    CPlatformXY(CMotor* pMotorX, CMotor* pMotorY);

    void DeclareParams(CParamDecls& decls) override;
    CPropertyGridProperty* CreatePropertyGroup() override;
    int GetModuleId() override { return 6; }
    void DrawOverlay(CDrawContext* pDC) override;
    void WriteSettingsReport(std::ostream& os) override;
    void SaveToDocument(std::vector<TaggedValue>& values) override;
    void LoadFromDocument(TaggedValueBlock& block) override;

    // Moves the platform so that `second` takes the place of `first` (mm); returns while the axes run.
    // NOTE: throws CExceptionMsg "电机不能移动到安全范围外!" for a target outside the safe box and
    // "电机移动失败!" when the card refuses a move. Neither flag is read.
    virtual bool MovePtToPt(int flag1, Dbxy first, Dbxy second, int flag2);

    // The live position from the card ((0, 0) while the card is not used); empty when the card cannot
    // read it (logged as an error there).
    std::optional<Dbxy> GetCurPos() const;
    // Stores the position, writes it to the card and tells the observers.
    void SetCurPos(const Dbxy& pos);
    Dbxy GetStoredPos() const;
    // Where the platform stands: the live position while the card drives the axes (jogs and moves do not
    // pass through the stored one), else the stored position that the pulse moves keep. Empty when the
    // card cannot read it.
    std::optional<Dbxy> GetPlacePos() const;
    Dbxy GetPulseDis() const;
    Dbxy GetProductPoint() const { return {m_ProductPoint_x, m_ProductPoint_y}; }
    int GetMoveDelay() const { return m_MoveDelay; }
    void SetMoveType(int type) { m_MoveType = type; }
    int GetMoveType() const { return m_MoveType; }
    bool IsUseMoveRange() const { return m_bUseMoveRange; }
    void SetUseMoveRange(bool bUse) { m_bUseMoveRange = bUse; }
    DbRect GetSafeRect() const;
    bool MoveToPoint(const Dbxy& first, const Dbxy& second);
    // Hand jog of d mm in direction 1 +X, 2 -X, 3 +Y, 4 -Y; asks the machine gate first (silent while the line
    // runs automatically); the other refusals are shown to the operator.
    void ManualMove(bool bCheckMax, double d, int direction);
    void InitPlatform(bool bAsk);
    void MoveToWorkPt();
    void MoveToOrigin();
    void SetCurPosAsProductPt();
    // Jog of d mm from the live card position through the safe box (y not reversed). NOTE: throws
    // CExceptionMsg "电机移动失败!" when the position cannot be read or the card refuses the move.
    bool MoveByDir(double d, int direction, bool flag);
    bool MovePulseByDir(int pulses, int direction);

    void SetCurPosOrigin();
    bool IsAtProductPoint() const;
    void ClearManualAdjust() { m_ManualAdjust = {}; }
    void AdjustManual(double d, int direction);
    Dbxy GetManualAdjust() const { return m_ManualAdjust; }
    // The pulse-path helpers below start from the platform's place (GetPlacePos). NOTE: they throw
    // CExceptionMsg "电机移动失败!" when it cannot be read.
    void SetDirsToTarget(const Dbxy& offset, const Dbxy& target);
    // Pulses to reach target from offset + the platform's place; the reached position must lie in the box.
    void CalcPulseMove(const Dbxy& offset, const Dbxy& target, double& px, double& py, bool bSet);
    void AddPulsesToPos(double px, double py);
    bool MoveBresenham(bool bWork, CMotor* pMajor, int majorCnt, CMotor* pMinor, int minorCnt);

    // Parameters.
    double m_ProductPoint_x = 0, m_ProductPoint_y = 0;  // mm
    bool m_bBresenhamAlgorithm = false;
    bool m_bUsed = false;
    bool m_MoveNeedDeviceIni = true;
    double m_MaxMoveDis = 10.0;       // mm
    double m_UserMaxMoveDis = 5.0;    // mm
    bool m_bUseMoveRange = true;
    double m_MaxDisL = 0, m_MaxDisR = 0, m_MaxDisU = 0, m_MaxDisD = 0;  // mm
    int m_MoveDelay = 200;            // ms after a platform move
    bool m_bSpeedCtrl = false;
    double m_WorkSpeed = 40.0, m_MoveSpeed = 40.0;  // mm/s
    double m_XY_Angle = 0;            // degrees
    bool m_bMoveToRealCoord = false;
    bool m_bUseManualMoveDis = true;
    double m_MaxManualMoveDis = 5.0;  // mm
    bool m_InitMotorX = true, m_InitMotorY = true;

private:
    void CheckSafeRange(const Dbxy& target) const;
    // GetPlacePos, or CExceptionMsg "电机移动失败!" when it cannot be read.
    Dbxy ReadPlacePos() const;
    Dbxy RotateToRealCoord(const Dbxy& pt) const;
    void SetDirByType(int direction);

    CMotor* m_pMotorX;
    CMotor* m_pMotorY;
    mutable std::mutex m_PosMutex;
    Dbxy m_CurPos;
    int m_MoveType = 0;
    Dbxy m_ManualAdjust;
};

extern CPlatformXY* g_pPlatformXY;
