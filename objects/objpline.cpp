#include "objects/objpline.h"

#include "core/propertygrid.h"
#include "objects/recordvalue.h"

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
    AddSpecialParam(pGroup, pOwner, m_CutOffset_x, "切割偏移X", "区域内的切割偏移x(单位:mm)");
    AddSpecialParam(pGroup, pOwner, m_CutOffset_y, "切割偏移Y", "区域内的切割偏移y(单位:mm)");
    return pGroup;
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
    ClearPts();
    CreatRect(x, y, x + w, y + h);
}

void CObjPline::CreatRectByEdges(double left, double right, double top, double bottom)
{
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
    if (bReverse) {
        for (int i = pts.GetCount() - 1; i >= 0; --i)
            AddPt(pts[i]);
    } else {
        m_PtList.Append(pts);
    }
}
