#pragma once
// Wires the drawing editor and the mark files into the shell's main frame: the drawing window's view with its
// toolbar, the mark-file commands and the view's repaint requests.
class CQtUiServices;

// Installs the wiring; call before the main frame is made. GUI thread.
void WireShell(CQtUiServices& ui);
