/*
 * Collects, draws and stores one mark area. CollectWorkData takes the current track's offset, adds
 * the services' adjust and work-point offsets and subtracts the base point. It then either gathers
 * the selected components into two by-object lists (normal, then special objects) against a point
 * budget, or converts the source data that CollectSrcWorkData stored. m_bCollectByObj records
 * which path ran, and GetWorkData and HasWorkData read the matching list. Draw outlines the
 * rectangle and hatches a selected area on a 1 mm grid clipped to the visible part. Store and Load
 * write and read eight doubles, and a marker on the width tells the two file layouts apart.
 */
#include "marking/markarea.h"

#include "core/logmgr.h"
#include "editor/catchpointmgr.h"
#include "marking/mirror.h"
#include "marking/objboxindex.h"
#include "objects/globaldrawmgr.h"
#include "objects/objbase.h"
#include "objects/objcontainer.h"
#include "objects/objlist.h"
#include "platform/system/archive.h"
#include "platform/system/keystate.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kHatchStep = 1.0;  // mm

// Edges count as inside. y grows upward here (bottom below top), as in the hatch loops.
bool IsBoxInside(const DbRect& inner, const DbRect& outer)
{
    return inner.left >= outer.left && inner.right <= outer.right && inner.bottom >= outer.bottom &&
           inner.top <= outer.top;
}

// A list holding only empty polylines counts as no data.
bool HasNonEmptyLine(const PolylineList& data)
{
    return std::any_of(data.begin(), data.end(), [](const std::vector<Dbxy>& line) { return !line.empty(); });
}

void LogPastPtBudget()
{
    GetLog().Log("CMarkArea::CollectWorkData ---->加工数据超过 " + std::to_string(kMaxCollectPtCnt) + " 点, 数据未收集", 1);
}

}  // namespace

// The base points keep their default values and the size follows the galvo field at construction
// time.
CMarkArea::CMarkArea() : m_Size(g_pMirror->GetMirrorRange()) {}

CMarkArea::CMarkArea(const Dbxy& basePt, const DbSize& size) : m_BasePt(basePt), m_RealBasePt(basePt), m_Size(size)
{
}

DbRect CMarkArea::GetRect() const { return DbRect::FromCenterSize(m_BasePt.x, m_BasePt.y, m_Size.w, m_Size.h); }

void CMarkArea::SetBasePt(const Dbxy& pt)
{
    m_BasePt = pt;
    m_RealBasePt = pt;
}

bool CMarkArea::IsPtInArea(const Dbxy& pt) const { return IsPtInRect(pt, GetRect()); }

void CMarkArea::SetSizeToMirrorRange() { m_Size = g_pMirror->GetMirrorRange(); }

bool CMarkArea::CollectWorkData(bool bSel, CProduct* pProduct, const CObjBoxIndex* pIndex, size_t* pPtBudget)
{
    GetLog().Log("func : CMarkArea---->CollectWorkData", 0);
    m_bCollectByObj = bSel;
    // Each collection starts again from the drawing base point, so a real base point set earlier
    // by CalRealBasePt or SetRealBasePt is dropped here.
    m_RealBasePt = m_BasePt;
    CMarkingServices& services = GetMarkingServices();
    // Track 1 takes its own offset; any other track number takes the track-2 offset.
    const Dbxy trackOffset = services.GetCurTrack() == 1 ? m_Track1Offset : m_Track2Offset;
    // Example: track offset (1, 0), adjust (0, 0.5), work point (10, 10) and base point (50, 20)
    // give an offset of (-39, -9.5).
    const Dbxy offset = trackOffset + services.GetAdjustOffset() + services.GetOffsetWorkPt() - m_RealBasePt;
    if (bSel) {
        // Without a shared budget, this area alone may use the full kMaxCollectPtCnt. With one,
        // the points of every area come out of the same count.
        size_t ownBudget = kMaxCollectPtCnt;
        return CollectByObj(pProduct, offset, pIndex, pPtBudget ? *pPtBudget : ownBudget);
    }
    // The second list belongs to by-object collections only: a source-data run must not send an older one.
    m_WorkData2.clear();
    // The source data are converted only when a component lies in the area. Otherwise the real
    // data keep the copy made by CollectSrcWorkData, and m_bHasComponent stays false so
    // HasWorkData reports no data. This path always returns true.
    if (CheckHasComponent())
        services.TheoryDataToRealData(pProduct, m_SrcWorkData, m_RealWorkData, offset);
    return true;
}

bool CMarkArea::CollectByObj(CProduct* pProduct, const Dbxy& offset, const CObjBoxIndex* pIndex, size_t& ptBudget)
{
    CMarkingServices& services = GetMarkingServices();
    m_WorkData.clear();
    m_WorkData2.clear();
    const DbRect rect = GetRect();
    // The first call's points come off ptBudget before the second call runs. The && skips the
    // special-object pass once the budget is already passed, while the special mode is still
    // switched off afterwards.
    bool bInBudget = services.CollectWorkData(rect, m_WorkData, true, ptBudget);
    services.SetCollectSpecialObj(true);
    bInBudget = bInBudget && services.CollectWorkData(rect, m_WorkData2, true, ptBudget);
    services.SetCollectSpecialObj(false);
    if (!bInBudget) {
        LogPastPtBudget();
        m_WorkData.clear();
        m_WorkData2.clear();
        return false;
    }
    // The fallback runs only when no normal data were found and the services hold no component at
    // all. It fills m_WorkData only.
    if (m_WorkData.empty() && !services.HasComponent())
        CollectDrawingObjs(pIndex);
    // Finding no points is not a failure: both lists are emptied and the result is true.
    if (!HasNonEmptyLine(m_WorkData)) {
        m_WorkData.clear();
        m_WorkData2.clear();
        return true;
    }
    // Stretching comes before the conversion, so the offset is applied to the stretched points.
    if (services.IsStretchDataToRealSize()) {
        services.StretchData(pProduct, m_WorkData);
        services.StretchData(pProduct, m_WorkData2);
    }
    services.TheoryDataToRealData(pProduct, m_WorkData, offset);
    services.TheoryDataToRealData(pProduct, m_WorkData2, offset);
    return true;
}

void CMarkArea::CollectDrawingObjs(const CObjBoxIndex* pIndex)
{
    const DbRect rect = GetRect();
    const std::vector<Sptr<CObjBase>>& objs = GetObjContainer().GetObjVec().GetObjVec();
    // Only selected objects are collected, and an object touching the area has a box overlapping it, so
    // both tests come before the exact one. An outline of at least one segment lying wholly inside the
    // area has its end points inside: it touches the area without the exact test.
    auto collect = [&](const Sptr<CObjBase>& obj, const DbRect& box) {
        if (!obj->IsSelected())
            return;
        const bool bInside = obj->GetPtCnt() >= 2 && IsBoxInside(box, rect);
        if (bInside || obj->IsInRect(rect, false))
            obj->CollectPtData(m_WorkData);
    };
    if (pIndex) {
        std::vector<int> candidates;
        // The candidates are indices into objs, so pIndex must index the current list. Each box
        // comes from the index instead of being taken again from the object.
        pIndex->Query(rect, candidates);
        for (int i : candidates)
            collect(objs[i], pIndex->GetBox(i));
        return;
    }
    for (const Sptr<CObjBase>& obj : objs) {
        // Objects without points are skipped before their box is taken.
        if (obj->GetPtCnt() == 0)
            continue;
        const DbRect box = obj->GetRect();
        if (CObjBoxIndex::IsBoxOverlap(rect, box))
            collect(obj, box);
    }
}

bool CMarkArea::CollectSrcWorkData(size_t& ptBudget)
{
    if (!GetMarkingServices().CollectWorkData(GetRect(), m_SrcWorkData, false, ptBudget)) {
        LogPastPtBudget();
        ClearSrcWorkData();
        return false;
    }
    // The real data equal the source data until a collection converts them.
    m_RealWorkData = m_SrcWorkData;
    return true;
}

void CMarkArea::ClearSrcWorkData()
{
    m_SrcWorkData.clear();
    m_RealWorkData.clear();
    // Keeps room for 800 polylines so that the next collection does not grow the lists from empty.
    m_SrcWorkData.reserve(800);
    m_RealWorkData.reserve(800);
}

void CMarkArea::ClearWorkData()
{
    // Makes GetWorkData return the emptied list and HasWorkData return false, instead of leaving
    // older real data in use.
    m_bCollectByObj = true;
    m_WorkData.clear();
    m_WorkData2.clear();
}

bool CMarkArea::CheckHasComponent()
{
    m_bHasComponent = GetMarkingServices().HasObjInRect(GetRect());
    return m_bHasComponent;
}

bool CMarkArea::HasWorkData() const
{
    if (m_bCollectByObj)
        return !m_WorkData.empty();
    // On the source path, m_bHasComponent comes from the last CheckHasComponent call.
    return !m_RealWorkData.empty() && m_bHasComponent;
}

void CMarkArea::CalRealBasePt(CProduct* pProduct)
{
    m_RealBasePt = GetMarkingServices().TheoryPtToRealPt(pProduct, m_BasePt);
}

void CMarkArea::AdjustByObj()
{
    const DbRect box = GetMarkingServices().CollectViewedRect(GetRect(), false);
    // When no box is found, or the box is only a line, the area stays as it is.
    if (box.Width() > 0.0 && box.Height() > 0.0) {
        m_BasePt = box.GetCenterPt();
        m_Size = box.GetSize();
    }
}

void CMarkArea::Draw(CDrawContext* pDC, bool bCurrent, bool bShowWorkData, const DbRect* pClip) const
{
    CPen pen;
    pen.m_Style = PS_DOT;
    pen.m_Width = 1;
    pen.m_Color = (bCurrent || m_bSel) ? kCurColor : kColor;
    DrawDbRect(pDC, pen, GetRect(), false);
    if (m_bSel)
        DrawHatch(pDC, pen, pClip);
    if (bShowWorkData) {
        const CPen old = pDC->SelectPen(pen);
        // The lists are relative to the area, so they are drawn about the base point.
        g_pGlobalDrawMgr->DrawPolylines(pDC, m_WorkData, m_BasePt.x, m_BasePt.y);
        pDC->SelectPen(old);
    }
}

void CMarkArea::DrawHatch(CDrawContext* pDC, const CPen& pen, const DbRect* pClip) const
{
    DbRect r = GetRect();
    if (pClip && !CObjBoxIndex::IsBoxOverlap(r, *pClip))
        return;
    // The lines keep their places on the area's 1 mm grid; only the part that can be seen is drawn.
    const DbRect vis = pClip ? DbRect(std::max(r.left, pClip->left), std::min(r.right, pClip->right),
                                      std::min(r.top, pClip->top), std::max(r.bottom, pClip->bottom))
                             : r;
    const CPen old = pDC->SelectPen(pen);
    // The first grid row at or above the visible bottom. Example: with r.bottom 0 and vis.bottom
    // 2.3, k starts at 3 and the first line is drawn at y = 3. The rows stop before the area's top
    // edge, which the outline already draws.
    const double firstRow = std::max(0.0, std::ceil((vis.bottom - r.bottom) / kHatchStep));
    for (double k = firstRow; r.bottom + k * kHatchStep < r.top && r.bottom + k * kHatchStep <= vis.top; ++k) {
        const double y = r.bottom + k * kHatchStep;
        pDC->MoveTo(g_pGlobalDrawMgr->DoubleToLogic(vis.left, false), g_pGlobalDrawMgr->DoubleToLogic(y, true));
        pDC->LineTo(g_pGlobalDrawMgr->DoubleToLogic(vis.right, false), g_pGlobalDrawMgr->DoubleToLogic(y, true));
    }
    const double firstCol = std::max(0.0, std::ceil((vis.left - r.left) / kHatchStep));
    for (double k = firstCol; r.left + k * kHatchStep < r.right && r.left + k * kHatchStep <= vis.right; ++k) {
        const double x = r.left + k * kHatchStep;
        pDC->MoveTo(g_pGlobalDrawMgr->DoubleToLogic(x, false), g_pGlobalDrawMgr->DoubleToLogic(vis.bottom, true));
        pDC->LineTo(g_pGlobalDrawMgr->DoubleToLogic(x, false), g_pGlobalDrawMgr->DoubleToLogic(vis.top, true));
    }
    pDC->SelectPen(old);
}

void CMarkArea::Store(CArchive& ar) const
{
    ar.WriteDouble(m_BasePt.x);
    ar.WriteDouble(m_BasePt.y);
    // Widths stay at 1000 mm or less, well under the marker, so a width read back at or above the
    // marker means the record holds both track offsets.
    ar.WriteDouble(m_Size.w + kTwoOffsetMark);
    ar.WriteDouble(m_Size.h);
    ar.WriteDouble(m_Track1Offset.x);
    ar.WriteDouble(m_Track1Offset.y);
    ar.WriteDouble(m_Track2Offset.x);
    ar.WriteDouble(m_Track2Offset.y);
}

bool CMarkArea::Load(CArchive& ar)
{
    double v[8] = {};
    for (int i = 0; i < 6; ++i)
        v[i] = ar.ReadDouble();
    // The older layout has six doubles and one offset, which is used for both tracks.
    const bool bTwoOffsets = v[2] >= kTwoOffsetMark;
    if (bTwoOffsets) {
        v[6] = ar.ReadDouble();
        v[7] = ar.ReadDouble();
    } else {
        v[6] = v[4];
        v[7] = v[5];
    }
    // All eight values are checked, and nothing is assigned before the checks pass, so a failed
    // read leaves the area unchanged.
    if (!ar.IsOk() || !std::all_of(std::begin(v), std::end(v), [](double d) { return std::isfinite(d); }))
        return false;
    const DbSize size(bTwoOffsets ? v[2] - kTwoOffsetMark : v[2], v[3]);
    if (!IsValidSize(size))
        return false;
    SetBasePt({v[0], v[1]});
    m_Size = size;
    m_Track1Offset = {v[4], v[5]};
    m_Track2Offset = {v[6], v[7]};
    return true;
}

bool CMarkArea::DrawComponents(CDrawContext* pDC, const std::vector<const CObjComponent*>& components)
{
    CMarkingServices& services = GetMarkingServices();
    for (const CObjComponent* pComponent : components) {
        services.DrawComponent(pDC, *pComponent);
        // Shift is checked only after a component is drawn, so a non-empty list always gets at
        // least one drawn.
        if (IsShiftDown())
            return false;
    }
    return true;
}
