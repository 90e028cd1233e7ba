#pragma once
// The one decision whether the machine may be commanded from a pane or a dialog. A button names what it is
// about to do (an EMachineAction); the gate knows the machine's mode and answers yes or the message that says
// why not. The guards it asks, in this order, each only for the kinds that name it:
//   the line's automatic run (either track runs)  "自动运行中,不能<action>!"
//   the unloader on a track (when the line checks its input, through the motion card)
//                                                 "下料机在轨道上,不能<action>!"
//   a work run holding the device's working state "error : 设备工作中"
//   a track holding the gantry claim              "轨道<n>占用平台,不能<action>!"
// The line's state (automatic run, gantry holder, whether the unloader is checked) comes through the motion
// services. Stopping a run or a track never asks the gate.
#include <string>

enum class EMachineAction {
    InitDevice,      // homes or re-references the axes ("初始化设备"): all guards
    MoveAxis,        // moves an axis, or changes the axis or servo that drives it ("移动电机"): all guards
    SwitchLaser,     // switches the laser or another output of the machine ("开关激光"): all guards
    ChangeWork,      // changes what a track cuts: the drawing, mark areas, workpieces, products
                     // ("修改加工数据"): all guards but the unloader
    ChangeSettings,  // changes settings or files a run reads when it starts (cut values, the product point):
                     // only the working state
};

enum class EGateRefusal { None, AutoRun, Unloader, Working, Gantry };

struct CGateAnswer {
    EGateRefusal m_Refusal = EGateRefusal::None;
    std::string m_Msg;  // empty when the action may run
    bool IsYes() const { return m_Refusal == EGateRefusal::None; }
};

class CMachineGate {
public:
    // The answer now, shown nowhere.
    static CGateAnswer Ask(EMachineAction action);
    // True when the action may run; otherwise the refusal is shown (logged first; the working state as an
    // error box) and the result is false.
    static bool Allow(EMachineAction action);
    // The same, but a refusal for the line's automatic run is not shown: the buttons that stay silent while
    // the line runs (the line-flow pane's gated buttons, the jogs).
    static bool AllowQuietInAutoRun(EMachineAction action);
};
