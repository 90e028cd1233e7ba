/*
 * Buckets a list's objects on a uniform grid over their joint extent, so that a rectangle query
 * tests only the objects filed in the cells it touches. Build measures each object's box from its
 * segments, sizes the grid and works out each object's cell range. FillCells then stores the
 * ranges as one counted array, where m_CellStart gives offsets into m_CellObjs. Objects without a
 * valid box, or spanning too many cells, go to m_Unplaced and are returned by every query.
 * GetLinesInRect rebuilds first whenever the list's address or length differs from the built one.
 */
#include "editor/catchobjgrid.h"

#include "objects/objlist.h"

#include <algorithm>
#include <cmath>

namespace {

// Segment tests accept points a hair outside a box; boxes are grown by this much so none is missed.
constexpr double kBoxMargin = 0.001;  // mm
// Every segment that fits in these limits is found (coordinates far beyond any machine).
constexpr double kWorldLimit = 1.0e9;  // mm
// Caps each grid side, so m_CellStart never holds more than 2048 × 2048 + 1 entries.
constexpr int kMaxGridSide = 2048;
// An object spanning more cells is visited on every query instead.
constexpr long kMaxCellsPerObj = 256;

// Finite and not inverted (a single point is a valid box).
bool IsValidBox(const DbRect& box)
{
    return std::isfinite(box.left) && std::isfinite(box.right) && std::isfinite(box.top)
           && std::isfinite(box.bottom) && box.left <= box.right && box.bottom <= box.top;
}

bool IsBoxApart(const DbRect& a, const DbRect& b)
{
    return a.right + kBoxMargin < b.left || b.right + kBoxMargin < a.left || a.top + kBoxMargin < b.bottom
           || b.top + kBoxMargin < a.bottom;
}

// The box of everything the object offers the snap; `lines` is scratch space.
DbRect GetSnapBox(const CObjBase& obj, std::vector<DbLine>& lines)
{
    lines.clear();
    // Asks for everything within the world limit, so the box covers every segment the object can
    // return to a query inside that limit.
    obj.GetLinesInRect(lines, DbRect(-kWorldLimit, kWorldLimit, kWorldLimit, -kWorldLimit), true);
    DbRect box;
    for (const DbLine& line : lines) {
        ExtendRect(box, line.m_pt1.GetPt());
        ExtendRect(box, line.m_pt2.GetPt());
    }
    return box;
}

} // namespace

void CCatchObjGrid::Clear()
{
    m_bBuilt = false;
    m_pList = nullptr;
    m_Objs.clear();
    m_Boxes.clear();
    m_Unplaced.clear();
    m_CellStart.clear();
    m_CellObjs.clear();
}

bool CCatchObjGrid::IsBuiltFor(const CObjList& list) const
{
    // Only the list's address and length are compared; a list edited in place to the same length
    // still counts as built.
    return m_bBuilt && m_pList == &list && m_Objs.size() == list.GetObjVec().size();
}

void CCatchObjGrid::GetLinesInRect(const CObjList& list, std::vector<DbLine>& out, const DbRect& rect,
                                   bool bIncludeSel)
{
    if (!IsBuiltFor(list))
        Build(list);
    std::vector<int> candidates;
    CollectCandidates(rect, candidates);
    for (int idx : candidates) {
        const CObjBase& obj = *m_Objs[idx];
        if (!bIncludeSel && obj.IsSelected())
            continue;
        // The grid only narrows the objects down; each object's own test still picks which of its
        // segments touch the rect.
        obj.GetLinesInRect(out, rect, true);
    }
}

void CCatchObjGrid::Build(const CObjList& list)
{
    Clear();
    m_pList = &list;
    m_Objs = list.GetObjVec();
    m_Boxes.reserve(m_Objs.size());
    m_Extent = DbRect();
    std::vector<DbLine> scratch;
    for (const Sptr<CObjBase>& obj : m_Objs) {
        // A null object keeps the default box, and the check below leaves it out of the extent.
        m_Boxes.push_back(obj.IsNull() ? DbRect() : GetSnapBox(*obj, scratch));
        if (IsValidBox(m_Boxes.back()))
            UniteRect(m_Extent, m_Boxes.back());
    }
    SizeGrid();
    // x1 < x0 is an empty range, so FillCells files nothing for null or unplaced objects.
    std::vector<CCellRange> ranges(m_Objs.size(), CCellRange{0, -1, 0, -1});
    for (size_t i = 0; i < m_Objs.size(); ++i) {
        if (m_Objs[i].IsNull())
            continue;
        CCellRange& r = ranges[i];
        if (!IsValidBox(m_Boxes[i]) || !GetCellRange(m_Boxes[i], r.x0, r.x1, r.y0, r.y1)
            || static_cast<long>(r.x1 - r.x0 + 1) * (r.y1 - r.y0 + 1) > kMaxCellsPerObj) {
            r = CCellRange{0, -1, 0, -1};
            m_Unplaced.push_back(static_cast<int>(i));
        }
    }
    FillCells(ranges);
    m_bBuilt = true;
}

void CCatchObjGrid::FillCells(const std::vector<CCellRange>& ranges)
{
    // One count per cell plus one, so cell c's entries run from m_CellStart[c] to m_CellStart[c +
    // 1].
    m_CellStart.assign(static_cast<size_t>(m_Nx) * m_Ny + 1, 0);
    const auto forEachCell = [this, &ranges](auto func) {
        for (size_t i = 0; i < ranges.size(); ++i)
            for (int y = ranges[i].y0; y <= ranges[i].y1; ++y)
                for (int x = ranges[i].x0; x <= ranges[i].x1; ++x)
                    func(static_cast<size_t>(y) * m_Nx + x, static_cast<int>(i));
    };
    // Counts land one slot ahead; the prefix sum below turns them into starts. Counts [2, 0, 1]
    // become starts [0, 2, 2, 3].
    forEachCell([this](size_t cell, int) { ++m_CellStart[cell + 1]; });
    for (size_t c = 1; c < m_CellStart.size(); ++c)
        m_CellStart[c] += m_CellStart[c - 1];
    m_CellObjs.resize(m_CellStart.back());
    // A write cursor per cell, starting at each cell's first slot and advancing with each object
    // filed there.
    std::vector<int> next(m_CellStart.begin(), m_CellStart.end() - 1);
    forEachCell([this, &next](size_t cell, int obj) { m_CellObjs[next[cell]++] = obj; });
}

void CCatchObjGrid::SizeGrid()
{
    m_Nx = m_Ny = 1;
    // The floor keeps a zero width or height, such as objects all on one vertical line, from
    // dividing by zero.
    const double w = std::max(m_Extent.Width(), kBoxMargin);
    const double h = std::max(m_Extent.Height(), kBoxMargin);
    if (IsValidBox(m_Extent) && !m_Objs.empty()) {
        // About one object a cell, the cells as square as the extent allows.
        const double side = std::sqrt(w * h / static_cast<double>(m_Objs.size()));
        m_Nx = static_cast<int>(std::clamp(std::ceil(w / side), 1.0, static_cast<double>(kMaxGridSide)));
        m_Ny = static_cast<int>(std::clamp(std::ceil(h / side), 1.0, static_cast<double>(kMaxGridSide)));
    }
    m_CellW = w / m_Nx;
    m_CellH = h / m_Ny;
}

bool CCatchObjGrid::GetCellRange(const DbRect& box, int& x0, int& x1, int& y0, int& y1) const
{
    if (!IsValidBox(m_Extent) || IsBoxApart(box, m_Extent))
        return false;
    const auto cell = [](double v, double origin, double size, int cnt) {
        const double i = std::floor((v - origin) / size);
        // Coordinates outside the extent clamp to the edge cells. A box edge exactly on the
        // extent's right gives index Nx, which becomes Nx − 1.
        return static_cast<int>(std::clamp(i, 0.0, static_cast<double>(cnt - 1)));
    };
    x0 = cell(box.left - kBoxMargin, m_Extent.left, m_CellW, m_Nx);
    x1 = cell(box.right + kBoxMargin, m_Extent.left, m_CellW, m_Nx);
    y0 = cell(box.bottom - kBoxMargin, m_Extent.bottom, m_CellH, m_Ny);
    y1 = cell(box.top + kBoxMargin, m_Extent.bottom, m_CellH, m_Ny);
    return true;
}

void CCatchObjGrid::CollectCandidates(const DbRect& rect, std::vector<int>& idx) const
{
    // Unplaced objects are candidates for every query, whatever the rect.
    idx = m_Unplaced;
    int x0, x1, y0, y1;
    if (GetCellRange(rect, x0, x1, y0, y1)) {
        for (int y = y0; y <= y1; ++y) {
            for (int x = x0; x <= x1; ++x) {
                const size_t cell = static_cast<size_t>(y) * m_Nx + x;
                for (int k = m_CellStart[cell]; k < m_CellStart[cell + 1]; ++k)
                    if (!IsBoxApart(m_Boxes[m_CellObjs[k]], rect))
                        idx.push_back(m_CellObjs[k]);
            }
        }
    }
    // An object filed in several touched cells is pushed once for each. Sorting and removing
    // duplicates restores list order, so output matches CObjList::GetLinesInRect.
    std::sort(idx.begin(), idx.end());
    idx.erase(std::unique(idx.begin(), idx.end()), idx.end());
}
