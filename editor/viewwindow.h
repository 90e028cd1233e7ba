#pragma once
// What the drawing view's logic (CViewModel) asks of the window that shows it: repaints, scroll bars, a
// drawing context on the window, the cursor, and the main frame's status bar and command line. The Qt
// widget implements it; tests use a fake. User-interface thread only.
#include "core/drawcontext.h"

#include <string>

class CViewWindow {
public:
    virtual ~CViewWindow() = default;

    // Marks the whole client area for repainting; the paint runs later.
    virtual void Invalidate() = 0;
    // The scroll ranges, steps or position of the model changed.
    virtual void UpdateScrollBars() = 0;
    // A context that draws on the window as it is shown now, mapped for the current zoom and scroll position
    // (the client DC of mouse handlers). Valid until the next call or the end of the current event.
    virtual CDrawContext* GetClientDC() = 0;

    // Cursor resource 221..227 (see CViewModel::GetToolCursorId).
    virtual void SetCursorShape(int cursorId) = 0;
    // While confined, the window keeps the cursor and its points inside the client area.
    virtual void SetCursorConfined(bool bConfined) = 0;

    // ---- Main frame and debug panel.
    // Status bar: the cursor position (logical point) and the tool message.
    virtual void ShowCursorPos(const CPoint& logicPt) = 0;
    // Status bar: a value such as the zoom factor.
    virtual void ShowValue(double value) = 0;
    virtual void SetCmdPrompt(const std::string& text) = 0;
    virtual void SetCmdMsg(const std::string& text, const std::string& a, const std::string& b) = 0;
    virtual void ClearCmdMsg() = 0;
    virtual void ClearCmdLine() = 0;
    virtual void UpdateCmdLine() = 0;
    // Keyboard focus to the command edit box, so that typed values reach the current tool.
    virtual void FocusCmdEdit() = 0;
    // The modal array dialog; true when it ended with OK.
    virtual bool RunArrayDialog() = 0;
};
