// Scan conversion of rotated rectangles and ellipses, shared by the region constructors and the rasterisers.
#pragma once

#include <cstdint>

namespace lvx {

// Rotated rectangle: the corners T (top), R, B, L in order around it and the left/right edge of each row.
class CRectangleScan {
public:
    // Half sides hx, hy in whole pixels; corners at (trunc(cx + dx cos + dy sin), trunc(cy + dy cos - dx sin)).
    CRectangleScan(double cx, double cy, double phi, int hx, int hy);
    int TopRow() const { return m_T.row; }
    int BottomRow() const { return m_B.row; }
    // Left and right column of row y (TopRow() <= y <= BottomRow()); integer edge walks, never dividing by 0:
    // a horizontal edge gives its leftmost or rightmost column.
    void RowSpan(int y, int64_t& left, int64_t& right) const;

private:
    struct Corner {
        int col;
        int row;
    };
    static int64_t LeftEdge(const Corner& u, const Corner& v, int y);
    static int64_t RightEdge(const Corner& u, const Corner& v, int y);

    Corner m_T{}, m_R{}, m_B{}, m_L{};
};

// Ellipse of full axis lengths ra, rb turned by phi about a centre in column `column`; rows are offsets dy from
// the centre row.
class CEllipseScan {
public:
    CEllipseScan(double column, double phi, int ra, int rb);
    // Row offsets from the centre to scan, FirstDy() .. LastDy(); empty (FirstDy() > LastDy()) for a degenerate
    // ellipse.
    int64_t FirstDy() const { return m_FirstDy; }
    int64_t LastDy() const { return m_LastDy; }
    // Columns first .. last (inclusive) drawn in row row + dy; false when the row draws nothing.
    bool RowSpan(int64_t dy, int64_t& first, int64_t& last) const;

private:
    double m_Column;
    double m_a2 = 0;  // a^2, b^2: squared half axes
    double m_b2 = 0;
    double m_s = 0;
    double m_c = 0;
    double m_Q = 0;
    int64_t m_FirstDy = 1;
    int64_t m_LastDy = 0;
};

}  // namespace lvx
