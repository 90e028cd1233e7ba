#pragma once
// Checks that the production panels ("设备控制", "流程控制", "调试窗口") make before an action: the user's
// level, the device's working state held by a command run, and the number typed into a field.
#include <string>

// True when the logged-in user has `level`; otherwise the rights message is shown and the result is false.
bool PanelHasRight(int level);
// True (after showing "error : 设备工作中") while a command run holds the device's working state: actions that
// change the drawing, areas, components, products or cut values refuse then. The GUI keeps serving events
// while it waits for a run, so a panel button can be pressed in the middle of one.
bool RefuseWhileWorking();
// A field's text as a number: the whole text (blanks around it allowed) must be a finite decimal number.
bool ParsePanelNumber(const std::string& text, double& value);
// The same for an int field: a finite whole number within the range of int.
bool ParsePanelInt(const std::string& text, int& value);

// "位置调整" of the device-control and debug panels: level 1, not while a run works, after the operator's OK the
// products' grab offset follows the platform and the work-parameter file is written.
void PanelAdjustProductPos();
