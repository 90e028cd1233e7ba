#pragma once
// The machine's work state: idle or working, and whether it was initialised (axes homed and coordinates
// reset) since start or since the last reset.
//
// The working state is the one guard of every work run: a run takes it from 0 to 1 with one compare-and-set
// before it changes anything (the global work-command list included) and gives it back when it ends; any
// other run, on any thread, is refused meanwhile. The taker's thread may take it again (a flow whose list
// the runner then executes) except while that run is executing: a button pressed while the starting thread
// waits for its runner is refused too. Whether a run may begin at all is the machine gate's
// (motion/machinegate.h): CWorkRunGuard asks it with the run's kind and takes the state in the same step.
#include "motion/machinegate.h"

#include <atomic>
#include <string>
#include <thread>

class CDeviceState {
public:
    void SetState(int state) { m_State = state; }
    int GetState() const { return m_State; }
    // With bEqual: true when the state is `state`; else true when it differs. False logs "error : 设备" and
    // the state text.
    bool CheckState(int state, bool bEqual);
    // "未初始化" while not initialised, else "待机中" (0) or "工作中" (1).
    std::string GetStateText() const;
    void SetInited(bool bInited) { m_bInited = bInited; }
    bool IsInited() const { return m_bInited; }

    // 0 -> 1 for the calling thread (noting the track whose step it is, 0 for the operator); false (logged
    // "error : 设备工作中") when a run holds it.
    bool TryStartWork();
    // 1 -> 0; only the taker calls it.
    void EndWork();
    // True on the thread that took the state, while its run is not executing.
    bool IsWorkOwner() const;
    // True on the thread that took the state, whether its run executes or not.
    bool IsTakenByThisThread() const;
    // Set while the taker's list executes (the taker then waits for its runner).
    void SetExecuting(bool bExecuting) { m_bExecuting = bExecuting; }
    // The track whose step took the state; 0 for the operator's runs (or while the state is free).
    int GetOwnerTrack() const { return m_OwnerTrack; }

private:
    std::atomic<int> m_State{0};
    std::atomic<bool> m_bInited{false};
    std::atomic<std::thread::id> m_Owner{};
    std::atomic<bool> m_bExecuting{false};
    std::atomic<int> m_OwnerTrack{0};
};

extern CDeviceState g_DeviceState;
CDeviceState* GetDeviceState();

// Holds the working state for one scope: borrowed when the calling thread already holds it (and is not
// executing); otherwise taken, in one step with the machine gate's answer, when the gate allows a run of this
// kind (a refusal is shown as the gate shows it), refused otherwise. Only a taking guard gives it back.
class CWorkRunGuard {
public:
    explicit CWorkRunGuard(EMachineAction kind, EInitNeed need = EInitNeed::Any,
                           ERefusalShow show = ERefusalShow::All);
    ~CWorkRunGuard();
    CWorkRunGuard(const CWorkRunGuard&) = delete;
    CWorkRunGuard& operator=(const CWorkRunGuard&) = delete;
    bool IsHeld() const { return m_bHeld; }
    explicit operator bool() const { return m_bHeld; }

private:
    bool m_bHeld = false;
    bool m_bTaken = false;
};
