#include "marking/objboxindex.h"

#include "objects/objbase.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int kMaxCellsPerAxis = 1024;
// An object whose box covers more cells than this is kept apart instead of in every cell.
constexpr int kMaxCellsPerObj = 64;

}  // namespace

bool CObjBoxIndex::IsBoxOverlap(const DbRect& a, const DbRect& b)
{
    return a.left <= b.right && b.left <= a.right && a.bottom <= b.top && b.bottom <= a.top;
}

CObjBoxIndex::CObjBoxIndex(const std::vector<Sptr<CObjBase>>& objs)
{
    m_Boxes.reserve(objs.size());
    bool bAnyBox = false;
    for (const Sptr<CObjBase>& obj : objs) {
        const bool bHasBox = obj->GetPtCnt() > 0;
        const DbRect box = bHasBox ? obj->GetRect() : DbRect();
        if (bHasBox) {
            ExtendRect(m_Bounds, box.left, box.bottom);
            ExtendRect(m_Bounds, box.right, box.top);
            bAnyBox = true;
        }
        m_Boxes.push_back(box);
    }
    if (!bAnyBox)
        return;
    const int perAxis = std::clamp(static_cast<int>(std::sqrt(static_cast<double>(objs.size()))), 1,
                                   kMaxCellsPerAxis);
    m_Cols = m_Rows = perAxis;
    m_CellW = std::max(m_Bounds.Width() / m_Cols, 1e-9);
    m_CellH = std::max(m_Bounds.Height() / m_Rows, 1e-9);
    m_Cells.resize(static_cast<size_t>(m_Cols) * m_Rows);
    for (int i = 0; i < static_cast<int>(m_Boxes.size()); ++i) {
        if (objs[i]->GetPtCnt() == 0)
            continue;
        const DbRect& box = m_Boxes[i];
        const int c0 = CellCol(box.left), c1 = CellCol(box.right);
        const int r0 = CellRow(box.bottom), r1 = CellRow(box.top);
        if ((c1 - c0 + 1) * (r1 - r0 + 1) > kMaxCellsPerObj) {
            m_Large.push_back(i);
            continue;
        }
        for (int r = r0; r <= r1; ++r)
            for (int c = c0; c <= c1; ++c)
                m_Cells[static_cast<size_t>(r) * m_Cols + c].push_back(i);
    }
}

int CObjBoxIndex::CellCol(double x) const
{
    return std::clamp(static_cast<int>(std::floor((x - m_Bounds.left) / m_CellW)), 0, m_Cols - 1);
}

int CObjBoxIndex::CellRow(double y) const
{
    return std::clamp(static_cast<int>(std::floor((y - m_Bounds.bottom) / m_CellH)), 0, m_Rows - 1);
}

void CObjBoxIndex::Query(const DbRect& rect, std::vector<int>& out) const
{
    out.clear();
    if (m_Cells.empty() || !IsBoxOverlap(rect, m_Bounds))
        return;
    const int c0 = CellCol(rect.left), c1 = CellCol(rect.right);
    const int r0 = CellRow(rect.bottom), r1 = CellRow(rect.top);
    for (int r = r0; r <= r1; ++r)
        for (int c = c0; c <= c1; ++c)
            for (int i : m_Cells[static_cast<size_t>(r) * m_Cols + c])
                if (IsBoxOverlap(rect, m_Boxes[i]))
                    out.push_back(i);
    for (int i : m_Large)
        if (IsBoxOverlap(rect, m_Boxes[i]))
            out.push_back(i);
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
}
