/*
 * Keeps an ordered point list in one block: a run of positions followed by one node bit per point,
 * held inside the object for up to two points and allocated on the heap past that. AddPt,
 * InsertNode and Append grow the block through Grow and Reallocate, which carry both the positions
 * and the bits across. The copy, move and Release paths keep the rule that m_pPts points either at
 * m_Inline with room 2 or at a heap block that only this list frees. Read and Write turn the list
 * into tagged point records and back. The drawing and hit-test helpers walk consecutive points as
 * segments.
 */
#include "objects/sequentialpoint.h"

#include "objects/globaldrawmgr.h"
#include "objects/recordvalue.h"
#include "objects/taggedfile.h"
#include "objects/objectsservices.h"
#include "objects/transformpar.h"

#include <algorithm>
#include <cstring>

CDataPoint CPointRange::Iterator::operator*() const { return (*m_pList)[m_Idx]; }

CPointRange::Iterator CPointRange::end() const { return {&m_List, m_List.GetCount()}; }

size_t CPointRange::size() const { return static_cast<size_t>(m_List.GetCount()); }

CDataPoint CPointRange::operator[](size_t idx) const { return m_List[static_cast<int>(idx)]; }

CSequentialPoint::CSequentialPoint(const CSequentialPoint& other) { *this = other; }

CSequentialPoint::CSequentialPoint(CSequentialPoint&& other) noexcept { TakeFrom(other); }

CSequentialPoint& CSequentialPoint::operator=(const CSequentialPoint& other)
{
    // Self-assignment must return at once, because Release below would empty both sides.
    if (this == &other)
        return *this;
    if (other.m_Cnt == 0) {
        Release();
        return *this;
    }
    // The old room is reused only when it is at least the source count and no more than twice it.
    // For example, room 12 for 10 points is kept, but room 64 is dropped and 10 is allocated. This
    // way a copy never holds much more than it needs.
    if (m_Cap < other.m_Cnt || m_Cap > 2 * other.m_Cnt) {
        Release();
        // After Release the room is the inline 2, so a source of up to two points needs no
        // allocation.
        if (other.m_Cnt > m_Cap)
            Reallocate(other.m_Cnt);
    }
    // Append writes both the positions and the node bits from index 0. The room is already large
    // enough, so it never grows here.
    m_Cnt = 0;
    Append(other);
    return *this;
}

CSequentialPoint& CSequentialPoint::operator=(CSequentialPoint&& other) noexcept
{
    if (this != &other) {
        Release();
        TakeFrom(other);
    }
    return *this;
}

CSequentialPoint::~CSequentialPoint()
{
    if (!IsInline())
        ::operator delete(m_pPts);
}

void CSequentialPoint::Release()
{
    if (!IsInline())
        ::operator delete(m_pPts);
    m_pPts = InlinePts();
    m_Cnt = 0;
    m_Cap = kInlineCap;
}

void CSequentialPoint::TakeFrom(CSequentialPoint& other) noexcept
{
    // The inline buffer must be exactly a block of room 2: 2 × 16 bytes of positions plus one
    // 8-byte word of bits. Only then does copying m_Inline carry the node bits together with the
    // points.
    static_assert(kInlineBytes == BlockBytes(kInlineCap));
    // When other is inline, this list is already inline (a precondition of TakeFrom), so copying
    // the bytes is enough. When other is allocated, the block changes owner and other falls back
    // to its own inline buffer, so it never frees it.
    if (other.IsInline()) {
        std::memcpy(m_Inline, other.m_Inline, sizeof m_Inline);
    } else {
        m_pPts = other.m_pPts;
        m_Cap = other.m_Cap;
        other.m_pPts = other.InlinePts();
        other.m_Cap = kInlineCap;
    }
    m_Cnt = other.m_Cnt;
    other.m_Cnt = 0;
}

void CSequentialPoint::Reserve(int cnt)
{
    if (cnt > m_Cap)
        Reallocate(cnt);
}

// Doubling keeps repeated AddPt calls at amortised constant cost. For example, the third point in
// an inline list gives max(3, 4) = 4.
void CSequentialPoint::Grow(int cnt) { Reallocate(std::max(cnt, 2 * m_Cap)); }

void CSequentialPoint::Reallocate(int cap)
{
    auto* pNew = static_cast<Dbxy*>(::operator new(BlockBytes(cap)));
    // The node bits start right after the cap positions, so a block of room 3 is 48 bytes of
    // points plus one bit word (56 bytes).
    auto* pNewBits = reinterpret_cast<uint64_t*>(pNew + cap);
    // Every bit word is zeroed before the old ones are copied, so points added later start as
    // non-nodes until Put sets them.
    std::fill(pNewBits, pNewBits + (cap + kWordBits - 1) / kWordBits, uint64_t(0));
    if (m_Cnt > 0) {
        std::copy(m_pPts, m_pPts + m_Cnt, pNew);
        // Only the words that cover the current points are copied; the rest stay zero.
        std::copy(Bits(), Bits() + (m_Cnt + kWordBits - 1) / kWordBits, pNewBits);
    }
    if (!IsInline())
        ::operator delete(m_pPts);
    m_pPts = pNew;
    m_Cap = cap;
}

void CSequentialPoint::SetCoords(const std::vector<Dbxy>& coords, size_t& at)
{
    const size_t cnt = static_cast<size_t>(m_Cnt);
    // Nothing is written unless a full run of count coordinates remains from `at`. The node bits
    // are never touched.
    if (at > coords.size() || coords.size() - at < cnt)
        return;
    std::copy_n(coords.begin() + static_cast<std::ptrdiff_t>(at), cnt, m_pPts);
    at += cnt;
}

void CSequentialPoint::Append(const CSequentialPoint& other)
{
    if (other.m_Cnt == 0)
        return;
    const int first = m_Cnt;
    if (m_Cnt + other.m_Cnt > m_Cap)
        Grow(m_Cnt + other.m_Cnt);
    // The room is checked before first is used as the write position, so the copy always lands
    // inside the block.
    std::copy(other.m_pPts, other.m_pPts + other.m_Cnt, m_pPts + first);
    for (int i = 0; i < other.m_Cnt; ++i)
        SetNodeAt(first + i, other.IsNodeAt(i));
    m_Cnt += other.m_Cnt;
}

void CSequentialPoint::DelLastPt()
{
    if (m_Cnt > 0)
        --m_Cnt;
}

int CSequentialPoint::FindPt(const Dbxy& pt) const
{
    for (int i = 0; i < GetCount(); ++i) {
        const Dbxy p = m_pPts[i];
        if (IsEqual(p.x, pt.x) && IsEqual(p.y, pt.y))
            return i;
    }
    return -1;
}

void CSequentialPoint::DelNode(int idx)
{
    if (idx < 0 || idx >= GetCount() || !IsNodeAt(idx))
        return;
    // Each later point moves down one place together with its own node bit, so the flags stay with
    // their positions.
    for (int i = idx; i + 1 < m_Cnt; ++i)
        Put(i, m_pPts[i + 1], IsNodeAt(i + 1));
    --m_Cnt;
}

void CSequentialPoint::SetNodePt(int idx, double x, double y)
{
    if (idx < 0 || idx >= GetCount() || !IsNodeAt(idx))
        return;
    // A closed outline repeats its first node as a plain closing point: it moves along, or the shape opens.
    if (idx == 0 && GetCount() > 2 && GetLastPt() == GetFirstPt())
        m_pPts[m_Cnt - 1] = Dbxy(x, y);
    m_pPts[idx] = Dbxy(x, y);
}

void CSequentialPoint::InsertNode(int idx, double x, double y)
{
    if (idx < 0 || idx > GetCount())
        return;
    // The list grows only when it is full. The shift then moves the points at idx and after up one
    // place, starting from the end so that nothing is overwritten.
    if (m_Cnt == m_Cap)
        Grow(m_Cnt + 1);
    for (int i = m_Cnt; i > idx; --i)
        Put(i, m_pPts[i - 1], IsNodeAt(i - 1));
    Put(idx, Dbxy(x, y), true);
    ++m_Cnt;
}

bool CSequentialPoint::HasNodeInRect(const DbRect& rect) const
{
    for (int i = 0; i < m_Cnt; ++i)
        if (IsNodeAt(i) && IsPtInRect(m_pPts[i], rect))
            return true;
    return false;
}

void CSequentialPoint::Write(std::vector<TaggedValue>& values) const
{
    for (int i = 0; i < m_Cnt; ++i) {
        values.emplace_back(TAG_PT_BEGIN);
        values.emplace_back(TAG_PT_X, m_pPts[i].x);
        values.emplace_back(TAG_PT_Y, m_pPts[i].y);
        values.emplace_back(TAG_PT_NODE, IsNodeAt(i));
        values.emplace_back(TAG_PT_END);
    }
}

namespace {

// Records [idx, idx + 4] are a point record exactly as Write stores it; then the point is taken from them.
bool ReadWrittenPoint(const TaggedValueBlock& block, int idx, CDataPoint& pt)
{
    // The five records idx through idx + 4 must all lie inside the block before any of them is
    // read.
    if (idx + 4 > block.GetEndIdx())
        return false;
    const TaggedValue* p = &block.GetValue(idx);
    // Besides the tags, the kinds are checked, so a value stored as another type sends the block
    // down the general path instead of being read as a double or a flag.
    if (p[0].m_Tag != TAG_PT_BEGIN || p[1].m_Tag != TAG_PT_X || p[1].m_Kind != TaggedValue::KIND_DOUBLE ||
        p[2].m_Tag != TAG_PT_Y || p[2].m_Kind != TaggedValue::KIND_DOUBLE || p[3].m_Tag != TAG_PT_NODE ||
        p[3].m_Kind != TaggedValue::KIND_FLAG || p[4].m_Tag != TAG_PT_END)
        return false;
    pt = CDataPoint(p[1].m_Double, p[2].m_Double, p[3].m_bFlag);
    return true;
}

// The point records' open tags in the block: room for the points it holds.
int CountPtRecords(const TaggedValueBlock& block)
{
    int cnt = 0;
    for (int i = block.GetBeginIdx(); i <= block.GetEndIdx(); ++i)
        cnt += block.GetTag(i) == TAG_PT_BEGIN ? 1 : 0;
    return cnt;
}

}  // namespace

void CSequentialPoint::Read(const TaggedValueBlock& block)
{
    // The usual block holds its point records exactly as Write stores them: each is taken from its five
    // records in one step. Any other point record (optional records left out, others between, unpaired
    // tags) sends the whole block through the tag-by-tag pairing instead.
    const int oldCount = m_Cnt;
    // Room for every begin tag is reserved once, so both paths below append without reallocating.
    Reserve(oldCount + CountPtRecords(block));
    CDataPoint pt;
    int idx = block.GetBeginIdx();
    while (idx <= block.GetEndIdx()) {
        const int tag = block.GetTag(idx);
        // Records outside point records are skipped. A stray end tag reaches ReadWrittenPoint and
        // fails, because its first record is not a begin tag.
        if (tag != TAG_PT_BEGIN && tag != TAG_PT_END) {
            ++idx;
            continue;
        }
        if (!ReadWrittenPoint(block, idx, pt))
            break;
        AddPt(pt);
        idx += 5;
    }
    // The loop ended without a break, so every point record was read on the fast path.
    if (idx > block.GetEndIdx())
        return;
    // The points the fast path added are dropped so that the general path reads the whole block
    // again from the start, and no point is added twice.
    m_Cnt = oldCount;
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
    // Each segment is checked from its two end points. A list of 0 or 1 points has no segment, so
    // the result is the value of bAllInside.
    for (int i = 1; i < GetCount(); ++i) {
        const Dbxy a = m_pPts[i - 1];
        const Dbxy b = m_pPts[i];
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
    // As ExtendRect point by point: the first point sets the box, the others widen it.
    if (m_Cnt == 0)
        return DbRect();
    double left = m_pPts[0].x, right = left, bottom = m_pPts[0].y, top = bottom;
    for (int i = 1; i < m_Cnt; ++i) {
        const Dbxy& p = m_pPts[i];
        if (p.x < left)
            left = p.x;
        if (p.x > right)
            right = p.x;
        if (p.y < bottom)
            bottom = p.y;
        if (p.y > top)
            top = p.y;
    }
    return DbRect(left, right, top, bottom);
}

void CSequentialPoint::Transform(const CTransformPar& par)
{
    if (par.m_Type == CTransformPar::REVERSE) {
        // The two ends swap toward the middle, each point with its own node bit. With an odd count
        // the middle point stays where it is.
        for (int i = 0, j = m_Cnt - 1; i < j; ++i, --j) {
            const Dbxy pt = m_pPts[i];
            const bool bNode = IsNodeAt(i);
            Put(i, m_pPts[j], IsNodeAt(j));
            Put(j, pt, bNode);
        }
        return;
    }
    // A move, the most common transform, in one pass without the per-point dispatch (the same sums).
    if (par.m_Type == CTransformPar::MOVE) {
        for (int i = 0; i < m_Cnt; ++i) {
            m_pPts[i].x += par.m_Offset_x;
            m_pPts[i].y += par.m_Offset_y;
        }
        return;
    }
    for (int i = 0; i < m_Cnt; ++i) {
        // Only the position is written back, so the node bit of each point is kept.
        CDataPoint pt(m_pPts[i]);
        pt.Transform(par);
        m_pPts[i] = pt.GetPt();
    }
}

void CSequentialPoint::Draw(CDrawContext* pDC, const CPen& pen) const
{
    if (GetCount() < 2)
        return;
    // The previous pen is saved so it can be selected again after the last LineTo.
    const CPen old = pDC->SelectPen(pen);
    for (int i = 0; i < GetCount(); ++i) {
        const CPoint pt = g_pGlobalDrawMgr->DbxyToLogicPt(m_pPts[i]);
        // The first point only moves the pen, and each later point draws the segment from the one
        // before it.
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
        const Dbxy pt = m_pPts[i];
        if (i == cnt - 1 && IsEqual(pt.x, GetFirstPt().x) && IsEqual(pt.y, GetFirstPt().y))
            break;
        if (!IsNodeAt(i))
            continue;
        const COLORREF color = i == 0 ? g_pGlobalDrawMgr->GetFirstNodeColor() : g_pGlobalDrawMgr->GetNodeColor();
        DrawFillRect(pDC, color, g_pGlobalDrawMgr->GetPickRect(pt.x, pt.y, 1.0));
    }
}

void CSequentialPoint::GetLinesInRect(std::vector<DbLine>& lines, const DbRect& rect) const
{
    for (int i = 1; i < GetCount(); ++i)
        if (IsLineInRect(m_pPts[i - 1], m_pPts[i], rect))
            lines.emplace_back((*this)[i - 1], (*this)[i]);
}

void CSequentialPoint::GetCatchLinesInRect(std::vector<DbLine>& lines, const DbRect& rect) const
{
    // Every matching point is added as a segment of zero length from the point to itself.
    for (int i = 0; i < m_Cnt; ++i)
        if (IsPtInRect(m_pPts[i], rect))
            lines.emplace_back((*this)[i], (*this)[i]);
}

void CSequentialPoint::CollectPtData(std::vector<std::vector<Dbxy>>& data) const
{
    // The polyline is added first and then filled in place, so the points are copied only once.
    std::vector<Dbxy>& line = data.emplace_back();
    line.assign(m_pPts, m_pPts + m_Cnt);
}

void DrawDiagonalCross(CDrawContext* pDC, const CPen& pen, const DbRect& rect)
{
    // Each diagonal has two points, so it stays in the inline buffer and allocates nothing.
    CSequentialPoint line1;
    line1.AddPt(CDataPoint(rect.left, rect.top));
    line1.AddPt(CDataPoint(rect.right, rect.bottom));
    line1.Draw(pDC, pen);
    CSequentialPoint line2;
    line2.AddPt(CDataPoint(rect.right, rect.top));
    line2.AddPt(CDataPoint(rect.left, rect.bottom));
    line2.Draw(pDC, pen);
}
