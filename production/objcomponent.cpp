/*
 * A placed workpiece: a rectangle centred on m_BasePt with m_Size, optionally bound to drawing
 * objects, of which only the first is used. A pen index other than 0 on that object makes the
 * workpiece special, which decides its colour and how CollectWorkData repeats and marks it.
 * CollectWorkData appends the bound object's points once per pass under a shared point budget.
 * Move, LockBindObj and SwitchSpecial carry changes through to the bound object.
 */
#include "production/objcomponent.h"

#include "editor/catchpointmgr.h"
#include "objects/globaldrawmgr.h"
#include "objects/objbase.h"
#include "objects/transformpar.h"

#include <algorithm>
#include <iterator>

CObjComponent::CObjComponent() : m_Size(5.0, 4.2) {}

CObjComponent::CObjComponent(double x, double y, double w, double h) : m_BasePt(x, y), m_Size(w, h) {}

DbRect CObjComponent::GetRect() const { return DbRect::FromCenterSize(m_BasePt.x, m_BasePt.y, m_Size.w, m_Size.h); }

Sptr<CObjBase> CObjComponent::GetBindObj() const { return m_BindObjVec.empty() ? Sptr<CObjBase>() : m_BindObjVec[0]; }

bool CObjComponent::IsInRect(const DbRect& area, bool bCenter) const
{
    const DbRect box = GetRect();
    if (bCenter)
        return m_bEnable && IsPtInRect(box.GetCenterPt(), area);
    // Without bCenter the enable flag is not consulted and any overlap counts; crossing is tested
    // in both directions.
    return IsRectCross(box, area) || IsRectCross(area, box);
}

bool CObjComponent::CollectWorkData(const DbRect& area, PolylineList& list, const CCollectPar& par, size_t& ptBudget)
{
    if (!m_bEnable || m_bCollected || !IsInRect(area, true))
        return true;
    const bool bSpecial = IsSpecialObj();
    if (par.m_bSpecialMode && !bSpecial)
        return true;
    const int passes = par.m_bSpecialMode ? par.m_SpecialPassCnt : par.m_CutPassCnt;
    // A negative pass count is taken as zero: nothing is appended, yet a non-special workpiece is
    // still marked collected.
    const size_t passCnt = static_cast<size_t>(std::max(passes, 0));
    const Sptr<CObjBase> obj = GetBindObj();
    if (!obj.IsNull() && passCnt > 0) {
        PolylineList pass;
        obj->CollectPtData(pass);
        size_t ptCnt = 0;
        for (const std::vector<Dbxy>& line : pass)
            ptCnt += line.size();
        // Dividing the budget avoids overflowing ptCnt * passCnt. Example: budget 1000, 300
        // points, 4 passes gives 1000 / 300 = 3 < 4, so false with nothing appended. With 3
        // passes, 100 points remain, and the pass is copied twice and moved in once.
        if (ptCnt > 0 && passCnt > ptBudget / ptCnt)
            return false;
        ptBudget -= ptCnt * passCnt;
        for (size_t i = 1; i < passCnt; ++i)
            list.insert(list.end(), pass.begin(), pass.end());
        list.insert(list.end(), std::make_move_iterator(pass.begin()), std::make_move_iterator(pass.end()));
    }
    // Special workpieces stay uncollected, so each later call collects them again; others are
    // collected at most once.
    if (!bSpecial)
        m_bCollected = true;
    return true;
}

void CObjComponent::Move(double dx, double dy, bool bMoveObj)
{
    m_BasePt = m_BasePt + Dbxy(dx, dy);
    const Sptr<CObjBase> obj = GetBindObj();
    if (!bMoveObj || obj.IsNull())
        return;
    CTransformPar par;
    par.m_Type = CTransformPar::MOVE;
    par.m_Offset_x = dx;
    par.m_Offset_y = dy;
    obj->Transform(par);
}

bool CObjComponent::IsSpecialObj() const
{
    const Sptr<CObjBase> obj = GetBindObj();
    return !obj.IsNull() && obj->GetPenIdx() != 0;
}

void CObjComponent::SwitchSpecial()
{
    const Sptr<CObjBase> obj = GetBindObj();
    // Any non-zero pen, not only kSpecialPen, switches back to 0.
    if (!obj.IsNull())
        obj->SetPenIdx(obj->GetPenIdx() == 0 ? kSpecialPen : 0);
}

void CObjComponent::LockBindObj(bool b)
{
    const Sptr<CObjBase> obj = GetBindObj();
    if (!obj.IsNull())
        obj->SetLocked(b);
}

COLORREF CObjComponent::GetDrawColor(const CComponentLook& look) const
{
    // Selection outranks disabled, viewed and special, in that order.
    if (m_bSel)
        return look.m_SelColor;
    if (!m_bEnable)
        return kDisabledColor;
    if (m_bViewed)
        return look.m_ViewedObjColor;
    if (IsSpecialObj())
        return kSpecialColor;
    return look.m_NoSelColor;
}

void CObjComponent::Draw(CDrawContext* pDC, const CComponentLook& look) const
{
    const COLORREF color = GetDrawColor(look);
    Dbxy center = m_BasePt;
    double width = m_Size.w;
    // The default 5 × 4.2 size gives a 6 × 5.2 box and a radius of (5 + 0.5) / 2 = 2.75. With
    // m_bShowRealObj the shape sits at m_RealPt with a 1 × 1 box, a radius of 0.75 and a cross of
    // 4.
    DbRect box = DbRect::FromCenterSize(center.x, center.y, m_Size.w + 1.0, m_Size.h + 1.0);
    if (look.m_bShowRealObj) {
        center = m_RealPt;
        width = 1.0;
        box = DbRect::FromCenterSize(center.x, center.y, 1.0, 1.0);
    }
    const double radius = (width + 0.5) / 2.0;
    if (look.m_bDrawFillColor) {
        if (m_bCircle)
            DrawFillCircle(pDC, color, center.x, center.y, radius);
        else
            DrawFillRect(pDC, color, box);
    } else {
        const CPen pen{PS_INSIDEFRAME, 1, color};
        if (m_bCircle)
            DrawCircle(pDC, pen, center.x, center.y, radius, 50);
        else
            DrawDbRect(pDC, pen, box, false);
    }
    if (m_bMark || m_bMark3)
        DrawCross(pDC, false, CPen{PS_INSIDEFRAME, 1, kMarkCrossColor}, center.x, center.y, 4.0 * width);
}
