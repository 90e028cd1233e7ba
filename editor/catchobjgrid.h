#pragma once
// The objects of a list bucketed on a grid by the box of their segments and snap points, so that the snap
// update visits only the objects near the cursor instead of every object of the drawing.
// NOTE: the grid shows the list as it was when it was built: its objects' positions and its membership. The
// snap drops it at every paint of the view (every change of the drawing repaints) and at every tool change,
// and rebuilds it when another list is current or the list's length changed. The objects' own segment tests
// and their selected flags are always read afresh.
#include "core/geometry.h"
#include "core/sptr.h"
#include "objects/datapoint.h"

#include <vector>

class CObjBase;
class CObjList;

class CCatchObjGrid {
public:
    void Clear();
    // What CObjList::GetLinesInRect gives: the segments with snap points of the list's objects that touch the
    // box, in list order, of selected objects only with bIncludeSel.
    void GetLinesInRect(const CObjList& list, std::vector<DbLine>& out, const DbRect& rect, bool bIncludeSel);
    bool IsBuilt() const { return m_bBuilt; }

private:
    // Cells an object covers, inclusive.
    struct CCellRange {
        int x0, x1, y0, y1;
    };

    bool IsBuiltFor(const CObjList& list) const;
    void Build(const CObjList& list);
    void SizeGrid();
    // Files every placed object under its cells (counted first, then filled into one array).
    void FillCells(const std::vector<CCellRange>& ranges);
    // Cell range covering the box (grown by the margin), clamped to the grid; false when it lies outside.
    bool GetCellRange(const DbRect& box, int& x0, int& x1, int& y0, int& y1) const;
    // Indexes of the objects whose cells the box touches, ascending, each once.
    void CollectCandidates(const DbRect& rect, std::vector<int>& idx) const;

    bool m_bBuilt = false;
    const CObjList* m_pList = nullptr;
    std::vector<Sptr<CObjBase>> m_Objs;  // list order
    std::vector<DbRect> m_Boxes;         // mm, the empty default box for an object without segments
    std::vector<int> m_Unplaced;         // visited on every query: no finite box, or one over too many cells
    std::vector<int> m_CellStart;  // per cell, the first of its entries in m_CellObjs; one more at the end
    std::vector<int> m_CellObjs;
    DbRect m_Extent;
    int m_Nx = 0;
    int m_Ny = 0;
    double m_CellW = 1.0;  // mm
    double m_CellH = 1.0;  // mm
};
