#pragma once
// A grid of the drawing objects' boxes, built once for a collection over many mark areas, so that each area
// looks only at the objects whose box overlaps its own instead of at every object.
#include "core/geometry.h"
#include "core/sptr.h"

#include <vector>

class CObjBase;

class CObjBoxIndex {
public:
    // The objects must stay unchanged while the index is used.
    explicit CObjBoxIndex(const std::vector<Sptr<CObjBase>>& objs);

    // Indices into the object list, ascending, of every object whose box overlaps the box (edges included).
    // Objects without points have no box and never appear.
    void Query(const DbRect& rect, std::vector<int>& out) const;

    // The box of object i as the index saw it.
    const DbRect& GetBox(int i) const { return m_Boxes[i]; }

    static bool IsBoxOverlap(const DbRect& a, const DbRect& b);

private:
    // Calls f(cell) for every cell the object's box covers; false (and no calls) when it covers too many.
    template <class F>
    bool ForEachCell(const DbRect& box, F f) const;
    int CellCol(double x) const;
    int CellRow(double y) const;

    std::vector<DbRect> m_Boxes;
    DbRect m_Bounds;
    int m_Cols = 0;
    int m_Rows = 0;
    double m_CellW = 1.0;  // mm
    double m_CellH = 1.0;  // mm
    // Object indices of all cells back to back, row-major; cell k holds m_CellObjs[m_CellStart[k] ..
    // m_CellStart[k + 1]).
    std::vector<int> m_CellStart;
    std::vector<int> m_CellObjs;
    std::vector<int> m_Large;               // objects spanning too many cells: checked by every query
};
