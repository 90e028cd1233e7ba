/*
 * Drives the four motors named X, X2, Y and Z in two ways: through the motion card, where MoveTo
 * hands a coordinate to the card and keeps it as the motor's current coordinate, and by pulsing
 * I/O port bits directly, using a direction bit, a pulse bit and one limit switch per direction,
 * all looked up from port names by Update. The pulse path checks its settings, sets the direction
 * (which also picks the switch to watch), then sends pulses one at a time and stops at that
 * switch; a move that meets a limit throws and marks the machine uninitialised. FindOrigin homes
 * by pulsing to the switch and backing off it, and can calibrate the origin offset that
 * MoveToOffsetByPulse later travels before zeroing the coordinate.
 */
#include "motion/motor.h"

#include "core/authoritymgr.h"
#include "core/exceptionmsg.h"
#include "core/logmgr.h"
#include "core/propertie.h"
#include "motion/devicestate.h"
#include "motion/motioncard_pci1245.h"
#include "motion/pcich365mgr.h"
#include "motion/pciportmgr.h"
#include "platform/system/clock.h"

#include <algorithm>

// The four motors are created during static initialisation; GetMotorByName finds them by exact
// name and gives null for any other.
CMotor* g_pMotorX = new CMotor("X");
CMotor* g_pMotorX2 = new CMotor("X2");
CMotor* g_pMotorY = new CMotor("Y");
CMotor* g_pMotorZ = new CMotor("Z");

CMotor* GetMotorByName(const std::string& name)
{
    for (CMotor* pMotor : {g_pMotorX, g_pMotorX2, g_pMotorY, g_pMotorZ})
        if (pMotor && pMotor->GetName() == name)
            return pMotor;
    return nullptr;
}

CMotor::CMotor(const std::string& name) : m_Name(name) {}

void CMotor::Init()
{
    m_CurCoord = 0;
    Update();
}

void CMotor::Update()
{
    if (!g_pPciPortMgr)
        return;
    m_DirPort = g_pPciPortMgr->GetPort(m_DirPortName);
    m_PulsePort = g_pPciPortMgr->GetPort(m_PulsePortName);
    m_PosLimitPort = g_pPciPortMgr->GetPort(m_PosLimitPortName);
    m_NegLimitPort = g_pPciPortMgr->GetPort(m_NegLimitPortName);
}

// Only stores the names; the ports they name are looked up by the next Update or Init.
void CMotor::SetPortNames(const std::string& dir, const std::string& pulse, const std::string& posLimit,
                          const std::string& negLimit)
{
    m_DirPortName = dir;
    m_PulsePortName = pulse;
    m_PosLimitPortName = posLimit;
    m_NegLimitPortName = negLimit;
}

bool CMotor::MoveTo(double c)
{
    // The coordinate kept is the one asked for, and it is set only once the card has accepted the
    // move.
    if (!g_pMotionCard || !g_pMotionCard->IsUsed())
        return false;
    if (!g_pMotionCard->MoveAsixTo(this, c))
        return false;
    m_CurCoord = c;
    return true;
}

// Relative to the kept coordinate, not to a position read from the card.
bool CMotor::MoveRelative(double dis) { return MoveTo(m_CurCoord + dis); }

bool CMotor::CheckPulseSettings() const
{
    // m_PerChangeDelay must be at least 1 because the acceleration ramp divides by it, and
    // m_OnePulseDis above 0 because distances are divided by it into pulses.
    if (m_OnePulseDis > 0 && m_PerChangeDelay >= 1 && m_MoveDelay >= 0 && m_WorkDelay >= 0 &&
        m_OriginPulseDelay >= 0 && m_ReverseMoveDelay >= 0 && m_StartDelay >= 0 && m_FindOriginDelay >= 0)
        return true;
    GetLog().Log("电机" + m_Name + ": m_OnePulseDis <= 0, m_PerChangeDelay < 1 or a negative delay", 1);
    return false;
}

void CMotor::SetDir(bool bDir)
{
    // The direction bit is held 1000 µs before any pulse; afterwards the switch watched is the one
    // in the new direction.
    g_pPciCh365Mgr->WritePortBit(m_DirPort, bDir);
    g_pPciCh365Mgr->WaitMicroseconds(1000);
    m_CurLimitPort = bDir ? m_PosLimitPort : m_NegLimitPort;
}

bool CMotor::IsAtLimit()
{
    // With limit checking off no switch is read and every pulse goes out.
    if (!m_bNeedCheckLimit)
        return false;
    // A switch that cannot be read counts as reached: the axis stops rather than run on blind.
    return g_pPciCh365Mgr->TryReadPortBit(m_CurLimitPort).value_or(true);
}

bool CMotor::PulseOnce(unsigned delay)
{
    if (IsAtLimit())
        return false;
    // A delay of 0 stands for the work delay.
    g_pPciCh365Mgr->PulsePortBit(m_PulsePort, int(delay == 0 ? unsigned(m_WorkDelay) : delay));
    return true;
}

void CMotor::ThrowUnreadableLimit()
{
    GetLog().Log(m_Name + "电机限位无法读取", 1);
    throw CExceptionMsg(m_Name + "电机找原点失败!");
}

void CMotor::ThrowLimitStop()
{
    GetDeviceState()->SetInited(false);
    throw CExceptionMsg("异常，电机限位触发!");
}

void CMotor::MovePulse(double pulses, bool bWork)
{
    // Fractions of a pulse are dropped: below 1 nothing moves, 1.5 sends one pulse, 2.7 sends two;
    // with bad settings it returns without moving and without throwing.
    if (pulses < 1)
        return;
    if (!CheckPulseSettings())
        return;
    if (pulses < 2) {
        if (!PulseOnce(GetPulseDelay(bWork)))
            ThrowLimitStop();
    } else if (m_bAccelerateCtrl) {
        MoveByPluseAccelerate(pulses, bWork);
    } else {
        MoveByPluseNoAccelerate(pulses, bWork);
    }
}

void CMotor::MoveByPluseNoAccelerate(double pulses, bool bWork)
{
    GetLog().Log("MoveByPluseNoAccelerate");
    unsigned delay = GetPulseDelay(bWork);
    for (double k = 1; k <= pulses; ++k)
        if (!PulseOnce(delay))
            ThrowLimitStop();
}

void CMotor::MoveByPluseAccelerate(double pulses, bool bWork)
{
    GetLog().Log("MoveByPluseAccelerate");
    const int64_t base = GetPulseDelay(bWork);
    // The ramp lasts m_StartDelay / m_PerChangeDelay pulses, but at most half the move. With a
    // base of 10, m_StartDelay 100 and m_PerChangeDelay 10 over 50 pulses, the ramp is 10: pulse 1
    // waits 100, pulse 10 reaches 10, pulses 11 to 39 stay at 10, and from pulse 40 each adds 10,
    // ending at 120.
    const double ramp = std::min(double(m_StartDelay / m_PerChangeDelay), pulses / 2);
    int64_t delay = base + m_StartDelay;
    for (double k = 1; k <= pulses; ++k) {
        if (k <= ramp)
            delay -= m_PerChangeDelay;
        else if (k >= pulses - ramp)
            delay += m_PerChangeDelay;
        delay = std::max(delay, base);
        if (!PulseOnce(unsigned(delay)))
            ThrowLimitStop();
    }
}

bool CMotor::PulseUntilLimit(double count, unsigned delay, double& sent)
{
    // True when all `count` pulses went out without meeting the switch, and `sent` is then reset
    // to 0; false when the switch stopped it, with `sent` holding the pulses sent before it.
    sent = 0;
    while (sent < count) {
        if (!PulseOnce(delay))
            return false;
        ++sent;
    }
    sent = 0;
    return true;
}

double CMotor::PulseWhileAtLimit(unsigned delay)
{
    // Pulses off a switch that is still active; it stops after m_MaxPulseCnt pulses with a log
    // entry but no throw, and throws when the switch cannot be read.
    double cnt = 0;
    for (;;) {
        std::optional<bool> bAtLimit = g_pPciCh365Mgr->TryReadPortBit(m_CurLimitPort);
        if (!bAtLimit)
            ThrowUnreadableLimit();
        if (!*bAtLimit)
            break;
        if (cnt >= m_MaxPulseCnt) {
            GetLog().Log(m_Name + "电机移出限位失败", 1);
            break;
        }
        g_pPciCh365Mgr->PulsePortBit(m_PulsePort, int(delay));
        ++cnt;
    }
    return cnt;
}

bool CMotor::FindOrigin(bool bCalibrate)
{
    if (!CheckPulseSettings())
        return false;
    double sent = 0;
    // The reverse run first (skipped when calibrating) ends at its distance or at a switch; its
    // count is not kept, since the next PulseUntilLimit resets `sent`.
    if (m_bReverseMoveFirst && !bCalibrate) {
        SetDir(!m_FindOriginDir);
        PulseUntilLimit(m_bReverseMoveDis / m_OnePulseDis, unsigned(m_OriginPulseDelay), sent);
    }
    SetDir(m_FindOriginDir);
    bool bCheck = m_bNeedCheckLimit;
    // Homing always watches the switch; the earlier setting is restored on both the normal and the
    // exception path.
    m_bNeedCheckLimit = true;
    bool bUsedUp = false;
    try {
        bUsedUp = PulseUntilLimit(m_MaxPulseCnt, unsigned(m_OriginPulseDelay), sent);
    } catch (...) {
        m_bNeedCheckLimit = bCheck;
        throw;
    }
    m_bNeedCheckLimit = bCheck;
    // Reaching m_MaxPulseCnt without a switch is a failed homing.
    if (bUsedUp)
        throw CExceptionMsg(m_Name + "电机找原点失败!");
    // The pulses stop at the switch and at a switch that cannot be read: only the first is a home.
    if (!g_pPciCh365Mgr->TryReadPortBit(m_CurLimitPort))
        ThrowUnreadableLimit();
    double back = 0;
    if (m_FindOriginDelay >= 1) {
        GetClock().SleepMs(m_FindOriginDelay);
        SetDir(!m_FindOriginDir);
        // SetDir just picked the opposite switch; the watched port is set back to the origin
        // switch so the back-off pulses until that switch releases.
        m_CurLimitPort = m_FindOriginDir ? m_PosLimitPort : m_NegLimitPort;
        back = PulseWhileAtLimit(unsigned(m_ReverseMoveDelay));
        GetClock().SleepMs(m_FindOriginDelay / 2);
    }
    GetLog().LogValue("", "反向移动脉冲", back);
    GetLog().LogValue("", "找原点脉冲", sent - back);
    if (bCalibrate)
        m_OriginOffsetDis = m_OnePulseDis * (sent - back);
    return true;
}

bool CMotor::MoveToOffsetByPulse(double dis)
{
    if (!CheckPulseSettings())
        return false;
    // The travel is the stored origin offset plus `dis`; with m_MaxOriginOffsetDis at 0 or below
    // no cap applies.
    double t = m_OriginOffsetDis + dis;
    if (m_MaxOriginOffsetDis > 0 && t > m_MaxOriginOffsetDis) {
        GetLog().Log("偏移距离超过限制", 1);
        return false;
    }
    // Moves away from the origin with bWork false (offset 5 mm plus 2 mm at 0.01 mm per pulse is
    // 700 pulses); Init then makes the reached position coordinate 0. A limit met on the way
    // throws before Init, leaving the coordinate unchanged.
    SetDir(!m_FindOriginDir);
    MovePulse(t / m_OnePulseDis, false);
    Init();
    return true;
}

CPropertyGridProperty* CMotor::CreatePropertyGroup()
{
    auto* pGroup = new CPropertyGridProperty("电机" + m_Name);
    // Without right 3 the group is returned with no parameters added.
    if (!g_pAuthorityMgr || !g_pAuthorityMgr->HasRight(3, false))
        return pGroup;
    CPropertieMap& map = g_DevicePropertieMap;
    // Every parameter of this motor is stored in the device property map under "motor" followed by
    // the motor's name.
    const std::string section = "motor" + m_Name;
    const char* const delayText =
        "脉冲之间的间隔时间,单位是us(微秒),值越小电机运动越快,需要考虑宽口的发送频率的限制";
    AddParam(pGroup, map, this, section, "m_OnePulseDis", m_OnePulseDis, "脉冲分辨率", "电机一个脉冲移动的距离", 3);
    AddParam(pGroup, map, this, section, "m_bNeedCheckLimit", m_bNeedCheckLimit, "是否检测限位开关",
             "是否检测限位开关", 3);
    AddParam(pGroup, map, this, section, "m_bReverseDir", m_bReverseDir, "是否反向", "是否反向", 3);
    AddParam(pGroup, map, this, section, "m_bRevActCoordDir", m_bRevActCoordDir, "光栅尺反向", "光栅尺坐标是否反向",
             3);
    auto* pSpeed = new CPropertyGridProperty("电机速度");
    AddParam(pSpeed, map, this, section, "m_MoveDelay", m_MoveDelay, "空移脉冲延时", delayText, 3);
    AddParam(pSpeed, map, this, section, "m_WorkDelay", m_WorkDelay, "工作脉冲延时", delayText, 3);
    pGroup->AddSubItem(pSpeed);
    auto* pOrigin = new CPropertyGridProperty("找原点");
    AddParam(pOrigin, map, this, section, "m_bReverseMoveFirst", m_bReverseMoveFirst, "先反向移动",
             "找原点之前是否先反向移动一段距离", 3);
    AddParam(pOrigin, map, this, section, "m_bReverseMoveDis", m_bReverseMoveDis, "反向移动距离",
             "找原点之前先反向移动的距离mm", 3);
    AddParam(pOrigin, map, this, section, "m_OriginPulseDelay", m_OriginPulseDelay, "找原点脉冲延时", delayText, 3);
    AddParam(pOrigin, map, this, section, "m_FindOriginDelay", m_FindOriginDelay, "找原点等待延时",
             "找到原点后的等待延时(ms) 避免伺服电机的纠正过程", 3);
    AddParam(pOrigin, map, this, section, "m_ReverseMoveDelay", m_ReverseMoveDelay, "移出限位延时",
             "找到光电开关后反方向移动离开限位的延时us (直到关电开关为OFF )", 3);
    pGroup->AddSubItem(pOrigin);
    auto* pAcc = new CPropertyGridProperty("加减速控制");
    AddParam(pAcc, map, this, section, "m_bAccelerateCtrl", m_bAccelerateCtrl, "是否加减速控制",
             "电机运动时是否使用加减速控制", 3);
    AddParam(pAcc, map, this, section, "m_StartDelay", m_StartDelay, "初始延时增量",
             "电机启动时的脉冲延时增量(us(微秒)))", 3);
    AddParam(pAcc, map, this, section, "m_PerChangeDelay", m_PerChangeDelay, "延时增量",
             "每个脉冲延时的改变量(us(微秒)))", 3);
    pGroup->AddSubItem(pAcc);
    auto* pHome = new CPropertyGridProperty("电机原点");
    AddParam(pHome, map, this, section, "m_FindOriginDir", m_FindOriginDir, "找原点的方向",
             "电机找原点的方向,true 代表正向,false 代表负向", 3);
    AddParam(pHome, map, this, section, "m_OriginOffsetDis", m_OriginOffsetDis, "原点偏移距离",
             "找完原点后的反方向移动距离", 3);
    AddParam(pHome, map, this, section, "m_MaxOriginOffsetDis", m_MaxOriginOffsetDis, "原点最大偏移距离",
             "找完原点后的反方向最大移动距离(用于硬件保护)", 3);
    AddParam(pHome, map, this, section, "m_MaxPulseCnt", m_MaxPulseCnt, "原点最大脉冲",
             "找原点时最大脉冲,目的是为了防止硬件故障造成死循环,当超出这个脉冲个数仍然没有找到原点时会报错", 3);
    pGroup->AddSubItem(pHome);
    return pGroup;
}
