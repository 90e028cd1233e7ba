#include "objects/easyoperationmgr.h"

#include "objects/globaldrawmgr.h"
#include "objects/objcontainer.h"

#include <array>

CEasyOperationMgr* g_pEasyOperationMgr = new CEasyOperationMgr;

namespace {
// The side of the box a handle sits on: x -1 left, 0 middle, +1 right; y +1 top, 0 middle, -1 bottom.
// The same signs turn a drag into growth: dragging away from the fixed side makes the box larger.
struct CHandleSide {
    int x;
    int y;
};

constexpr std::array<CHandleSide, 9> kHandleSides = {{
    {0, 0},                                       // no handle
    {1, 0}, {-1, 0}, {0, 1}, {0, -1},             // 1 to 4: middles of the sides
    {-1, 1}, {-1, -1}, {1, -1}, {1, 1},           // 5 to 8: corners
}};

// Drawing and hit-test order: corners first, so that a corner wins where squares overlap.
constexpr std::array<int, 8> kHandleOrder = {5, 6, 7, 8, 3, 4, 2, 1};

bool IsHandle(int handle) { return handle >= 1 && handle <= 8; }

double SidePos(int side, double low, double high)
{
    if (side < 0)
        return low;
    if (side > 0)
        return high;
    return (low + high) / 2.0;
}
}  // namespace

void CEasyOperationMgr::RefreshSelRect()
{
    CObjContainer& container = GetObjContainer();
    m_bHasSel = container.HasSelObj();
    if (m_bHasSel)
        m_SelRect = container.GetSelRect();
}

DbRect CEasyOperationMgr::GetOuterRect() const
{
    double f = m_HandleOffset / g_pGlobalDrawMgr->GetViewZoom();
    return {m_SelRect.left - f, m_SelRect.right + f, m_SelRect.top + f, m_SelRect.bottom - f};
}

Dbxy CEasyOperationMgr::GetHandlePt(int handle) const
{
    DbRect outer = GetOuterRect();
    const CHandleSide& side = kHandleSides[IsHandle(handle) ? handle : 0];
    return {SidePos(side.x, outer.left, outer.right), SidePos(side.y, outer.bottom, outer.top)};
}

int CEasyOperationMgr::HitTest(double x, double y)
{
    if (!m_bHasSel)
        return 0;
    for (int handle : kHandleOrder) {
        Dbxy pt = GetHandlePt(handle);
        if (IsPtInRect(Dbxy(x, y), g_pGlobalDrawMgr->GetPickRect(pt.x, pt.y, 1.0))) {
            m_CurHandle = handle;
            return 19;
        }
    }
    return 0;
}

Dbxy CEasyOperationMgr::GetAnchorPt() const
{
    if (!IsHandle(m_CurHandle))
        return {};
    const CHandleSide& side = kHandleSides[m_CurHandle];
    // The corner opposite the handle; a middle handle keeps the left or bottom side.
    return {side.x < 0 ? m_SelRect.right : m_SelRect.left, side.y < 0 ? m_SelRect.top : m_SelRect.bottom};
}

double CEasyOperationMgr::GetSelSize(int axis) const
{
    return axis == 0 ? m_SelRect.right - m_SelRect.left : m_SelRect.top - m_SelRect.bottom;
}

Dbxy CEasyOperationMgr::GetStretchDelta(const Dbxy& from, const Dbxy& to) const
{
    if (!IsHandle(m_CurHandle))
        return {};
    const CHandleSide& side = kHandleSides[m_CurHandle];
    return {side.x * (to.x - from.x), side.y * (to.y - from.y)};
}

void CEasyOperationMgr::DrawOverlay(CDrawContext* pDC)
{
    if (!m_bHasSel)
        return;
    COLORREF color = g_pGlobalDrawMgr->GetHandleColor();
    for (int handle : kHandleOrder) {
        Dbxy pt = GetHandlePt(handle);
        DrawFillRect(pDC, color, g_pGlobalDrawMgr->GetPickRect(pt.x, pt.y, 1.0));
    }
}
