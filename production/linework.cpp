#include "production/linework.h"

#include "core/exceptionmsg.h"
#include "marking/markareamgr.h"
#include "motion/motioncard_pci1245.h"
#include "motion/motor.h"
#include "platform/system/clock.h"

#include <atomic>
#include <cmath>
#include <optional>

namespace {

constexpr int64_t kSettleMs = 300;        // before the first look at the stop flag
constexpr int64_t kStopLookMs = 100;
constexpr int64_t kWaitMarginMs = 10000;  // beyond the move's travel time

CMotor* MotorOf(const std::string& name)
{
    CMotor* pMotor = GetMotorByName(name);
    if (!pMotor)
        throw CExceptionMsg("no motor " + name);
    return pMotor;
}

void WaitAxisStop(MotionCard_PCI1245& card, CMotor* pMotor, double travelSeconds)
{
    CClock& clock = GetClock();
    clock.SleepMs(kSettleMs);
    const int64_t deadline = clock.NowMs() + int64_t(travelSeconds * 1000) + kWaitMarginMs;
    while (!card.IsMotorStop(pMotor)) {
        if (clock.NowMs() > deadline) {
            card.StopAxis(pMotor);
            throw CExceptionMsg(pMotor->GetName() + "电机移动失败!");
        }
        clock.SleepMs(kStopLookMs);
    }
}

CLineWork s_Default;
std::atomic<CLineWork*> s_pWork{nullptr};

}  // namespace

void CLineWork::MoveAxis(const std::string& motor, double coord)
{
    CMotor* pMotor = MotorOf(motor);
    MotionCard_PCI1245* pCard = g_pMotionCard;
    if (!pCard || !pCard->IsUsed())
        throw CExceptionMsg(motor + "电机移动失败!");
    pCard->SetMotorSpeed(pMotor, 1);
    const std::optional<double> from = pCard->GetAsixCoord(pMotor);
    if (!from || !pMotor->MoveTo(coord))
        throw CExceptionMsg(motor + "电机移动失败!");
    WaitAxisStop(*pCard, pMotor, pCard->GetTravelTime(pMotor, std::fabs(coord - *from)));
    pMotor->Notify();
}

std::optional<double> CLineWork::GetAxisCoord(const std::string& motor)
{
    CMotor* pMotor = GetMotorByName(motor);
    if (!pMotor || !g_pMotionCard)
        return std::nullopt;
    return g_pMotionCard->GetAsixCoord(pMotor);
}

void CLineWork::SetCurGpIdx(int idx)
{
    if (g_pMotionCard)
        g_pMotionCard->SetCurGpIdx(idx);
}

bool CLineWork::IsUnloaderSafe() { return g_pMotionCard && g_pMotionCard->IsUnloaderSafe(); }

void CLineWork::MoveAllAreaToTargetPt(const Dbxy& pt)
{
    if (g_pMarkAreaMgr)
        g_pMarkAreaMgr->MoveAllAreaToTargetPt(pt);
}

void SetLineWork(CLineWork* pWork) { s_pWork = pWork; }

CLineWork& GetLineWork()
{
    CLineWork* pWork = s_pWork;
    return pWork ? *pWork : s_Default;
}
