/*
 * Builds a polyline's outline and handles its two cut offsets on file and on the property page.
 * Lines and rectangles are stored as nodes, and the midpoint of each segment is a snap point.
 * CreatLine and CreatRectBySize replace the points, while the other builders append to them. The
 * page binds the offsets directly, and CreatSpecialProperty records the pair it showed.
 * CheckSpecialProperty either makes the edited pair the new record or rolls both offsets back to
 * it.
 */
#include "objects/objpline.h"

#include "core/propertygrid.h"
#include "core/tipmsg.h"
#include "objects/recordvalue.h"

namespace {

// Each caption serves twice: as the page label and as the field named when a value is refused.
const char* const kCutOffsetXCaption = "切割偏移X";
const char* const kCutOffsetYCaption = "切割偏移Y";

}  // namespace

void CObjPline::WriteData(std::vector<TaggedValue>& values) const
{
    CObjBase::WriteData(values);
    values.emplace_back(TAG_CUT_OFFSET_X, m_CutOffset_x);
    values.emplace_back(TAG_CUT_OFFSET_Y, m_CutOffset_y);
}

void CObjPline::ReadData(const TaggedValueBlock& block)
{
    CObjBase::ReadData(block);
    FindRecordValue(block, TAG_CUT_OFFSET_X, m_CutOffset_x);
    FindRecordValue(block, TAG_CUT_OFFSET_Y, m_CutOffset_y);
}

CPropertyGridProperty* CObjPline::CreatSpecialProperty(CModule* pOwner)
{
    auto* pGroup = new CPropertyGridProperty("特殊属性");
    AddSpecialParam(pGroup, pOwner, m_CutOffset_x, kCutOffsetXCaption, "区域内的切割偏移x(单位:mm)");
    AddSpecialParam(pGroup, pOwner, m_CutOffset_y, kCutOffsetYCaption, "区域内的切割偏移y(单位:mm)");
    m_ShownCutOffset = Dbxy(m_CutOffset_x, m_CutOffset_y);
    return pGroup;
}

bool CObjPline::CheckSpecialProperty()
{
    const char* pBad = nullptr;
    // Only an offset changed since it was shown is range-checked, x before y, so a refusal names a
    // single field.
    if (m_CutOffset_x != m_ShownCutOffset.x && !kPageCoordRange.Contains(m_CutOffset_x))
        pBad = kCutOffsetXCaption;
    else if (m_CutOffset_y != m_ShownCutOffset.y && !kPageCoordRange.Contains(m_CutOffset_y))
        pBad = kCutOffsetYCaption;
    if (!pBad) {
        m_ShownCutOffset = Dbxy(m_CutOffset_x, m_CutOffset_y);
        return true;
    }
    // Both offsets go back to the shown pair, so a valid y edit is undone along with a refused x.
    SetCutOffset(m_ShownCutOffset.x, m_ShownCutOffset.y);
    ShowInvalidParMsg(pBad);
    return false;
}

void CObjPline::CreatLine(double x1, double y1, double x2, double y2)
{
    ClearPts();
    AddPt(CDataPoint(x1, y1, true));
    AddPt(CDataPoint(x2, y2, true));
    AddMidCatchPt(x1, y1, x2, y2);
}

void CObjPline::CreatRectBySize(double x, double y, double w, double h)
{
    // Example: (0, 0, 10, 5) gives the nodes (0, 0), (0, 5), (10, 5), (10, 0), (0, 0).
    ClearPts();
    CreatRect(x, y, x + w, y + h);
}

void CObjPline::CreatRectByEdges(double left, double right, double top, double bottom)
{
    // Bottom is passed as y1, and the present points are not cleared first.
    CreatRect(left, bottom, right, top);
}

void CObjPline::CreatRect(double x1, double y1, double x2, double y2)
{
    AddPt(CDataPoint(x1, y1, true));
    AddPt(CDataPoint(x1, y2, true));
    AddPt(CDataPoint(x2, y2, true));
    AddPt(CDataPoint(x2, y1, true));
    AddPt(CDataPoint(x1, y1, true));
    AddMidCatchPt(x1, y1, x1, y2);
    AddMidCatchPt(x1, y2, x2, y2);
    AddMidCatchPt(x1, y1, x2, y1);
    AddMidCatchPt(x2, y1, x2, y2);
}

void CObjPline::UpdateCatchPts()
{
    m_CatchPtList.Clear();
    // n points give n - 1 midpoints; fewer than two points give none.
    for (int i = 1; i < GetPtCnt(); ++i) {
        const Dbxy a = m_PtList[i - 1].GetPt();
        const Dbxy b = m_PtList[i].GetPt();
        AddMidCatchPt(a.x, a.y, b.x, b.y);
    }
}

void CObjPline::AddMidCatchPt(double x1, double y1, double x2, double y2)
{
    AddCatchPt(CDataPoint(GetMidPt(x1, y1, x2, y2), true));
}

void CObjPline::AppendObjPts(const Sptr<CObjBase>& other, bool bReverse)
{
    AppendObjPts(*other, bReverse);
}

void CObjPline::AppendObjPts(const CObjBase& other, bool bReverse)
{
    const CSequentialPoint& pts = other.GetPtList();
    // Snap points are not touched here; UpdateCatchPts recomputes them for the joined outline.
    if (bReverse) {
        for (int i = pts.GetCount() - 1; i >= 0; --i)
            AddPt(pts[i]);
    } else {
        m_PtList.Append(pts);
    }
}
