#pragma once
// Wires the drawing editor, the mark files and the marking panes into the shell's main frame: the drawing
// window's view with its toolbar, the mark-file commands, the pen pane, the question before closing a changed
// drawing and the view's repaint requests.
class CQtUiServices;

// Installs the wiring; call before the main frame is made. GUI thread.
void WireShell(CQtUiServices& ui);
