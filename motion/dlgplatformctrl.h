#pragma once
// The platform panel's logic ("平台控制", dialog 204): jogs of the XY platform and Z, position displays,
// zeroing, error reset, the choice of X2 as the platform's X axis, and the operations of its hidden
// buttons. Window-free: the widget in motion/ui reads its controls into the state, calls the operations
// and shows the state when told; one-shot timers are armed through the host the widget installs.
#include "core/subject.h"
#include "motion/machinegate.h"

#include <atomic>
#include <functional>

// The window that owns the panel: arms a one-shot timer that later calls DlgPlatformCtrl::OnTimer on the
// user-interface thread. May be called from any thread.
class CPanelTimerHost {
public:
    virtual ~CPanelTimerHost() = default;
    virtual void ArmTimer(int id, int ms) = 0;
};

class DlgPlatformCtrl : public CObserver {
public:
    static const int IDD = 204;
    static const int kRefreshTimer = 1;  // 200 ms after a notification
    static const int kResetErrTimer = 2; // 50 ms after a reset request of a work command
    // The step fields, as refusals name them.
    static constexpr const char* kXYStepCaption = "XY平台移动距离";
    static constexpr const char* kZStepCaption = "Z轴移动距离";

    int GetIDD() const { return IDD; }
    void SetTimerHost(CPanelTimerHost* pHost) { m_pTimerHost = pHost; }
    // Called after the displays changed: the widget writes the state to its controls.
    void SetShowHandler(std::function<void()> handler) { m_OnShow = std::move(handler); }

    // Any thread: arms the refresh timer once until it fires, so a burst of notifications refreshes once.
    void Update() override;
    // Any thread: arms the error-reset timer; without a window (no timer host) the axes are reset at once.
    void PostResetAllAsixErr();
    // User-interface thread, from the host's timer.
    void OnTimer(int id);
    void ShowCurPos();

    // Button handlers (user-interface thread); each that commands the machine asks the machine gate. Those that
    // ask a question first, the servo restart and the X2 switch hold the working state of their kind
    // (CWorkRunGuard) from before the question to their end: a track's step started meanwhile is refused.
    // The jogs move by their step along the arrow pressed: a step of zero or below (or no number) is refused
    // with its field named.
    void OnArrow(int direction);  // 1 +X, 2 -X, 3 +Y, 4 -Y
    void JogZ(bool bUp);
    void OnZeroCoord();          // "平台坐标归零"
    void OnResetAllErr();        // "错误重置"
    void OnX2(bool bChecked);    // "X2 轴"
    void OnMoveToOrigin();       // "返回原点"
    void OnMoveToWorkPt();       // "返回取料点"
    void OnInitPlatform();       // "初始化平台"
    void OnSetPlatformOrigin();  // "当前点为平台原点"
    void OnSetZFocus();          // "当前点为Z轴焦点"
    void OnReadZOriginPulse();   // "读取Z轴原点脉冲"
    void OnInitZ();              // "初始化Z轴"
    void OnMoveToPoint();        // "移动到指定坐标"
    void OnSetProductPt();       // "当前点为取料点"
    void OnSevon();              // "Sevon"
    void OnCalibrateSpeed();     // "校准平台运动速度"
    void OnDistanceMode(bool bDistance) { m_bDistanceMode = bDistance; }
    // The X2 check box follows the card's current X axis.
    bool IsX2Current() const;

    // Panel state (mm).
    bool m_bDistanceMode = true;
    double m_XYStep = 10.0;
    double m_ShowX = 0, m_ShowY = 0;
    double m_TargetX = 0, m_TargetY = 0;
    bool m_bZInited = false;
    double m_ShowZ = 0, m_ShowFocus = 0;
    double m_ZStep = 1.0;

private:
    // Factory level and the machine gate's yes for the action (each refusal told).
    bool CheckCanAct(EMachineAction action);
    // Homes Z and moves it to its origin offset as single commands; true when both ended.
    bool HomeZAndMoveToOffset();
    void ServoRestart();

    CPanelTimerHost* m_pTimerHost = nullptr;
    std::function<void()> m_OnShow;
    std::atomic<bool> m_bRefreshArmed{false};
};

// The panel the main frame hosts; the device registry attaches it to the platform and to motor Z.
DlgPlatformCtrl* GetPlatformCtrl();
