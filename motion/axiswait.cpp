/*
 * Waits for a set of motors to finish their moves on the motion card. Wait records each motor's
 * target, sleeps 300 ms, then polls every 100 ms. Each round checks, in order, for a changed
 * target, all motors at rest, program exit, a stop request and a motor past its time limit; the
 * first that holds ends the wait. m_pFailed names the motor behind a Short or TimeLimit end, and
 * WaitOwnAxis wraps a single motor, stopping its axis when the wait does not end as Arrived.
 */
#include "motion/axiswait.h"

#include "core/logmgr.h"
#include "motion/motioncard_pci1245.h"
#include "motion/motor.h"
#include "platform/system/clock.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>

namespace {

constexpr int64_t kFirstLookMs = 300;
constexpr int64_t kLookMs = 100;
constexpr int64_t kMinLimitMs = 10000;  // the time limit of an axis whose move was not recorded
constexpr double kRoundingMm = 1e-9;    // of the millimetre conversion, on top of one pulse

bool IsCardRunning() { return g_pMotionCard && g_pMotionCard->IsUsed() && g_pMotionCard->IsStarted(); }

}  // namespace

CAxisWait::CAxisWait(const std::vector<CMotor*>& motors)
{
    // Null motors are dropped, so every entry of m_Motors can be dereferenced.
    for (CMotor* pMotor : motors)
        if (pMotor)
            m_Motors.push_back(pMotor);
}

EAxisWaitEnd CAxisWait::Wait()
{
    m_pFailed = nullptr;
    m_Targets.clear();
    // m_Targets matches m_Motors index by index only when a card exists; without one,
    // IsCardRunning is false and Wait returns before any lookup.
    if (g_pMotionCard)
        for (CMotor* pMotor : m_Motors)
            m_Targets.push_back(g_pMotionCard->GetAxisTarget(pMotor));
    CClock& clock = GetClock();
    const int64_t start = clock.NowMs();
    clock.SleepMs(kFirstLookMs);
    // With no card, an unused card or a card not started, the wait ends as Arrived without
    // checking any positions.
    if (!IsCardRunning())
        return EAxisWaitEnd::Arrived;
    for (;;) {
        m_pFailed = FindChangedTarget();
        if (m_pFailed)
            return EAxisWaitEnd::Short;
        // Positions are checked only once every motor has stopped and is not homing; the first
        // motor off its target makes the end Short.
        if (std::all_of(m_Motors.begin(), m_Motors.end(), [this](CMotor* pMotor) { return IsAtRest(pMotor); })) {
            m_pFailed = FindShort();
            return m_pFailed ? EAxisWaitEnd::Short : EAxisWaitEnd::Arrived;
        }
        if (g_bAppExit)
            return EAxisWaitEnd::Exit;
        if (m_StopRequested && m_StopRequested())
            return EAxisWaitEnd::StopRequest;
        for (CMotor* pMotor : m_Motors)
            if (IsPastTimeLimit(pMotor, start)) {
                m_pFailed = pMotor;
                return EAxisWaitEnd::TimeLimit;
            }
        clock.SleepMs(kLookMs);
    }
}

std::string CAxisWait::GetFailText() const { return m_pFailed ? m_pFailed->GetName() + "电机移动失败!" : ""; }

bool CAxisWait::IsAtRest(CMotor* pMotor) const
{
    return g_pMotionCard->IsMotorStop(pMotor) && pMotor->GetHomingState() != EHomingState::Running;
}

bool CAxisWait::IsOnTarget(size_t idx) const
{
    if (!m_bCheckTarget)
        return true;
    CMotor* pMotor = m_Motors[idx];
    const std::optional<double> target = m_Targets[idx].m_Coord;
    if (!target)
        return true;
    const std::optional<double> pos = g_pMotionCard->GetAsixCoord(pMotor);
    // The tolerance is one pulse plus the rounding margin: at 0.001 mm a pulse, a 10 mm target
    // accepts 9.999 to 10.001 mm. A missing position fails and is logged as NaN.
    if (pos && std::fabs(*pos - *target) <= pMotor->GetOnePulseDis() + kRoundingMm)
        return true;
    char text[160];
    std::snprintf(text, sizeof text, "%s stands at %f mm, its target is %f mm", pMotor->GetName().c_str(),
                  pos.value_or(NAN), *target);
    GetLog().Log(text, 1);
    return false;
}

CMotor* CAxisWait::FindShort() const
{
    for (size_t i = 0; i < m_Motors.size(); ++i)
        if (!IsOnTarget(i))
            return m_Motors[i];
    return nullptr;
}

CMotor* CAxisWait::FindChangedTarget() const
{
    if (!m_bCheckTarget)
        return nullptr;
    for (size_t i = 0; i < m_Motors.size(); ++i) {
        if (g_pMotionCard->GetAxisTarget(m_Motors[i]).m_Changes == m_Targets[i].m_Changes)
            continue;
        GetLog().Log(m_Motors[i]->GetName() + " target changed during the wait", 1);
        return m_Motors[i];
    }
    return nullptr;
}

bool CAxisWait::IsPastTimeLimit(CMotor* pMotor, int64_t waitStart) const
{
    if (IsAtRest(pMotor))
        return false;
    // The limit is the card's deadline for the move, but never earlier than 10 s after the wait
    // began.
    const int64_t limit = std::max(g_pMotionCard->GetMoveDeadline(pMotor), waitStart + kMinLimitMs);
    if (GetClock().NowMs() <= limit)
        return false;
    GetLog().Log(pMotor->GetName() + " still runs at its time limit", 1);
    return true;
}

EAxisWaitEnd WaitOwnAxis(CMotor* pMotor)
{
    CAxisWait wait({pMotor});
    const EAxisWaitEnd end = wait.Wait();
    // Any end other than Arrived leaves the axis stopped.
    if (end != EAxisWaitEnd::Arrived && g_pMotionCard)
        g_pMotionCard->StopAxis(pMotor);
    return end;
}
