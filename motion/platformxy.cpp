/*
 * Moves and tracks the XY platform. Moves through the card go via g_pMotionCard, which also
 * supplies the live position. Without the card, the position is the mutex-guarded stored value,
 * which SetCurPos updates and mirrors to the card before notifying observers. Manual jogs pass the
 * machine gate, the user and step limits and the safe rectangle before RunJog, while homing and
 * named moves are queued as command lines. The pulse path turns mm offsets into pulse counts per
 * motor, sets directions and interleaves two axes with Bresenham stepping.
 */
#include "motion/platformxy.h"

#include "core/authoritymgr.h"
#include "core/exceptionmsg.h"
#include "core/logmgr.h"
#include "core/paramdecl.h"
#include "core/tipmsg.h"
#include "editor/catchpointmgr.h"
#include "motion/devicestate.h"
#include "motion/machinegate.h"
#include "motion/motioncard_pci1245.h"
#include "motion/motionservices.h"
#include "motion/motor.h"
#include "objects/globaldrawmgr.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

CPlatformXY* g_pPlatformXY = nullptr;

namespace {

const char* const kSection = "PlatformXY";
const char* const kOutOfRange = "电机不能移动到安全范围外!";
const char* const kMoveFailed = "电机移动失败!";

std::string FormatValue(const char* format, double v)
{
    char buf[128];
    std::snprintf(buf, sizeof buf, format, v);
    return buf;
}

// True only when a motion card exists and is marked used.
bool IsCardUsed() { return g_pMotionCard && g_pMotionCard->IsUsed(); }

}  // namespace

CPlatformXY::CPlatformXY(CMotor* pMotorX, CMotor* pMotorY) : m_pMotorX(pMotorX), m_pMotorY(pMotorY) {}

std::optional<Dbxy> CPlatformXY::GetCurPos() const
{
    // Without a card the position is the origin; with one, an empty result means the card could
    // not report it.
    return g_pMotionCard ? g_pMotionCard->GetPlatformPos() : std::optional<Dbxy>(Dbxy{});
}

std::optional<Dbxy> CPlatformXY::GetPlacePos() const
{
    if (IsCardUsed())
        return GetCurPos();
    return GetStoredPos();
}

void CPlatformXY::SetCurPos(const Dbxy& pos)
{
    {
        std::lock_guard lock(m_PosMutex);
        // The scope releases the mutex before the card call and the observer notification.
        m_CurPos = pos;
    }
    if (g_pMotionCard)
        g_pMotionCard->SetCoord(pos.x, pos.y);
    Notify();
}

Dbxy CPlatformXY::GetStoredPos() const
{
    std::lock_guard lock(m_PosMutex);
    return m_CurPos;
}

Dbxy CPlatformXY::GetPulseDis() const
{
    return {m_pMotorX ? m_pMotorX->GetOnePulseDis() : 0, m_pMotorY ? m_pMotorY->GetOnePulseDis() : 0};
}

// The four travel distances are measured from the origin; the left and down ones are negated so
// that the rectangle spans both sides of it.
DbRect CPlatformXY::GetSafeRect() const { return DbRect(-m_MaxDisL, m_MaxDisR, m_MaxDisU, -m_MaxDisD); }

void CPlatformXY::CheckSafeRange(const Dbxy& target) const
{
    if (m_bUseMoveRange && !IsPtInRect(target, GetSafeRect()))
        throw CExceptionMsg(kOutOfRange);
}

Dbxy CPlatformXY::RotateToRealCoord(const Dbxy& pt) const
{
    // Rotates about (0, 0) by m_XY_Angle degrees.
    return RotatePoint(pt.x, pt.y, AngleToRadian(m_XY_Angle), 0, 0);
}

bool CPlatformXY::MovePtToPt(int flag1, Dbxy first, Dbxy second, int flag2)
{
    (void)flag1;
    (void)flag2;
    // An unused platform, or a setup with no card in use, reports success without moving.
    if (!m_bUsed)
        return true;
    if (m_bMoveToRealCoord) {
        first = RotateToRealCoord(first);
        second = RotateToRealCoord(second);
    }
    if (IsCardUsed()) {
        // X is taken as second minus first and Y as first minus second: first (0,0) and second
        // (5,3) give a target of (5,-3).
        Dbxy target(second.x - first.x, first.y - second.y);
        CheckSafeRange(target);
        Dbxy reached;
        if (!g_pMotionCard->MovePlatformXY(target, reached))
            throw CExceptionMsg(kMoveFailed);
    }
    return true;
}

bool CPlatformXY::MoveToPoint(const Dbxy& first, const Dbxy& second)
{
    GetLog().LogValue("", "MovePt.x", first.x);
    GetLog().LogValue("", "MovePt.y", first.y);
    return MovePtToPt(0, first, second, 1);
}

void CPlatformXY::ManualMove(bool bCheckMax, double d, int direction)
{
    if (!CMachineGate::AllowQuietInAutoRun(EMachineAction::MoveAxis,
                                            m_MoveNeedDeviceIni ? EInitNeed::Inited : EInitNeed::Any))
        return;
    CTipMsg tip;
    // Users without right 3 are held to m_UserMaxMoveDis per step, whatever the sign.
    if (!(g_pAuthorityMgr && g_pAuthorityMgr->HasRight(3, false)) && std::fabs(d) > m_UserMaxMoveDis) {
        tip.ShowMsg(FormatValue("一次只能移动%.3f", m_UserMaxMoveDis));
        return;
    }
    // Both signs of the step count: a step of -20 is as far as one of 20.
    if (bCheckMax && std::fabs(d) > m_MaxMoveDis) {
        tip.ShowMsg(FormatValue("每次最多只能移动%f (mm)", m_MaxMoveDis));
        return;
    }
    if (!IsInRange(direction, 1, 4))
        return;
    bool bXAxis = direction <= 2;
    // Directions 2 and 4 negate the step, so d = 3 with direction 4 moves Y by -3.
    double step = direction == 2 || direction == 4 ? -d : d;
    // The second X motor is jogged when the card's current group index is not 0.
    CMotor* pMotor = bXAxis ? (g_pMotionCard && g_pMotionCard->GetCurGpIdx() != 0 ? g_pMotorX2 : g_pMotorX)
                            : g_pMotorY;
    if (!pMotor)
        return;
    if (m_bUseMoveRange) {
        // The range check uses the live position; if it cannot be read, the jog is refused.
        std::optional<Dbxy> cur = GetCurPos();
        if (!cur) {
            tip.ShowMsg(kMoveFailed, true);
            return;
        }
        Dbxy target = *cur;
        (bXAxis ? target.x : target.y) += step;
        if (!IsPtInRect(target, GetSafeRect())) {
            tip.ShowMsg(kOutOfRange, true);
            return;
        }
    }
    CMotorJog jog;
    // The jog carries all three platform motors for speed and the chosen motor for the move.
    jog.m_SpeedMotors = {g_pMotorX, g_pMotorX2, g_pMotorY};
    jog.m_SpeedIdx = 1;
    jog.m_pMotor = pMotor;
    jog.m_Dis = step;
    try {
        RunJog(jog);
    } catch (const CExceptionMsg& e) {
        tip.ShowMsg(e.GetMsg(), true);
    }
    // Observers are notified even when the jog failed.
    Notify();
}

void CPlatformXY::InitPlatform(bool bAsk)
{
    if (bAsk && !CTipMsg().AskOkCancel("初始化平台?"))
        return;
    std::vector<std::string> lines;
    // Order: X home, then Y home and Y offset, then X offset, then the device parameter reset,
    // each only for the enabled axes.
    if (m_InitMotorX)
        lines.push_back(CmdMotorToMachineOrigin("X"));
    if (m_InitMotorY) {
        lines.push_back(CmdMotorToMachineOrigin("Y"));
        lines.push_back(CmdMotorToOffsetPos("Y"));
    }
    if (m_InitMotorX)
        lines.push_back(CmdMotorToOffsetPos("X"));
    lines.push_back(kCmdDeviceParReset);
    RunCmdLines(lines);
}

void CPlatformXY::MoveToWorkPt()
{
    if (CMachineGate::Allow(EMachineAction::MoveAxis, EInitNeed::Inited))
        RunCmdLines({CmdPlatformMove("TO_WORK_PT")});
}

void CPlatformXY::MoveToOrigin()
{
    if (CMachineGate::Allow(EMachineAction::MoveAxis, EInitNeed::Inited))
        RunCmdLines({CmdPlatformMove("TO_ORIGIN")});
}

void CPlatformXY::SetCurPosAsProductPt()
{
    if (!CTipMsg().AskOkCancel("设置当前点为取料点?"))
        return;
    // The live position: moves through the card do not update the stored one.
    std::optional<Dbxy> pos = GetCurPos();
    if (!pos)
        return;
    m_ProductPoint_x = pos->x;
    m_ProductPoint_y = pos->y;
    GetLog().Log("Fuc---->SetCurPosAsProductPt");
}

bool CPlatformXY::MoveByDir(double d, int direction, bool flag)
{
    (void)flag;
    // Out-of-range directions, an unused platform or no card in use all return true without a
    // move.
    if (!IsInRange(direction, 1, 4) || !m_bUsed || !IsCardUsed())
        return true;
    std::optional<Dbxy> cur = GetCurPos();
    if (!cur)
        throw CExceptionMsg(kMoveFailed);
    Dbxy target = *cur;
    double step = direction == 2 || direction == 4 ? -d : d;
    (direction <= 2 ? target.x : target.y) += step;
    CheckSafeRange(target);
    Dbxy reached;
    if (!g_pMotionCard->MovePlatformXY(target, reached))
        throw CExceptionMsg(kMoveFailed);
    return true;
}

void CPlatformXY::SetDirByType(int direction)
{
    // Directions 1 and 3 set the positive direction; 2 and 4 the negative one.
    if ((direction == 1 || direction == 2) && m_pMotorX)
        m_pMotorX->SetDir(direction == 1);
    else if ((direction == 3 || direction == 4) && m_pMotorY)
        m_pMotorY->SetDir(direction == 3);
}

bool CPlatformXY::MovePulseByDir(int pulses, int direction)
{
    if (pulses <= 0 || !IsInRange(direction, 1, 4))
        return true;
    SetDirByType(direction);
    bool bX = direction <= 2;
    // Both motors are called; the other axis gets 0 pulses. MovePulse can throw at a limit.
    if (m_pMotorX)
        m_pMotorX->MovePulse(bX ? pulses : 0, false);
    if (m_pMotorY)
        m_pMotorY->MovePulse(bX ? 0 : pulses, false);
    return true;
}

void CPlatformXY::SetCurPosOrigin()
{
    if (!g_pMotionCard)
        return;
    // Zeroes the coordinate of group 0 and then group 1; group 1 is left selected afterwards.
    for (int idx : {0, 1}) {
        g_pMotionCard->SetCurGpIdx(idx);
        SetCurPos({0, 0});
    }
    GetLog().Log("[func][SetCurPosOrigin] [设置当前位置为工作原点]");
}

bool CPlatformXY::IsAtProductPoint() const
{
    std::optional<Dbxy> pos = GetPlacePos();
    // Exact comparison of doubles: the place position must equal the product point precisely.
    return pos && GetProductPoint() == *pos;
}

void CPlatformXY::AdjustManual(double d, int direction)
{
    if (!IsInRange(direction, 1, 4))
        return;
    double step = direction == 2 || direction == 4 ? -d : d;
    (direction <= 2 ? m_ManualAdjust.x : m_ManualAdjust.y) += step;
    // Each axis is clamped to ±m_MaxManualMoveDis: with a maximum of 0.5, an adjustment of 0.4
    // plus a step of 0.3 becomes 0.5.
    m_ManualAdjust.x = std::clamp(m_ManualAdjust.x, -m_MaxManualMoveDis, m_MaxManualMoveDis);
    m_ManualAdjust.y = std::clamp(m_ManualAdjust.y, -m_MaxManualMoveDis, m_MaxManualMoveDis);
}

Dbxy CPlatformXY::ReadPlacePos() const
{
    std::optional<Dbxy> pos = GetPlacePos();
    if (!pos)
        throw CExceptionMsg(kMoveFailed);
    return *pos;
}

void CPlatformXY::SetDirsToTarget(const Dbxy& offset, const Dbxy& target)
{
    // In debug logging mode the directions are left unchanged.
    if (GetLog().IsDebug())
        return;
    Dbxy cur = ReadPlacePos();
    if (m_pMotorX)
        m_pMotorX->SetDir(target.x - (offset.x + cur.x) > 0);
    if (m_pMotorY)
        m_pMotorY->SetDir(target.y - (offset.y + cur.y) > 0);
}

void CPlatformXY::CalcPulseMove(const Dbxy& offset, const Dbxy& target, double& px, double& py, bool bSet)
{
    Dbxy dis = GetPulseDis();
    Dbxy cur = ReadPlacePos();
    if (dis.x <= 0 || dis.y <= 0)
        throw CExceptionMsg("m_OnePulseDis <= 0");
    // Example: target 10, offset 0, cur 9.9875 and 0.005 mm per pulse give rx = 2.5. px is 2.5,
    // and reached moves by floor(2.5) × 0.005 = 0.01 to 9.9975, so the range check and the stored
    // position use whole pulses only.
    double rx = (target.x - (offset.x + cur.x)) / dis.x;
    double ry = (target.y - (offset.y + cur.y)) / dis.y;
    px = std::fabs(rx);
    py = std::fabs(ry);
    Dbxy reached = cur;
    if (px >= 1)
        reached.x += std::copysign(std::floor(px) * dis.x, rx);
    if (py >= 1)
        reached.y += std::copysign(std::floor(py) * dis.y, ry);
    CheckSafeRange(reached);
    if (bSet)
        SetCurPos(reached);
}

void CPlatformXY::AddPulsesToPos(double px, double py)
{
    Dbxy dis = GetPulseDis();
    Dbxy cur = ReadPlacePos();
    // px and py are multiplied by the pulse size as given, so their sign sets the direction of the
    // update.
    SetCurPos({cur.x + px * dis.x, cur.y + py * dis.y});
}

bool CPlatformXY::MoveBresenham(bool bWork, CMotor* pMajor, int majorCnt, CMotor* pMinor, int minorCnt)
{
    if (!pMajor || !pMinor)
        return false;
    // Error term of integer line stepping. A minor pulse decided in one iteration is sent after
    // the next major pulse, so it lags one step.
    int e = 2 * minorCnt - majorCnt;
    bool bPending = false;
    int minorSent = 0;
    for (int i = 0; i < majorCnt; ++i) {
        if (!pMajor->PulseOnce(pMajor->GetPulseDelay(bWork)))
            return false;
        if (bPending) {
            if (!pMinor->PulseOnce(pMinor->GetPulseDelay(bWork)))
                return false;
            bPending = false;
            ++minorSent;
        }
        if (e >= 0) {
            bPending = true;
            e -= 2 * majorCnt;
        }
        e += 2 * minorCnt;
    }
    // Example: 3 major and 3 minor give two minor pulses in the loop, because the last one is
    // still pending, and this sends the third. With 3 major and 1 minor, the single minor pulse is
    // sent in the loop at i = 2.
    if (minorSent < minorCnt) {
        GetLog().Log("[Bresenham 算法脉冲补偿]");
        if (!pMinor->PulseOnce(pMinor->GetPulseDelay(bWork)))
            return false;
    }
    return true;
}

void CPlatformXY::DrawOverlay(CDrawContext* pDC)
{
    if (pDC && g_pGlobalDrawMgr && g_pGlobalDrawMgr->IsShowPlatformPos())
        DrawDbRect(pDC, g_pGlobalDrawMgr->GetSelObjPen(), GetSafeRect(), false);
}

void CPlatformXY::WriteSettingsReport(std::ostream& os)
{
    WriteDeclaredReport(os, "CPlatformXY", DeclaredParams(*this));
}

void CPlatformXY::SaveToDocument(std::vector<TaggedValue>& values)
{
    // Work speed, then move speed; LoadFromDocument reads them back in this order.
    values.emplace_back(0, m_WorkSpeed);
    values.emplace_back(0, m_MoveSpeed);
}

void CPlatformXY::LoadFromDocument(TaggedValueBlock& block)
{
    int idx = block.GetBeginIdx() + 1;
    // Both values after the block's begin index must be doubles and lie within the block;
    // otherwise the block is skipped and the speeds are kept.
    if (idx + 1 > block.GetEndIdx() || block.GetValue(idx).m_Kind != TaggedValue::KIND_DOUBLE ||
        block.GetValue(idx + 1).m_Kind != TaggedValue::KIND_DOUBLE) {
        GetLog().Log("CPlatformXY: short platform block skipped", 1);
        return;
    }
    m_WorkSpeed = block.GetDouble(idx);
    m_MoveSpeed = block.GetDouble(idx + 1);
}

void CPlatformXY::DeclareParams(CParamDecls& decls)
{
    decls.Section(kSection);
    decls.Add("m_bUsed", m_bUsed, "使用平台", "是否使用电机平台", 3);
    decls.Add("m_MoveNeedDeviceIni", m_MoveNeedDeviceIni, "需要初始化", "是否需要初始化设备后才能手动移动平台", 3);
    decls.Add("m_InitMotorX", m_InitMotorX, "初始化X 轴", "是否初始化X 轴", 3);
    decls.Add("m_InitMotorY", m_InitMotorY, "初始化Y 轴", "是否初始化Y 轴", 3);
    decls.Add("m_MoveDelay", m_MoveDelay, "平台移动延时", "平台移动到位的等待延时,避免晃动(单位:us)", 3);
    decls.Add("m_bBresenhamAlgorithm", m_bBresenhamAlgorithm, "直线算法", "平台移动是否使用直线算法", 3);
    decls.Add("m_ProductPoint_x", m_ProductPoint_x, "取料点X", "取料点X 坐标", 3).Report("取料点X", "m_ProductPoint.x");
    decls.Add("m_ProductPoint_y", m_ProductPoint_y, "取料点Y", "取料点Y 坐标", 3).Report("取料点Y", "m_ProductPoint.y");
    decls.Add("m_bMoveToRealCoord", m_bMoveToRealCoord, "实际坐标", "移动是否考虑平台角度,理论坐标校准为实际坐标", 3);
    decls.Add("m_XY_Angle", m_XY_Angle, "XY 轴夹角", "电机XY 轴的夹角(360 度角)", 3);
    decls.Add("m_bUseManualMoveDis", m_bUseManualMoveDis, "使用微调功能", "是否使用当前的微调值来调整对象的移动位置",
              3);
    decls.Add("m_MaxManualMoveDis", m_MaxManualMoveDis, "最大微调量", "最大手动微调量", 3);
    decls.SubGroup("平台范围");
    decls.Add("m_MaxMoveDis", m_MaxMoveDis, "最大手动距离", "手动移动平台一次最大的移动距离(mm)", 3);
    decls.Add("m_UserMaxMoveDis", m_UserMaxMoveDis, "操作限制距离", "非厂家权限一次最大移动距离(mm)", 3);
    decls.Add("m_bUseMoveRange", m_bUseMoveRange, "使用范围限制", "是否限制平台的移动范围", 3);
    decls.Add("m_MaxDisL", m_MaxDisL, "左边最大行程", "从原点位置开始X 轴左边最大行程", 3);
    decls.Add("m_MaxDisR", m_MaxDisR, "右边最大行程", "从原点位置开始X 轴右边最大行程", 3);
    decls.Add("m_MaxDisU", m_MaxDisU, "上边最大行程", "从原点位置开始Y 轴上边最大行程", 3);
    decls.Add("m_MaxDisD", m_MaxDisD, "下边最大行程", "从原点位置开始Y 轴下边最大行程", 3);
    decls.SubGroup("运动速度");
    decls.Add("m_bSpeedCtrl", m_bSpeedCtrl, "mm/s 方式", "是否使用平台运动速度控制(mm/s)", 3);
    decls.Add("m_WorkSpeed", m_WorkSpeed, "加工速度", "加工速度(mm/s)", 3);
    decls.Add("m_MoveSpeed", m_MoveSpeed, "空移速度", "空移速度(mm/s)", 3);
}

CPropertyGridProperty* CPlatformXY::CreatePropertyGroup()
{
    return CreateDeclaredGroup(*this, "平台", g_DevicePropertieMap);
}
