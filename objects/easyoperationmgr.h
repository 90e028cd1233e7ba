#pragma once
// Selection handles: the box of the current selection with eight square handles around it, four at the
// corners and four at the middles of the sides. The stretch tool asks which handle it holds, which point stays
// fixed and by how much the box grows.
//
// Handle numbers, by their place on the outer box (the selection box grown by the handle offset):
//   1 right, middle   2 left, middle   3 middle, top      4 middle, bottom
//   5 left, top       6 left, bottom   7 right, bottom    8 right, top
#include "core/drawcontext.h"
#include "core/geometry.h"
#include "core/module.h"

class CEasyOperationMgr : public CModule {
public:
    ~CEasyOperationMgr() override = default;

    int GetModuleId() override { return 25; }
    void DrawOverlay(CDrawContext* pDC) override;

    // Follows the selection of the drawing: its box while anything is selected; otherwise the handles hide
    // and the box is kept.
    void RefreshSelRect();
    void SetSelRect(const DbRect& rect) { m_SelRect = rect; }
    bool HasSelection() const { return m_bHasSel; }
    // The selection box grown by the handle offset (20 pixels on screen) on every side.
    DbRect GetOuterRect() const;
    // Tool id 19 (stretch) when (x, y) mm lies in a handle's square, which becomes the current handle; else 0.
    int HitTest(double x, double y);
    int GetCurHandle() const { return m_CurHandle; }
    // The point of the selection box that stays fixed while the current handle is dragged; (0, 0) for none.
    Dbxy GetAnchorPt() const;
    // Axis 0: width of the selection box; axis 1: its height (mm).
    double GetSelSize(int axis) const;
    // Growth (mm) of the box when the current handle moves from `from` to `to`; (0, 0) for none.
    Dbxy GetStretchDelta(const Dbxy& from, const Dbxy& to) const;
    // Where a handle (1 to 8) sits on the outer box.
    Dbxy GetHandlePt(int handle) const;

private:
    bool m_bHasSel = false;
    DbRect m_SelRect;
    double m_HandleOffset = 0.002;  // mm at zoom 1 (20 pixels)
    int m_CurHandle = 0;
};

extern CEasyOperationMgr* g_pEasyOperationMgr;
