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
    for (CMotor* pMotor : motors)
        if (pMotor)
            m_Motors.push_back(pMotor);
}

EAxisWaitEnd CAxisWait::Wait()
{
    m_pFailed = nullptr;
    CClock& clock = GetClock();
    const int64_t start = clock.NowMs();
    clock.SleepMs(kFirstLookMs);
    if (!IsCardRunning())
        return EAxisWaitEnd::Arrived;
    for (;;) {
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

bool CAxisWait::IsOnTarget(CMotor* pMotor) const
{
    if (!m_bCheckTarget)
        return true;
    const std::optional<double> target = g_pMotionCard->GetMoveTarget(pMotor);
    if (!target)
        return true;
    const std::optional<double> pos = g_pMotionCard->GetAsixCoord(pMotor);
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
    for (CMotor* pMotor : m_Motors)
        if (!IsOnTarget(pMotor))
            return pMotor;
    return nullptr;
}

bool CAxisWait::IsPastTimeLimit(CMotor* pMotor, int64_t waitStart) const
{
    if (IsAtRest(pMotor))
        return false;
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
    if (end != EAxisWaitEnd::Arrived && g_pMotionCard)
        g_pMotionCard->StopAxis(pMotor);
    return end;
}
