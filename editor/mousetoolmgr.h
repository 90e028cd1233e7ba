#pragma once
// The holder of the current mouse tool (g_MouseToolMgr). The view hands it every mouse event in logical
// units with a device context prepared for the current zoom; the holder lets object snap move the point,
// switches the idle pointer to the move, move-node or stretch tool over the selection, returns to the pointer
// after single-use tools and forwards values typed on the command line. User-interface thread only.
//
// The view's paint calls OnViewPaint first (not ClearCatchMarker): the paint covers the snap marker and the
// tools' XOR previews, so they are forgotten rather than drawn once more.
#include "core/drawcontext.h"
#include "editor/mousetool.h"
#include "editor/mousetoolhost.h"

#include <memory>
#include <string>
#include <vector>

class CMouseToolMgr {
public:
    // Tool ids.
    enum ToolId {
        TOOL_POINTER = 0,
        TOOL_RECT = 1,
        TOOL_LINE = 2,
        TOOL_PLINE = 3,
        TOOL_CIRCLE = 4,
        TOOL_MOVE = 5,
        TOOL_MOVE2 = 6,
        TOOL_ROTATE = 7,
        TOOL_COPY = 8,
        TOOL_MEASURE = 9,
        TOOL_NONE = 10,
        TOOL_CUT = 11,
        TOOL_ADD_NODE = 12,
        TOOL_DEL_NODE = 13,
        TOOL_BREAK_NODE = 14,
        TOOL_MOVE_NODE = 15,
        TOOL_TEXT = 16,
        TOOL_BARCODE = 17,
        TOOL_ONE_POINT = 18,
        TOOL_STRETCH = 19,
        TOOL_PT_MOVE_TO_CCD = 20,
        TOOL_SET_MARK_PT = 21,
    };
    static constexpr int kToolCount = 22;

    CMouseToolMgr();
    ~CMouseToolMgr();
    CMouseToolMgr(const CMouseToolMgr&) = delete;
    CMouseToolMgr& operator=(const CMouseToolMgr&) = delete;

    // The window the tools talk to (not owned); null: a host that does nothing.
    void SetHost(CMouseToolHost* pHost);
    CMouseToolHost& GetHost();

    // ---- The current tool.
    // Sets the cursor, then replaces the tool object (also for the same id). Tools that change the drawing
    // need level 2; without it the pointer is selected instead. Id 10 and ids above 21 hold no tool.
    void SetCurTool(int id);
    // Once the display settings have started: the pointer tool, and the active view fitted to the work area.
    void OnDrawStart();
    int GetCurToolId() const { return m_CurToolId; }
    // Null while no tool is held.
    CMouseTool* GetCurTool() const { return m_pCurTool.get(); }
    // A new tool of that id (ownership to the caller), or null.
    CMouseTool* CreateMouseTool(int id);
    // False for a tool id this program has no tool for.
    static bool HasTool(int id);
    void DeleteCurTool();
    // Drawing and editing tools (level 2).
    static bool IsEditTool(int id);

    // ---- Events from the view (logical points).
    void OnLButtonDown(unsigned nFlags, CPoint point, CDrawContext* pDC);
    void OnLButtonUp(unsigned nFlags, CPoint point, CDrawContext* pDC);
    void OnRButtonDown(unsigned nFlags, CPoint point, CDrawContext* pDC);
    void OnRButtonUp(unsigned nFlags, CPoint point, CDrawContext* pDC);
    void OnMouseMove(unsigned nFlags, CPoint point, CDrawContext* pDC);
    void OnEscape(CDrawContext* pDC);
    // Text typed on the command line; true when the tool took it.
    bool OnCmdLineInput(const std::string& text);

    // ---- Snap and hover switch.
    // Erases the snap marker (XOR) and forgets the snap point.
    void ClearCatchMarker(CDrawContext* pDC);
    // Start of the view's paint: forgets the snap marker and the tool's previews without drawing, and lets the
    // snap look at the drawing afresh.
    void OnViewPaint();
    void UpdateCatchPt(CPoint point, CDrawContext* pDC);
    void AutoSwitchTool(unsigned nFlags, CPoint point);

private:
    // Keeps a tool object alive while one of its handlers runs; replaced tools are deleted when the
    // outermost handler has returned.
    class CDispatchGuard {
    public:
        explicit CDispatchGuard(CMouseToolMgr& mgr);
        ~CDispatchGuard();

    private:
        CMouseToolMgr& m_Mgr;
    };

    // The current tool when it is still `pTool` (it may have been replaced by its own handler).
    bool IsCurrent(const CMouseTool* pTool) const { return pTool && pTool == m_pCurTool.get(); }
    void ReturnToPointer(CDrawContext* pDC);

    int m_CurToolId = TOOL_POINTER;
    std::unique_ptr<CMouseTool> m_pCurTool;
    std::vector<std::unique_ptr<CMouseTool>> m_RetiredTools;
    int m_DispatchDepth = 0;
    CMouseToolHost* m_pHost = nullptr;
};

extern CMouseToolMgr g_MouseToolMgr;
