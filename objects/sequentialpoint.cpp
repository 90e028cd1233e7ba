#include "objects/sequentialpoint.h"

#include "objects/globaldrawmgr.h"
#include "objects/recordvalue.h"
#include "objects/taggedfile.h"
#include "objects/objectsservices.h"
#include "objects/transformpar.h"

#include <algorithm>

void CSequentialPoint::Append(const CSequentialPoint& other)
{
    m_PtVec.insert(m_PtVec.end(), other.m_PtVec.begin(), other.m_PtVec.end());
}

void CSequentialPoint::DelLastPt()
{
    if (!m_PtVec.empty())
        m_PtVec.pop_back();
}

int CSequentialPoint::FindPt(const Dbxy& pt) const
{
    for (int i = 0; i < GetCount(); ++i) {
        const Dbxy p = m_PtVec[i].GetPt();
        if (IsEqual(p.x, pt.x) && IsEqual(p.y, pt.y))
            return i;
    }
    return -1;
}

void CSequentialPoint::DelNode(int idx)
{
    if (idx >= 0 && idx < GetCount() && m_PtVec[idx].IsNode())
        m_PtVec.erase(m_PtVec.begin() + idx);
}

void CSequentialPoint::SetNodePt(int idx, double x, double y)
{
    if (idx < 0 || idx >= GetCount() || !m_PtVec[idx].IsNode())
        return;
    // A closed outline repeats its first node as a plain closing point: it moves along, or the shape opens.
    if (idx == 0 && GetCount() > 2 && m_PtVec.back().GetPt() == m_PtVec.front().GetPt())
        m_PtVec.back().SetPt(x, y);
    m_PtVec[idx].SetPt(x, y);
}

void CSequentialPoint::InsertNode(int idx, double x, double y)
{
    if (idx >= 0 && idx <= GetCount())
        m_PtVec.insert(m_PtVec.begin() + idx, CDataPoint(x, y, true));
}

bool CSequentialPoint::HasNodeInRect(const DbRect& rect) const
{
    return std::any_of(m_PtVec.begin(), m_PtVec.end(),
                       [&](const CDataPoint& pt) { return pt.IsNode() && IsPtInRect(pt.GetPt(), rect); });
}

void CSequentialPoint::Write(std::vector<TaggedValue>& values) const
{
    for (const CDataPoint& pt : m_PtVec) {
        values.emplace_back(TAG_PT_BEGIN);
        values.emplace_back(TAG_PT_X, pt.GetPt().x);
        values.emplace_back(TAG_PT_Y, pt.GetPt().y);
        values.emplace_back(TAG_PT_NODE, pt.IsNode());
        values.emplace_back(TAG_PT_END);
    }
}

namespace {

// Records [idx, idx + 4] are a point record exactly as Write stores it; then the point is taken from them.
bool ReadWrittenPoint(const TaggedValueBlock& block, int idx, CDataPoint& pt)
{
    if (idx + 4 > block.GetEndIdx())
        return false;
    const TaggedValue* p = &block.GetValue(idx);
    if (p[0].m_Tag != TAG_PT_BEGIN || p[1].m_Tag != TAG_PT_X || p[1].m_Kind != TaggedValue::KIND_DOUBLE ||
        p[2].m_Tag != TAG_PT_Y || p[2].m_Kind != TaggedValue::KIND_DOUBLE || p[3].m_Tag != TAG_PT_NODE ||
        p[3].m_Kind != TaggedValue::KIND_FLAG || p[4].m_Tag != TAG_PT_END)
        return false;
    pt = CDataPoint(p[1].m_Double, p[2].m_Double, p[3].m_bFlag);
    return true;
}

}  // namespace

void CSequentialPoint::Read(const TaggedValueBlock& block)
{
    // The usual block holds its point records exactly as Write stores them: each is taken from its five
    // records in one step. Any other point record (optional records left out, others between, unpaired
    // tags) sends the whole block through the tag-by-tag pairing instead.
    const size_t oldCount = m_PtVec.size();
    CDataPoint pt;
    int idx = block.GetBeginIdx();
    while (idx <= block.GetEndIdx()) {
        const int tag = block.GetTag(idx);
        if (tag != TAG_PT_BEGIN && tag != TAG_PT_END) {
            ++idx;
            continue;
        }
        if (!ReadWrittenPoint(block, idx, pt))
            break;
        AddPt(pt);
        idx += 5;
    }
    if (idx > block.GetEndIdx())
        return;
    m_PtVec.resize(oldCount);
    std::vector<TaggedValueBlock> records;
    CTaggedFile().SplitBlock(block, records, TAG_PT_BEGIN, TAG_PT_END);
    for (const TaggedValueBlock& record : records) {
        double x = 0.0;
        double y = 0.0;
        bool bNode = false;
        FindRecordValue(record, TAG_PT_X, x);
        FindRecordValue(record, TAG_PT_Y, y);
        FindRecordValue(record, TAG_PT_NODE, bNode);
        AddPt(CDataPoint(x, y, bNode));
    }
}

bool CSequentialPoint::IsInRect(const DbRect& rect, bool bAllInside) const
{
    for (int i = 1; i < GetCount(); ++i) {
        const Dbxy a = m_PtVec[i - 1].GetPt();
        const Dbxy b = m_PtVec[i].GetPt();
        if (bAllInside) {
            if (!IsPtInRect(a, rect) || !IsPtInRect(b, rect))
                return false;
        } else if (IsLineInRect(a, b, rect)) {
            return true;
        }
    }
    return bAllInside;
}

DbRect CSequentialPoint::GetRect() const
{
    DbRect rect;
    for (const CDataPoint& pt : m_PtVec)
        ExtendRect(rect, pt.GetPt());
    return rect;
}

void CSequentialPoint::Transform(const CTransformPar& par)
{
    if (par.m_Type == CTransformPar::REVERSE) {
        std::reverse(m_PtVec.begin(), m_PtVec.end());
        return;
    }
    for (CDataPoint& pt : m_PtVec)
        pt.Transform(par);
}

void CSequentialPoint::Draw(CDrawContext* pDC, const CPen& pen) const
{
    if (GetCount() < 2)
        return;
    const CPen old = pDC->SelectPen(pen);
    for (int i = 0; i < GetCount(); ++i) {
        const CPoint pt = g_pGlobalDrawMgr->DbxyToLogicPt(m_PtVec[i].GetPt());
        if (i == 0)
            pDC->MoveTo(pt.x, pt.y);
        else
            pDC->LineTo(pt.x, pt.y);
        GetObjectsServices().TraceStep();
    }
    pDC->SelectPen(old);
}

void CSequentialPoint::DrawNodes(CDrawContext* pDC) const
{
    const int cnt = GetCount();
    for (int i = 0; i < cnt; ++i) {
        const Dbxy pt = m_PtVec[i].GetPt();
        if (i == cnt - 1 && IsEqual(pt.x, GetFirstPt().x) && IsEqual(pt.y, GetFirstPt().y))
            break;
        if (!m_PtVec[i].IsNode())
            continue;
        const COLORREF color = i == 0 ? g_pGlobalDrawMgr->GetFirstNodeColor() : g_pGlobalDrawMgr->GetNodeColor();
        DrawFillRect(pDC, color, g_pGlobalDrawMgr->GetPickRect(pt.x, pt.y, 1.0));
    }
}

void CSequentialPoint::GetLinesInRect(std::vector<DbLine>& lines, const DbRect& rect) const
{
    for (int i = 1; i < GetCount(); ++i)
        if (IsLineInRect(m_PtVec[i - 1].GetPt(), m_PtVec[i].GetPt(), rect))
            lines.emplace_back(m_PtVec[i - 1], m_PtVec[i]);
}

void CSequentialPoint::GetCatchLinesInRect(std::vector<DbLine>& lines, const DbRect& rect) const
{
    for (const CDataPoint& pt : m_PtVec)
        if (IsPtInRect(pt.GetPt(), rect))
            lines.emplace_back(pt, pt);
}

void CSequentialPoint::CollectPtData(std::vector<std::vector<Dbxy>>& data) const
{
    std::vector<Dbxy>& line = data.emplace_back();
    line.reserve(m_PtVec.size());
    for (const CDataPoint& pt : m_PtVec)
        line.push_back(pt.GetPt());
}

void DrawDiagonalCross(CDrawContext* pDC, const CPen& pen, const DbRect& rect)
{
    CSequentialPoint line1;
    line1.AddPt(CDataPoint(rect.left, rect.top));
    line1.AddPt(CDataPoint(rect.right, rect.bottom));
    line1.Draw(pDC, pen);
    CSequentialPoint line2;
    line2.AddPt(CDataPoint(rect.right, rect.top));
    line2.AddPt(CDataPoint(rect.left, rect.bottom));
    line2.Draw(pDC, pen);
}
