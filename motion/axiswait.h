#pragma once
// The one wait for motor axes on the motion card (g_pMotionCard). It takes each axis's target when it starts
// (MotionCard_PCI1245::GetAxisTarget), first looks 300 ms later, then every 100 ms, and ends at the first of:
//  - a target changed or forgotten since the start (another move, a stop that forgot it, an overwritten
//    position): short of the target the wait took;
//  - arrival: every axis stands still, no homing of it runs, and an axis whose last move had a known target at
//    the start (a homing has none) stands on it within one pulse (the motor's m_OnePulseDis); an axis at rest
//    elsewhere ends the wait as short of its target;
//  - the caller's stop request;
//  - the program's exit (g_bAppExit: the card's axis states are no longer polled then);
//  - the time limit of an axis still running: its last move's deadline (MotionCard_PCI1245::GetMoveDeadline),
//    at least 10 s after the wait began.
// The wait only looks: it stops nothing. Whoever commanded the axes stops them (a run stops the axes its
// commands drove). A card that is not used or not started has no axes to wait for: arrival at the first look.
#include "motion/motioncard_pci1245.h"

#include <functional>
#include <string>
#include <vector>

class CMotor;

enum class EAxisWaitEnd {
    Arrived,
    Short,        // an axis came to rest away from its target, or its target changed during the wait
    StopRequest,  // the caller's stop request
    Exit,         // the program exits
    TimeLimit,    // an axis still ran at its time limit
};

class CAxisWait {
public:
    // Null motors are left out.
    explicit CAxisWait(const std::vector<CMotor*>& motors);

    // Arrival without the position check and without the target's: standstill is enough (the axes were stopped
    // on purpose).
    void SetStandstillOnly() { m_bCheckTarget = false; }
    // Asked at every look after the exit test; none by default.
    void SetStopRequest(std::function<bool()> stopRequested) { m_StopRequested = std::move(stopRequested); }

    // Waits on the program clock; says how the wait ended.
    EAxisWaitEnd Wait();
    // The axis short of its target or past its time limit; null for the other ends.
    CMotor* GetFailedMotor() const { return m_pFailed; }
    // "<name>电机移动失败!" of the failed axis (empty when none failed).
    std::string GetFailText() const;

private:
    // The axis stands still and no homing of it runs.
    bool IsAtRest(CMotor* pMotor) const;
    // At rest on the target it had at the start (or without one); logs where a short axis stands.
    bool IsOnTarget(size_t idx) const;
    // The first axis at rest away from its target, or null.
    CMotor* FindShort() const;
    // The first axis whose target changed since the start, or null; logs it.
    CMotor* FindChangedTarget() const;
    bool IsPastTimeLimit(CMotor* pMotor, int64_t waitStart) const;

    std::vector<CMotor*> m_Motors;
    std::vector<CAxisTarget> m_Targets;  // per motor, taken when the wait starts
    bool m_bCheckTarget = true;
    std::function<bool()> m_StopRequested;
    CMotor* m_pFailed = nullptr;
};

// The wait for one axis the caller moved itself: stopped however the wait ended when it did not arrive (short,
// past its time limit, at the exit).
EAxisWaitEnd WaitOwnAxis(CMotor* pMotor);
