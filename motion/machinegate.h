#pragma once
// The one decision whether the machine may be commanded. It is asked where the machine is commanded: every
// work run asks it when it takes the device's working state (CWorkRunGuard, motion/devicestate.h), a track asks
// it at each step's entry and for each move of its own axes, and the panes ask it for their actions. It knows
// the machine's mode and answers yes or the message that says why not.
//
// Who asks matters: the operator (a pane, a dialog, a menu, on any thread), or a conveyor track's step thread
// (CGateTrackScope), or a thread that already holds the working state (its run was admitted when it began: yes).
//
// The guards, in this order, each only for the kinds that name it:
//   the machine not initialised (kinds that need it)  "设备未初始化!"
//   the line's automatic run (either track runs)      "自动运行中,不能<action>!"
//   the unloader on a track (when the line checks its input, through the motion card)
//                                                     "下料机在轨道上,不能<action>!"
//   a work run holding the device's working state     "error : 设备工作中"
//     (for a track's start only an operator's run: a track's catch or cut does not refuse the other track's)
//   a track holding the gantry claim                  "轨道<n>占用平台,不能<action>!"
//   a track whose step works                          "轨道<n>执行中,不能<action>!"
// A track's step is not asked about the line's automatic run, the unloader or tracks' steps (the line decides
// those itself); it is refused while an operator's run holds the working state, and for what needs the gantry
// (everything but its own conveyor axis) unless it holds the claim itself.
// The line's state (automatic run, gantry holder, working track, whether the unloader is checked) comes through
// the motion services. Stopping a run or a track never asks the gate.
//
// Every answer is decided under the gate's one lock, and a run takes the working state under it together with
// its answer (CWorkRunGuard): an operator's ask-and-take and a track's step entry ask always see each other
// (the watcher marks a step running before its thread asks). An operator's action that asks a question or opens
// a dialog before it commands the machine or changes what a track cuts holds the working state of its kind
// (CWorkRunGuard) from before the question to its end, so that a track's step started meanwhile is refused.
// NOTE: nothing is shown under the lock (message boxes are modal): decide under it, show after it.
#include <string>

enum class EMachineAction {
    InitDevice,      // homes or re-references the axes ("初始化设备"): all guards
    MoveAxis,        // moves an axis, or changes the axis or servo that drives it ("移动电机"): all guards
    SwitchLaser,     // switches the laser or another output of the machine ("开关激光"): all guards
    ChangeWork,      // changes what a track cuts: the drawing, mark areas, workpieces, products, the tray
                     // ("修改加工数据"): all guards but the unloader
    ChangeSettings,  // changes settings or files a run reads when it starts (cut values, the product point):
                     // only the working state
    UseCamera,       // grabs and searches with the gantry's camera ("使用相机"): all guards but the unloader
    MoveTrackAxis,   // a track's own conveyor axis (X of track 1, X2 of track 2) ("移动电机"): as MoveAxis, but
                     // a track moves it without the gantry
    RunTrack,        // starts a track's automatic run, or the manual load done that a running track waits for
                     // ("运行轨道"): the machine initialised, and no operator's run holding the working state
                     // (the line loads one track while the other catches or cuts)
    StepTrack,       // a step button of a stopped track ("运行轨道"): the machine initialised, the line not
                     // running, no work run, no track holding the gantry or working
};

// Whether the action needs the machine initialised (homed and referenced) besides its guards.
enum class EInitNeed { Any, Inited };

enum class EGateRefusal { None, NotInited, AutoRun, Unloader, Working, Gantry, TrackWorks };

// Which refusals are shown: all, or all but the line's automatic run (the buttons that stay silent while the
// line runs: the line-flow pane's gated buttons, the jogs).
enum class ERefusalShow { All, QuietInAutoRun };

struct CGateAnswer {
    EGateRefusal m_Refusal = EGateRefusal::None;
    std::string m_Msg;  // empty when the action may run
    bool IsYes() const { return m_Refusal == EGateRefusal::None; }
};

class CMachineGate {
public:
    // The answer now, shown nowhere.
    static CGateAnswer Ask(EMachineAction action, EInitNeed need = EInitNeed::Any);
    // True when the action may run; otherwise the refusal is shown to the operator (logged first; the working
    // state as an error box) or, on a track's step thread, logged with the track's name, and the result is false.
    static bool Allow(EMachineAction action, EInitNeed need = EInitNeed::Any);
    // The same, but a refusal for the line's automatic run is not shown (ERefusalShow::QuietInAutoRun).
    static bool AllowQuietInAutoRun(EMachineAction action, EInitNeed need = EInitNeed::Any);
    // Allow and, on yes, the device's working state taken for the calling thread (CDeviceState::TryStartWork),
    // both in one step under the gate's lock; true when the state was taken. CWorkRunGuard's take.
    static bool AllowAndStartWork(EMachineAction action, EInitNeed need, ERefusalShow show);
    // Gives the working state back (CDeviceState::EndWork) under the gate's lock, so that no answer sees it half
    // given back (a track's ending run taken for an operator's). CWorkRunGuard's give-back.
    static void EndWork();

    // The track whose step runs on the calling thread; 0 for the operator.
    static int GetActingTrack();
};

// Marks the calling thread as the step thread of a track while it lives.
class CGateTrackScope {
public:
    explicit CGateTrackScope(int track);
    ~CGateTrackScope();
    CGateTrackScope(const CGateTrackScope&) = delete;
    CGateTrackScope& operator=(const CGateTrackScope&) = delete;

private:
    int m_Prev;
};
