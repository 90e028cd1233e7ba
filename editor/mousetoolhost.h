#pragma once
// What the mouse tools need of the window around them: the drawing view (cursor, repaint, cancel action) and
// the main frame's command line (prompt, message). The view implements it and hands it to
// CMouseToolMgr::SetHost once it exists; until then the tools talk to a host that does nothing.
// Everything is called on the user-interface thread.
#include "core/geometry.h"

#include <string>

class CMouseToolHost {
public:
    virtual ~CMouseToolHost() = default;

    // ---- The drawing view.
    // Cursor of a tool id (0 arrow, 5 move, 11-14 pick box, 15 and 19 hand, 16 and 17 I-beam, 10 and ids
    // above 21 unchanged, every other id the cross-hair).
    virtual void SetToolCursor(int toolId) = 0;
    // Keeps the cursor inside the view's client area, or lets it go again.
    virtual void ConfineCursor() = 0;
    virtual void ReleaseCursor() = 0;
    // Asks for a repaint of the whole view; only invalidates, the paint runs later.
    virtual void RefreshView() = 0;
    // The view's cancel action (Esc): CMouseToolMgr::OnEscape with a view context, deselect all, the pointer
    // tool, clear the command line, repaint, rebuild the object-property page, log "_esc * 取销 *".
    // NOTE: a tool calls it from inside its own event handler; the tool object stays alive until that
    // handler has returned.
    virtual void OnEscape() = 0;

    // ---- The main frame's command line. Only the message is shown (behind the cursor position).
    // The prompt becomes text + ">".
    virtual void SetCmdPrompt(const std::string& text) = 0;
    // Message := text, then " :  " when a or b is not empty, then "<a>" and "<b>" for each that is not empty.
    virtual void SetCmdMsg(const std::string& text, const std::string& a, const std::string& b) = 0;
    virtual void ClearCmdMsg() = 0;
    // Prompt, input and message emptied.
    virtual void ClearCmdLine() = 0;
    // Hook the tools call after changing the prompt.
    virtual void UpdateCmdLine() = 0;

    // ---- Neighbours reached through the window.
    // The selected-object page of the drawing-property pane is rebuilt (CMarkObjPropertieMgr::RefreshPane).
    virtual void RefreshObjPropertyPane() = 0;
    // The first mark area whose rectangle contains pt (mm) becomes the current one; none: it stays.
    virtual void SelectMarkAreaByPt(const Dbxy& pt) = 0;
};

// The host in effect while no view exists: does nothing.
class CNullMouseToolHost : public CMouseToolHost {
public:
    void SetToolCursor(int) override {}
    void ConfineCursor() override {}
    void ReleaseCursor() override {}
    void RefreshView() override {}
    void OnEscape() override {}
    void SetCmdPrompt(const std::string&) override {}
    void SetCmdMsg(const std::string&, const std::string&, const std::string&) override {}
    void ClearCmdMsg() override {}
    void ClearCmdLine() override {}
    void UpdateCmdLine() override {}
    void RefreshObjPropertyPane() override {}
    void SelectMarkAreaByPt(const Dbxy&) override {}
};
