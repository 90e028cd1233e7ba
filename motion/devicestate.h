#pragma once
// The machine's work state: idle or working (a command run started by a single command or command lines),
// and whether it was initialised (axes homed and coordinates reset) since start or since the last reset.
#include <atomic>
#include <string>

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
    // False, after telling the operator "error : 设备未初始化", while not initialised.
    bool CheckInited();

private:
    std::atomic<int> m_State{0};
    std::atomic<bool> m_bInited{false};
};

extern CDeviceState g_DeviceState;
CDeviceState* GetDeviceState();
