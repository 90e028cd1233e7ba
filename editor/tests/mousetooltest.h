/*
 * Wraps each test in saved and restored global state. SetUp layers the edit fixture, the log file,
 * authority level 2, zoom 0.001, the saved snap and selection flags, an empty command stack and
 * the fake host. TearDown undoes these roughly in reverse and calls the base teardown last. The
 * helpers turn millimetre coordinates into logical points and send them through g_MouseToolMgr
 * into one recording context. Tests then read back the log lines, the host's counters and the XOR
 * shapes drawn.
 */
#pragma once
// Test fixture for the mouse tools: a host that records what the tools ask of the view and the command line
// (and performs the view's cancel action), a log writing Debug.txt into a fresh program folder, level 2,
// snap switched off unless a test turns it on, and mouse events in millimetres.
#include "core/authoritymgr.h"
#include "core/filemgr.h"
#include "core/logmgr.h"
#include "core/tests/logcapture.h"
#include "core/tests/tempdir.h"
#include "editor/catchpointmgr.h"
#include "editor/mousetoolmgr.h"
#include "editor/tests/edittest.h"

#include <string>
#include <vector>

// Each host call is recorded in a field instead of reaching a window; OnEscape is the only call
// that also acts.
class CFakeToolHost : public CMouseToolHost {
public:
    void SetToolCursor(int toolId) override { m_Cursors.push_back(toolId); }
    void ConfineCursor() override { m_bConfined = true; }
    void ReleaseCursor() override { m_bConfined = false; }
    void RefreshView() override { ++m_RefreshCnt; }
    // What the view's cancel action does, with a context of its own.
    void OnEscape() override
    {
        ++m_EscapeCnt;
        // The current tool is read before the cancel, because the cancel switches to the pointer
        // tool.
        CMouseTool* pCaller = g_MouseToolMgr.GetCurTool();
        // A context of its own keeps the cancel's drawing out of the test's m_DC.
        CRecordingDC dc;
        g_MouseToolMgr.OnEscape(&dc);
        GetObjContainer().NotSelectAll();
        g_MouseToolMgr.SetCurTool(CMouseToolMgr::TOOL_POINTER);
        ClearCmdLine();
        // These go through the host's own methods, so one escape also adds one to
        // m_ClearCmdLineCnt and one to m_RefreshCnt.
        RefreshView();
        // The tool that asked is still running its handler: it must still be there.
        if (pCaller)
            m_CallerStepAfterEscape = pCaller->GetStep();
    }
    // The prompt is stored with '>' appended: "Point" becomes "Point>".
    void SetCmdPrompt(const std::string& text) override { m_Prompt = text + ">"; }
    // Builds "text :  <a><b>" and leaves out empty parts: ("Move", "base", "") gives "Move :
    // <base>"; with both parts empty, only the text is kept.
    void SetCmdMsg(const std::string& text, const std::string& a, const std::string& b) override
    {
        m_Msg = text;
        if (!a.empty() || !b.empty())
            m_Msg += " :  ";
        if (!a.empty())
            m_Msg += "<" + a + ">";
        if (!b.empty())
            m_Msg += "<" + b + ">";
    }
    void ClearCmdMsg() override { m_Msg.clear(); }
    void ClearCmdLine() override
    {
        m_Prompt.clear();
        m_Msg.clear();
        ++m_ClearCmdLineCnt;
    }
    void UpdateCmdLine() override {}
    void RefreshObjPropertyPane() override { ++m_PaneRefreshCnt; }
    void SelectMarkAreaByPt(const Dbxy& pt) override { m_MarkAreaPts.push_back(pt); }

    std::vector<int> m_Cursors;
    bool m_bConfined = false;
    int m_RefreshCnt = 0;
    int m_EscapeCnt = 0;
    // Stays -1 unless an escape raised from within a running tool has happened.
    int m_CallerStepAfterEscape = -1;
    std::string m_Prompt;
    std::string m_Msg;
    int m_ClearCmdLineCnt = 0;
    int m_PaneRefreshCnt = 0;
    std::vector<Dbxy> m_MarkAreaPts;
};

class CMouseToolTest : public CEditTest {
protected:
    void SetUp() override
    {
        CEditTest::SetUp();
        m_Log.InitFile();
        // The previous level is saved so TearDown can put it back.
        m_PrevLevel = g_pAuthorityMgr->GetCurLevel();
        g_pAuthorityMgr->SetCurLevel(2);
        // 1 mm on screen is 10 pixels: pick half size 0.5 mm, snap search half size 1 mm, marker 0.6 mm.
        g_pGlobalDrawMgr->SetViewZoom(0.001);
        // The flags are saved before SetSnap changes them, so RestoreFlags brings back the values
        // from before the test.
        SaveFlags();
        SetSnap(false, false, false, false);
        g_CommandStack.ClearAll();
        g_CatchPointMgr.ForgetMarker();
        g_MouseToolMgr.SetHost(&m_Host);
        g_MouseToolMgr.SetCurTool(CMouseToolMgr::TOOL_POINTER);
    }
    void TearDown() override
    {
        g_MouseToolMgr.SetCurTool(CMouseToolMgr::TOOL_POINTER);
        g_MouseToolMgr.SetHost(nullptr);
        g_CatchPointMgr.ForgetMarker();
        g_CommandStack.ClearAll();
        GetObjContainer().ClearTempObj();
        RestoreFlags();
        g_pAuthorityMgr->SetCurLevel(m_PrevLevel);
        CEditTest::TearDown();
    }

    static void SetSnap(bool bNode, bool bCross, bool bLine, bool bOrtho)
    {
        g_pGlobalDrawMgr->m_bCatchObjNode = bNode;
        g_pGlobalDrawMgr->m_bCatchCrossPoint = bCross;
        g_pGlobalDrawMgr->m_bCatchObjLine = bLine;
        g_pGlobalDrawMgr->m_bCatchOrthoPoint = bOrtho;
        // Cut-track snapping is switched off whatever the arguments are.
        g_pGlobalDrawMgr->m_bCatchCutTrack = false;
    }

    // Millimetres are turned into logical points at the current view zoom, which SetUp sets to
    // 0.001.
    static CPoint Logic(double x, double y) { return g_pGlobalDrawMgr->DbxyToLogicPt(x, y); }
    void Down(double x, double y, unsigned flags = MK_LBUTTON)
    {
        // By default the left button counts as held; pass other flags for modifier keys.
        g_MouseToolMgr.OnLButtonDown(flags, Logic(x, y), &m_DC);
    }
    void Up(double x, double y) { g_MouseToolMgr.OnLButtonUp(0, Logic(x, y), &m_DC); }
    void Click(double x, double y)
    {
        Down(x, y);
        Up(x, y);
    }
    // By default no button is held; pass MK_LBUTTON to simulate a drag.
    void Move(double x, double y, unsigned flags = 0) { g_MouseToolMgr.OnMouseMove(flags, Logic(x, y), &m_DC); }
    void RightClick(double x, double y)
    {
        g_MouseToolMgr.OnRButtonDown(MK_RBUTTON, Logic(x, y), &m_DC);
        g_MouseToolMgr.OnRButtonUp(0, Logic(x, y), &m_DC);
    }
    void Escape() { g_MouseToolMgr.OnEscape(&m_DC); }
    bool Type(const std::string& text) { return g_MouseToolMgr.OnCmdLineInput(text); }
    int CurId() const { return g_MouseToolMgr.GetCurToolId(); }
    CMouseTool* CurTool() const { return g_MouseToolMgr.GetCurTool(); }

    std::vector<std::string> LogLines() const
    {
        std::vector<std::string> lines;
        // Debug.txt is read again on every call, so lines written after an earlier call show up.
        CFileMgr().ReadFileLines(m_Dir.File("Debug.txt"), lines);
        return lines;
    }
    bool HasLogLine(const std::string& line) const
    {
        // Only whole lines match; a line that merely contains the text does not count.
        for (const std::string& l : LogLines())
            if (l == line)
                return true;
        return false;
    }
    // Shapes (outlines and strokes, counted by their MoveTo) drawn in R2_XORPEN with the pen.
    int XorShapeCnt(const CPen& pen) const
    {
        int cnt = 0;
        // Only MoveTo ops are counted, so a shape made of several LineTo calls counts once, and
        // its pen must compare equal to the given one.
        for (const CDrawOp& op : m_DC.Ops())
            if (op.m_Kind == CDrawOp::MoveTo && op.m_Rop == R2_XORPEN && op.m_Pen == pen)
                ++cnt;
        return cnt;
    }

    CTempDir m_Dir;
    CLogCapture m_Log;
    CFakeToolHost m_Host;
    CRecordingDC m_DC;

private:
    // The display settings the tests change.
    static constexpr bool CGlobalDrawMgr::* kFlags[] = {
        &CGlobalDrawMgr::m_bCatchObjNode, &CGlobalDrawMgr::m_bCatchCrossPoint, &CGlobalDrawMgr::m_bCatchObjLine,
        &CGlobalDrawMgr::m_bCatchOrthoPoint, &CGlobalDrawMgr::m_bCatchCutTrack, &CGlobalDrawMgr::m_bRectSel,
        &CGlobalDrawMgr::m_bPointSel, &CGlobalDrawMgr::m_bMultipleSel};
    static constexpr size_t kFlagCnt = sizeof kFlags / sizeof kFlags[0];

    void SaveFlags()
    {
        for (size_t i = 0; i < kFlagCnt; ++i)
            m_SavedFlags[i] = g_pGlobalDrawMgr->*kFlags[i];
    }
    void RestoreFlags()
    {
        for (size_t i = 0; i < kFlagCnt; ++i)
            g_pGlobalDrawMgr->*kFlags[i] = m_SavedFlags[i];
    }

    // Indexed like kFlags; filled by SaveFlags and written back by RestoreFlags.
    bool m_SavedFlags[kFlagCnt] = {};
    int m_PrevLevel = 1;
};
