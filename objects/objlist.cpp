#include "objects/objlist.h"

#include "objects/globaldrawmgr.h"
#include "objects/objpline.h"
#include "objects/recordvalue.h"
#include "objects/taggedfile.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace {

constexpr double kJoinTol = 0.01;  // mm on each axis

bool IsJoinPt(const Dbxy& a, const Dbxy& b)
{
    return IsPtEqualTol(a.x, a.y, b.x, b.y, kJoinTol);
}

// The end points of the pieces of a join, hashed in cells twice the join tolerance wide: two ends that
// meet lie in the same or in neighbouring cells, so a search looks at the 3 x 3 cells around a point
// instead of at every piece.
class CJoinEndGrid {
public:
    explicit CJoinEndGrid(const std::vector<const CObjBase*>& pieces)
    {
        for (int i = 0; i < static_cast<int>(pieces.size()); ++i) {
            Add(i, pieces[i]->GetFirstPt());
            Add(i, pieces[i]->GetLastPt());
        }
    }

    // Calls f(piece) for every end that meets pt (a piece whose two ends meet it, twice).
    template <class F>
    void ForEachMeeting(const Dbxy& pt, F f) const
    {
        if (!std::isfinite(pt.x) || !std::isfinite(pt.y))
            return;
        const long long cx = CellOf(pt.x);
        const long long cy = CellOf(pt.y);
        for (long long dx = -1; dx <= 1; ++dx) {
            for (long long dy = -1; dy <= 1; ++dy) {
                auto it = m_Cells.find(Key(cx + dx, cy + dy));
                if (it == m_Cells.end())
                    continue;
                for (const Entry& e : it->second)
                    if (IsJoinPt(e.m_Pt, pt))
                        f(e.m_Piece);
            }
        }
    }

private:
    struct Entry {
        int m_Piece;
        Dbxy m_Pt;
    };

    static constexpr double kCellSize = 2.0 * kJoinTol;
    // Cells beyond this (points beyond about 10^13 mm) share the outermost cells; the exact test still
    // decides, so only the cost grows.
    static constexpr double kMaxCell = 1e15;

    static long long CellOf(double v)
    {
        return static_cast<long long>(std::clamp(std::floor(v / kCellSize), -kMaxCell, kMaxCell));
    }
    static unsigned long long Key(long long cx, long long cy)
    {
        return static_cast<unsigned long long>(cx) * 0x9E3779B97F4A7C15ull ^ static_cast<unsigned long long>(cy);
    }

    void Add(int piece, const Dbxy& pt)
    {
        // Non-finite ends meet nothing.
        if (std::isfinite(pt.x) && std::isfinite(pt.y))
            m_Cells[Key(CellOf(pt.x), CellOf(pt.y))].push_back(Entry{piece, pt});
    }

    std::unordered_map<unsigned long long, std::vector<Entry>> m_Cells;
};

} // namespace

void CObjList::AddPtToLastObj(const CDataPoint& pt)
{
    if (!m_ObjVec.empty())
        m_ObjVec.back()->AddPt(pt);
}

void CObjList::DelSelObj()
{
    std::erase_if(m_ObjVec, [](const Sptr<CObjBase>& obj) { return obj->IsSelected(); });
}

void CObjList::DelObj(const Sptr<CObjBase>& obj)
{
    auto it = std::find(m_ObjVec.begin(), m_ObjVec.end(), obj);
    if (it != m_ObjVec.end())
        m_ObjVec.erase(it);
}

void CObjList::DelLastObj()
{
    if (!m_ObjVec.empty())
        m_ObjVec.pop_back();
}

void CObjList::DelInvalidObj()
{
    std::erase_if(m_ObjVec, [](const Sptr<CObjBase>& obj) { return obj->HasTooFewPts(); });
}

CObjBase* CObjList::GetLastObj() const
{
    return m_ObjVec.empty() ? nullptr : m_ObjVec.back().GetPtr();
}

Sptr<CObjBase> CObjList::GetFirstSelObj() const
{
    for (const Sptr<CObjBase>& obj : m_ObjVec)
        if (obj->IsSelected())
            return obj;
    return Sptr<CObjBase>();
}

void CObjList::CopyObjTo(CObjList& target, bool bOnlySel) const
{
    for (const Sptr<CObjBase>& obj : m_ObjVec)
        if (!bOnlySel || obj->IsSelected())
            target.AddObj(obj);
}

void CObjList::CloneObjTo(CObjList& target, bool bOnlySel) const
{
    for (const Sptr<CObjBase>& obj : m_ObjVec)
        if (!bOnlySel || obj->IsSelected())
            target.AddNewObj(obj->Clone());
}

void CObjList::SaveObjList(std::vector<TaggedValue>& values) const
{
    // Room for the point records and a few records of each object, taken once, with a margin for the records
    // that the owners append after the list: a large drawing's list is filled without being moved again and
    // again, on large pages where the system grants them. Room never used costs no memory.
    size_t need = values.size();
    for (const Sptr<CObjBase>& obj : m_ObjVec)
        need += 5 * static_cast<size_t>(obj->GetPtCnt()) + 8;
    if (values.capacity() < need)
        ReserveRecordList(values, std::max(need + need / 4 + 1024, 2 * values.capacity()));
    SaveObjs(values, 0, m_ObjVec.size());
}

void CObjList::SaveObjs(std::vector<TaggedValue>& values, size_t from, size_t to) const
{
    for (size_t i = from; i < to; ++i) {
        values.emplace_back(TAG_OBJ_BEGIN);
        m_ObjVec[i]->Save(values);
        values.emplace_back(TAG_OBJ_END);
    }
}

void CObjList::LoadObjList(const TaggedValueBlock& block)
{
    std::vector<TaggedValueBlock> records;
    CTaggedFile().SplitBlock(block, records, TAG_OBJ_BEGIN, TAG_OBJ_END);
    if (g_pGlobalDrawMgr->IsClearBeforeLoad())
        Clear();
    for (const TaggedValueBlock& record : records)
        if (CObjBase* pObj = LoadObj(record))
            AddNewObj(pObj);
}

CObjBase* CObjList::LoadObj(const TaggedValueBlock& record)
{
    int type = 0;
    if (!FindRecordValue(record, TAG_OBJ_TYPE, type) || type == 0)
        return nullptr;
    CObjBase* pObj = CreateObjByType(type);
    if (pObj != nullptr)
        pObj->Load(record);
    return pObj;
}

void CObjList::TakeObjs(CObjList& loaded)
{
    if (g_pGlobalDrawMgr->IsClearBeforeLoad() || m_ObjVec.empty())
        m_ObjVec.swap(loaded.m_ObjVec);
    else
        m_ObjVec.insert(m_ObjVec.end(), loaded.m_ObjVec.begin(), loaded.m_ObjVec.end());
    loaded.Clear();
}

void CObjList::Draw(CDrawContext* pDC) const
{
    for (const Sptr<CObjBase>& obj : m_ObjVec) {
        if (obj->IsSelected())
            obj->DrawWithPen(pDC, g_pGlobalDrawMgr->GetSelObjPen());
        else
            obj->Draw(pDC);
    }
}

void CObjList::XorDraw(CDrawContext* pDC, bool bOnlySel) const
{
    const int oldRop = pDC->SetROP2(R2_XORPEN);
    for (const Sptr<CObjBase>& obj : m_ObjVec) {
        if (!bOnlySel)
            obj->DrawWithPen(pDC, g_pGlobalDrawMgr->GetXorPen());
        else if (obj->IsSelected())
            obj->DrawWithPen(pDC, g_pGlobalDrawMgr->GetSelObjPen());
    }
    pDC->SetROP2(oldRop);
}

void CObjList::XorDrawLastObj(CDrawContext* pDC) const
{
    if (m_ObjVec.empty())
        return;
    const int oldRop = pDC->SetROP2(R2_XORPEN);
    m_ObjVec.back()->DrawWithPen(pDC, g_pGlobalDrawMgr->GetXorPen());
    pDC->SetROP2(oldRop);
}

bool CObjList::HasSelObj() const
{
    return GetSelCount() > 0;
}

int CObjList::GetSelCount() const
{
    return static_cast<int>(
        std::count_if(m_ObjVec.begin(), m_ObjVec.end(), [](const Sptr<CObjBase>& obj) { return obj->IsSelected(); }));
}

bool CObjList::IsObjInRect(const DbRect& rect) const
{
    return !GetObjInRect(rect).IsNull();
}

bool CObjList::IsSelObjInRect(const DbRect& rect) const
{
    return std::any_of(m_ObjVec.begin(), m_ObjVec.end(), [&](const Sptr<CObjBase>& obj) {
        return obj->IsSelected() && obj->IsInRect(rect, false);
    });
}

bool CObjList::IsSelNodeInRect(const DbRect& rect) const
{
    return std::any_of(m_ObjVec.begin(), m_ObjVec.end(), [&](const Sptr<CObjBase>& obj) {
        return obj->IsSelected() && obj->HasNodeInRect(rect);
    });
}

Sptr<CObjBase> CObjList::GetObjInRect(const DbRect& rect) const
{
    for (const Sptr<CObjBase>& obj : m_ObjVec)
        if (obj->IsInRect(rect, false))
            return obj;
    return Sptr<CObjBase>();
}

Sptr<CObjBase> CObjList::GetObjByNodeInRect(const DbRect& rect) const
{
    for (const Sptr<CObjBase>& obj : m_ObjVec)
        if (obj->HasNodeInRect(rect))
            return obj;
    return Sptr<CObjBase>();
}

bool CObjList::SelectInRect(const DbRect& rect, bool bAllInside)
{
    bool bHit = false;
    for (const Sptr<CObjBase>& obj : m_ObjVec) {
        if (obj->IsInRect(rect, bAllInside)) {
            obj->SetSelected(true);
            bHit = true;
        }
    }
    return bHit;
}

void CObjList::SelectAll()
{
    for (const Sptr<CObjBase>& obj : m_ObjVec)
        obj->SetSelected(true);
}

void CObjList::NotSelectAll()
{
    for (const Sptr<CObjBase>& obj : m_ObjVec)
        obj->SetSelected(false);
}

void CObjList::InvertSelect()
{
    for (const Sptr<CObjBase>& obj : m_ObjVec)
        obj->SetSelected(!obj->IsSelected());
}

bool CObjList::GetSelRectObjBox(DbRect& out) const
{
    int cnt = 0;
    for (const Sptr<CObjBase>& obj : m_ObjVec) {
        if (obj->IsSelected() && obj->IsRectObj()) {
            out = obj->GetRect();
            ++cnt;
        }
    }
    return cnt == 1;
}

DbRect CObjList::GetRect(bool bOnlySel) const
{
    DbRect rect;
    for (const Sptr<CObjBase>& obj : m_ObjVec) {
        if (bOnlySel && !obj->IsSelected())
            continue;
        const DbRect box = obj->GetRect();
        // An object without points has the inverted default box; uniting it would add phantom corners.
        if (box.right < box.left && box.top < box.bottom)
            continue;
        if (rect.IsEmpty())
            rect = box;
        else
            UniteRect(rect, box);
    }
    return rect;
}

DbRect CObjList::GetObjRect(int idx) const
{
    return IsIndexValid(idx) ? m_ObjVec[idx]->GetRect() : DbRect();
}

void CObjList::Transform(const CTransformPar& par, bool bOnlySel)
{
    for (const Sptr<CObjBase>& obj : m_ObjVec)
        if (!bOnlySel || obj->IsSelected())
            obj->Transform(par);
}

void CObjList::TransformObj(const CTransformPar& par, int idx)
{
    if (idx == -1)
        Transform(par, false);
    else if (IsIndexValid(idx))
        m_ObjVec[idx]->Transform(par);
}

void CObjList::SetFirstObjNodePt(int idx, double x, double y)
{
    if (!m_ObjVec.empty())
        m_ObjVec.front()->SetNodePt(idx, x, y);
}

void CObjList::CollectPtData(std::vector<std::vector<Dbxy>>& data, bool bOnlySel) const
{
    for (const Sptr<CObjBase>& obj : m_ObjVec)
        if (!bOnlySel || obj->IsSelected())
            obj->CollectPtData(data);
}

void CObjList::CreatFill(const CFillPar& par, bool bOnlySel)
{
    for (const Sptr<CObjBase>& obj : m_ObjVec)
        if (!bOnlySel || obj->IsSelected())
            obj->CreatFill(par);
}

void CObjList::GetLinesInRect(std::vector<DbLine>& lines, const DbRect& rect, bool bIncludeSel) const
{
    for (const Sptr<CObjBase>& obj : m_ObjVec)
        if (bIncludeSel || !obj->IsSelected())
            obj->GetLinesInRect(lines, rect, true);
}

void CObjList::ResetSortFlag()
{
    for (const Sptr<CObjBase>& obj : m_ObjVec)
        obj->SetSorted(false);
}

CObjPline* CObjList::JoinObj() const
{
    std::vector<const CObjBase*> pieces;
    for (const Sptr<CObjBase>& obj : m_ObjVec) {
        if (!obj->IsSelected())
            continue;
        // An object without outline points (a composite, a text) has no ends to join.
        if (obj->GetPtCnt() == 0)
            return nullptr;
        pieces.push_back(obj.GetPtr());
    }
    if (pieces.empty())
        return nullptr;

    const CJoinEndGrid grid(pieces);
    const auto meetsOther = [&](int piece, const Dbxy& pt) {
        bool bMeets = false;
        grid.ForEachMeeting(pt, [&](int other) { bMeets = bMeets || other != piece; });
        return bMeets;
    };

    // The chain starts at the first piece with a free end, read so that the free end comes first; a closed
    // ring of pieces has none and starts at the first piece, read forward.
    const int cnt = static_cast<int>(pieces.size());
    int start = 0;
    bool bReverse = false;
    for (int i = 0; i < cnt; ++i) {
        const bool bFirstFree = !meetsOther(i, pieces[i]->GetFirstPt());
        const bool bLastFree = !meetsOther(i, pieces[i]->GetLastPt());
        if (bFirstFree && bLastFree)
            return nullptr;
        if (bFirstFree || bLastFree) {
            start = i;
            bReverse = !bFirstFree;
            break;
        }
    }

    auto* pJoined = new CObjPline;
    pJoined->AppendObjPts(*pieces[start], bReverse);
    std::vector<bool> used(cnt, false);
    used[start] = true;
    int usedCnt = 1;
    Dbxy end = pJoined->GetLastPt();
    // Passes over the pieces in list order: within a pass the next piece is the first unused one after the
    // last taken that meets the running end; a new pass starts again at the first piece.
    int pos = -1;
    while (usedCnt < cnt) {
        int nextAfter = -1;
        int nextAny = -1;
        grid.ForEachMeeting(end, [&](int piece) {
            if (used[piece])
                return;
            if (piece > pos && (nextAfter < 0 || piece < nextAfter))
                nextAfter = piece;
            if (nextAny < 0 || piece < nextAny)
                nextAny = piece;
        });
        const int next = nextAfter >= 0 ? nextAfter : nextAny;
        if (next < 0)
            break;
        const CObjBase& piece = *pieces[next];
        const bool bForward = IsJoinPt(piece.GetFirstPt(), end);
        pJoined->AppendObjPts(piece, !bForward);
        end = bForward ? piece.GetLastPt() : piece.GetFirstPt();
        used[next] = true;
        ++usedCnt;
        pos = next;
    }
    if (usedCnt < cnt) {
        delete pJoined;
        return nullptr;
    }
    return pJoined;
}

CPropertyGridProperty* CObjList::CreatSelObjSpecialProperty(CModule* pOwner) const
{
    if (GetSelCount() != 1)
        return nullptr;
    return GetFirstSelObj()->CreatSpecialProperty(pOwner);
}

void CObjList::OnSelObjSpecialPropertyChanged() const
{
    if (GetSelCount() == 1)
        GetFirstSelObj()->OnSpecialPropertyChanged();
}
