/*
 * Runs the whole sequence inside one try, so any CExceptionMsg ends it early and becomes m_Error.
 * The elapsed clock time is measured for both outcomes.
 */
#include "motion/tests/machinerun.h"

#include "core/exceptionmsg.h"
#include "motion/devicestate.h"
#include "motion/motioncard_pci1245.h"
#include "motion/motor.h"
#include "motion/platformxy.h"
#include "platform/system/clock.h"

bool WaitMotorsStopped(const std::vector<CMotor*>& motors, long long timeoutMs)
{
    int64_t deadline = GetClock().NowMs() + timeoutMs;
    // The first look comes only after 300 ms, and the deadline is checked after each look. Even a
    // zero time-out therefore looks once before it returns false.
    GetClock().SleepMs(300);
    for (;;) {
        bool bAll = true;
        for (CMotor* pMotor : motors)
            bAll = bAll && g_pMotionCard->IsMotorStop(pMotor);
        if (bAll)
            return true;
        if (GetClock().NowMs() > deadline)
            return false;
        GetClock().SleepMs(100);
    }
}

CMachineRunResult RunMachineSequence(int platformMoves, double moveDis)
{
    CMachineRunResult result;
    int64_t start = GetClock().NowMs();
    MotionCard_PCI1245& card = *g_pMotionCard;
    std::vector<CMotor*> xy = {g_pMotorX, g_pMotorX2, g_pMotorY};
    try {
        for (CMotor* pMotor : {g_pMotorX, g_pMotorX2, g_pMotorY, g_pMotorZ})
            card.SetMotorSpeed(pMotor, 0);
        for (CMotor* pMotor : xy)
            card.MotorFindOrigin(pMotor);
        card.MotorFindOrigin(g_pMotorZ);
        if (!WaitMotorsStopped(xy, 600000))
            throw CExceptionMsg("homing did not end");
        for (CMotor* pMotor : {g_pMotorX, g_pMotorX2, g_pMotorY, g_pMotorZ})
            if (pMotor->GetHomingState() != EHomingState::Homed)
                throw CExceptionMsg(pMotor->GetName() + "电机找原点失败!");
        card.ResetAllAsixErr();
        for (CMotor* pMotor : xy) {
            card.SetMotorSpeed(pMotor, 1);
            // Each axis starts from the card's coordinate. An unreadable coordinate makes value()
            // throw std::bad_optional_access, which the catch below does not take.
            pMotor->SetCurCoord(card.GetAsixCoord(pMotor).value());
            if (!pMotor->MoveRelative(pMotor->GetOriginOffsetDis()))
                throw CExceptionMsg(pMotor->GetName() + "电机移动失败!");
        }
        if (!WaitMotorsStopped(xy, 600000))
            throw CExceptionMsg("offset moves did not end");
        card.ResetAllAsixCoord();
        GetDeviceState()->SetInited(true);
        for (int i = 0; i < platformMoves; ++i) {
            // Even moves use (moveDis, 0) and odd moves use (0, 0) as the second point. With three
            // moves of 5 mm, the targets are 5, 0 and 5.
            Dbxy target(i % 2 ? 0 : moveDis, 0);
            g_pPlatformXY->MovePtToPt(0, {0, 0}, target, 1);
            if (!WaitMotorsStopped({g_pMotorX, g_pMotorY}, 600000))
                throw CExceptionMsg("platform move did not end");
        }
        result.m_bOk = true;
    } catch (const CExceptionMsg& e) {
        result.m_Error = e.GetMsg();
    }
    result.m_MachineMs = GetClock().NowMs() - start;
    return result;
}
