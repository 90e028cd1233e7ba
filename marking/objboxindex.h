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

    static bool IsBoxOverlap(const DbRect& a, const DbRect& b);

private:
    int CellCol(double x) const;
    int CellRow(double y) const;

    std::vector<DbRect> m_Boxes;
    DbRect m_Bounds;
    int m_Cols = 0;
    int m_Rows = 0;
    double m_CellW = 1.0;  // mm
    double m_CellH = 1.0;  // mm
    std::vector<std::vector<int>> m_Cells;  // row-major object indices
    std::vector<int> m_Large;               // objects spanning too many cells: checked by every query
};
