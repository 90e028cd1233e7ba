#pragma once
// Checks that the production panels ("设备控制", "流程控制", "调试窗口") make before an action: the user's
// level (the numbers typed into fields are read by ParsePanelNumber of core/numbertext.h). Whether the machine
// may be commanded is the machine gate's (motion/machinegate.h).

// True when the logged-in user has `level`; otherwise the rights message is shown and the result is false.
bool PanelHasRight(int level);

// "位置调整" of the device-control and debug panels: level 1 and the machine gate (it changes the products a
// track cuts); after the operator's OK the products' grab offset follows the platform and the work-parameter
// file is written.
void PanelAdjustProductPos();
