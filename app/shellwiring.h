#pragma once
// Wires the drawing editor, the mark files and the marking panes into the shell's main frame: the drawing
// window's view with its toolbar, the mark-file commands, the pen pane, the question before closing a changed
// drawing, the view's repaint requests, and the camera: one simulated camera control for the camera module and
// the docked camera panel "CCD 相机" with the control's image window (its "测试模板" measures through the common
// flows), and the line-flow panel "流程控制" with its login button.
class CQtUiServices;

// Installs the wiring; call before the main frame is made. GUI thread.
void WireShell(CQtUiServices& ui);
