/*
 * Builds a uniform grid over the bounds of all object boxes. Each object's index goes into every
 * cell its box covers, and the cells are packed back to back through a start-offset table. Objects
 * covering too many cells go into a separate list. Query gathers candidates from the cells its box
 * covers and from that list, keeps those whose boxes really overlap, then sorts the indices and
 * removes duplicates.
 */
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
    // The comparisons use <=, so boxes that only touch along an edge or at a corner count as
    // overlapping.
    return a.left <= b.right && b.left <= a.right && a.bottom <= b.top && b.bottom <= a.top;
}

template <class F>
bool CObjBoxIndex::ForEachCell(const DbRect& box, F f) const
{
    const int c0 = CellCol(box.left), c1 = CellCol(box.right);
    const int r0 = CellRow(box.bottom), r1 = CellRow(box.top);
    if ((c1 - c0 + 1) * (r1 - r0 + 1) > kMaxCellsPerObj)
        return false;
    for (int r = r0; r <= r1; ++r)
        for (int c = c0; c <= c1; ++c)
            f(static_cast<size_t>(r) * m_Cols + c);
    return true;
}

CObjBoxIndex::CObjBoxIndex(const std::vector<Sptr<CObjBase>>& objs)
{
    m_Boxes.reserve(objs.size());
    bool bAnyBox = false;
    for (const Sptr<CObjBase>& obj : objs) {
        const bool bHasBox = obj->GetPtCnt() > 0;
        const DbRect box = bHasBox ? obj->GetRect() : DbRect();
        // Objects without points still get a default box. This keeps m_Boxes aligned index for
        // index with objs, but such boxes never widen m_Bounds or enter the grid.
        if (bHasBox) {
            ExtendRect(m_Bounds, box.left, box.bottom);
            ExtendRect(m_Bounds, box.right, box.top);
            bAnyBox = true;
        }
        m_Boxes.push_back(box);
    }
    // With no box at all, m_CellStart stays empty, and Query then returns nothing.
    if (!bAnyBox)
        return;
    // The grid is square, with the square root of the object count per side. For example, 100
    // objects give 10 by 10, and more than about a million give 1024 by 1024.
    const int perAxis = std::clamp(static_cast<int>(std::sqrt(static_cast<double>(objs.size()))), 1,
                                   kMaxCellsPerAxis);
    m_Cols = m_Rows = perAxis;
    // The 1e-9 floor keeps the divisions in CellCol and CellRow finite when every box shares one x
    // or one y.
    m_CellW = std::max(m_Bounds.Width() / m_Cols, 1e-9);
    m_CellH = std::max(m_Bounds.Height() / m_Rows, 1e-9);
    const size_t cellCnt = static_cast<size_t>(m_Cols) * m_Rows;
    // Two passes: count the objects of each cell, then place them.
    std::vector<int> counts(cellCnt + 1, 0);
    for (int i = 0; i < static_cast<int>(m_Boxes.size()); ++i) {
        if (objs[i]->GetPtCnt() == 0)
            continue;
        // The second pass calls ForEachCell again with the same box, so a refused object makes no
        // calls there either. It is never placed in a cell.
        if (!ForEachCell(m_Boxes[i], [&](size_t cell) { ++counts[cell]; }))
            m_Large.push_back(i);
    }
    m_CellStart.assign(cellCnt + 1, 0);
    // A prefix sum: counts 2, 0, 3 give the starts 0, 2, 2, 5.
    for (size_t k = 0; k < cellCnt; ++k)
        m_CellStart[k + 1] = m_CellStart[k] + counts[k];
    m_CellObjs.resize(m_CellStart[cellCnt]);
    // These are write positions, one per cell. Because i ascends, each cell's indices are stored
    // in ascending order.
    std::vector<int> fill(m_CellStart.begin(), m_CellStart.end() - 1);
    for (int i = 0; i < static_cast<int>(m_Boxes.size()); ++i) {
        if (objs[i]->GetPtCnt() != 0)
            ForEachCell(m_Boxes[i], [&](size_t cell) { m_CellObjs[fill[cell]++] = i; });
    }
}

int CObjBoxIndex::CellCol(double x) const
{
    // Coordinates outside the bounds clamp to the edge cells. With the left bound at 0 and a cell
    // width of 10, x = 25 gives column 2, and x = -5 gives column 0.
    return std::clamp(static_cast<int>(std::floor((x - m_Bounds.left) / m_CellW)), 0, m_Cols - 1);
}

int CObjBoxIndex::CellRow(double y) const
{
    return std::clamp(static_cast<int>(std::floor((y - m_Bounds.bottom) / m_CellH)), 0, m_Rows - 1);
}

void CObjBoxIndex::Query(const DbRect& rect, std::vector<int>& out) const
{
    out.clear();
    if (m_CellStart.empty() || !IsBoxOverlap(rect, m_Bounds))
        return;
    const int c0 = CellCol(rect.left), c1 = CellCol(rect.right);
    const int r0 = CellRow(rect.bottom), r1 = CellRow(rect.top);
    for (int r = r0; r <= r1; ++r) {
        for (int c = c0; c <= c1; ++c) {
            const size_t cell = static_cast<size_t>(r) * m_Cols + c;
            for (int k = m_CellStart[cell]; k < m_CellStart[cell + 1]; ++k)
                if (IsBoxOverlap(rect, m_Boxes[m_CellObjs[k]]))
                    out.push_back(m_CellObjs[k]);
        }
    }
    for (int i : m_Large)
        if (IsBoxOverlap(rect, m_Boxes[i]))
            out.push_back(i);
    // An object covering several cells is found once in each, so sort and unique leave every index
    // once, in ascending order.
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
}
