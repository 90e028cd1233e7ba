/*
 * Builds a CViewModel on top of a window that records calls instead of drawing, so tests can check
 * what the model asked of its window. CFakeViewWindow counts invalidations, scroll-bar updates,
 * command-line clears and focus requests, and keeps the last cursor id, cursor position, value,
 * prompt and message. SetUp snapshots the authority level and five global draw settings before
 * anything can change them, then clears the command stack and brings the view up. TearDown undoes
 * these steps in roughly the reverse order, so the next test starts from the same globals.
 */
#pragma once
// Test fixture for the drawing view's logic: a view model in a fake window of 1000 by 600 pixels, a drawing
// of the test, level 2, the display settings' defaults, scripted message boxes, the pointer tool.
#include "core/authoritymgr.h"
#include "platform/system/uiservices.h"
#include "editor/mousetoolmgr.h"
#include "editor/tests/edittest.h"
#include "editor/viewmodel.h"
#include "editor/viewwindow.h"

#include <string>

class CFakeViewWindow : public CViewWindow {
public:
    // The counters let a test check how many repaints or scroll-bar syncs a single handler
    // requested.
    void Invalidate() override { ++m_InvalidateCnt; }
    void UpdateScrollBars() override { ++m_ScrollBarCnt; }
    // The same m_DC is returned on every call, so drawing from several handlers builds up in one
    // object that the test can inspect.
    CDrawContext* GetClientDC() override { return &m_DC; }
    void SetCursorShape(int cursorId) override { m_CursorId = cursorId; }
    void SetCursorConfined(bool bConfined) override { m_bConfined = bConfined; }
    void ShowCursorPos(const CPoint& logicPt) override { m_CursorPos = logicPt; }
    void ShowValue(double value) override { m_Value = value; }
    void SetCmdPrompt(const std::string& text) override { m_Prompt = text; }
    // Only the first text is kept; the other two arguments are dropped.
    void SetCmdMsg(const std::string& text, const std::string&, const std::string&) override { m_Msg = text; }
    void ClearCmdMsg() override { m_Msg.clear(); }
    void ClearCmdLine() override { ++m_ClearCmdLineCnt; }
    void UpdateCmdLine() override {}
    void FocusCmdEdit() override { ++m_FocusCnt; }
    // Returning false makes a command that opens the array dialog behave as if the dialog was not
    // accepted.
    bool RunArrayDialog() override { return false; }

    CRecordingDC m_DC;
    int m_InvalidateCnt = 0;
    int m_ScrollBarCnt = 0;
    // Starts at -1 so a test can tell "never set" apart from a cursor id of 0.
    int m_CursorId = -1;
    bool m_bConfined = false;
    CPoint m_CursorPos;
    double m_Value = 0.0;
    std::string m_Prompt;
    std::string m_Msg;
    int m_ClearCmdLineCnt = 0;
    int m_FocusCnt = 0;
};

class CViewTest : public CEditTest {
protected:
    static constexpr int kClientW = 1000;
    static constexpr int kClientH = 600;

    void SetUp() override
    {
        CEditTest::SetUp();
        SetUiServices(&m_Ui);
        // Saved before the level is raised so TearDown can put it back.
        m_PrevLevel = g_pAuthorityMgr->GetCurLevel();
        g_pAuthorityMgr->SetCurLevel(2);
        // Taken after the base SetUp and before the test runs, so RestoreSettings undoes only what
        // the test changed.
        m_SavedSettings = Settings();
        // Clears undo entries that earlier tests left on the shared stack.
        g_CommandStack.ClearAll();
        m_View.Activate();
        m_View.OnInitialUpdate();
        // The size is set after OnInitialUpdate, so the mapping the test sees is computed for the
        // final client area.
        m_View.SetClientSize(kClientW, kClientH);
        g_MouseToolMgr.SetCurTool(CMouseToolMgr::TOOL_POINTER);
    }
    void TearDown() override
    {
        // The tool is reset first, so the model does not keep a tool a test chose.
        g_MouseToolMgr.SetCurTool(CMouseToolMgr::TOOL_POINTER);
        g_CommandStack.ClearAll();
        RestoreSettings(m_SavedSettings);
        g_pAuthorityMgr->SetCurLevel(m_PrevLevel);
        SetUiServices(nullptr);
        CEditTest::TearDown();
    }

    // The five fields of g_pGlobalDrawMgr that view tests are expected to change.
    struct CSettings {
        double m_WheelScale;
        double m_WorkAreaScale;
        double m_MoveDis;
        bool m_bMouseWheel;
        bool m_bEditLayerObj;
    };
    static CSettings Settings()
    {
        const CGlobalDrawMgr& m = *g_pGlobalDrawMgr;
        return {m.m_MouseWheelScale, m.m_WorkAreaViewScale, m.m_KeyboardMoveDis, m.m_bMouseWheel, m.m_bEditLayerObj};
    }
    static void RestoreSettings(const CSettings& s)
    {
        CGlobalDrawMgr& m = *g_pGlobalDrawMgr;
        m.m_MouseWheelScale = s.m_WheelScale;
        m.m_WorkAreaViewScale = s.m_WorkAreaScale;
        m.m_KeyboardMoveDis = s.m_MoveDis;
        m.m_bMouseWheel = s.m_bMouseWheel;
        m.m_bEditLayerObj = s.m_bEditLayerObj;
    }

    // Device position of a logical point in the fake window.
    double DeviceX(int x) const { return m_View.GetMapping().LogicToDeviceX(x); }
    // Both helpers go through the model's current mapping, so they follow any zoom or scroll the
    // test has applied.
    double DeviceY(int y) const { return m_View.GetMapping().LogicToDeviceY(y); }

    CScriptedUiServices m_Ui;
    CFakeViewWindow m_Window;
    // Declared after m_Window because members are built in declaration order, so the window
    // already exists when its address is given to the model.
    CViewModel m_View{&m_Window};
    int m_PrevLevel = 0;
    CSettings m_SavedSettings{};
};
