/*
 * Rasterises rotated rectangles and ellipses into a byte grid, setting covered cells to 1. Each
 * scanner works out which rows the shape covers and the column span of each row. The C entry
 * points clip those rows to the grid and fill each span through DrawSpan. CRectangleScan walks
 * integer edges between its four ordered corners, while CEllipseScan solves the ellipse's
 * quadratic row by row.
 */
#include "shapescan.h"

#include "lvxmath.h"
#include "regionops.h"

#include <algorithm>
#include <cmath>

namespace lvx {

namespace {

// Keeps scans of absurd shapes finite: no region coordinate lies beyond int16.
constexpr double kScanLimit = 1.0e6;

// Clamping before the cast keeps the int64 conversion defined for huge or infinite values.
int64_t Saturated(double v)
{
    return static_cast<int64_t>(std::clamp(v, -kScanLimit, kScanLimit));
}

}  // namespace

CRectangleScan::CRectangleScan(double cx, double cy, double phi, int hx, int hy)
{
    const double c = std::cos(phi);
    const double s = std::sin(phi);
    auto corner = [&](int dx, int dy) {
        // Corners are truncated toward zero; for phi 0, cx 10, cy 5, hx 3, hy 2, corner(-3, -2)
        // gives column 7, row 3.
        return Corner{TruncToInt(cx + dx * c + dy * s), TruncToInt(cy + dy * c - dx * s)};
    };
    const Corner p[4] = {corner(-hx, -hy), corner(hx, -hy), corner(hx, hy), corner(-hx, hy)};
    // On a tie for the smallest row, the earliest corner in p wins, so T, R, B, L keep p's cyclic
    // order.
    int top = 0;
    for (int i = 1; i < 4; ++i)
        if (p[i].row < p[top].row)
            top = i;
    m_T = p[top];
    m_R = p[(top + 1) % 4];
    m_B = p[(top + 2) % 4];
    m_L = p[(top + 3) % 4];
}

int64_t CRectangleScan::LeftEdge(const Corner& u, const Corner& v, int y)
{
    if (u.row == v.row)
        return std::min(u.col, v.col);
    // Linear interpolation with integer division truncating toward zero: u (col 0, row 0), v (col
    // 4, row 8), y 4 gives 4 + 16 / -8 = 2.
    return v.col + (static_cast<int64_t>(y) - v.row) * (static_cast<int64_t>(u.col) - v.col) /
                       (static_cast<int64_t>(u.row) - v.row);
}

int64_t CRectangleScan::RightEdge(const Corner& u, const Corner& v, int y)
{
    if (u.row == v.row)
        return std::max(u.col, v.col);
    // Non-horizontal edges are walked the same way for both sides.
    return LeftEdge(u, v, y);
}

void CRectangleScan::RowSpan(int y, int64_t& left, int64_t& right) const
{
    // The corner-row comparison decides whether a row level with a side corner takes the upper or
    // the lower edge on each side.
    if (m_L.row < m_R.row) {
        left = y < m_L.row ? LeftEdge(m_T, m_L, y) : LeftEdge(m_L, m_B, y);
        right = y <= m_R.row ? RightEdge(m_T, m_R, y) : RightEdge(m_R, m_B, y);
    } else {
        left = y <= m_L.row ? LeftEdge(m_T, m_L, y) : LeftEdge(m_L, m_B, y);
        right = y < m_R.row ? RightEdge(m_T, m_R, y) : RightEdge(m_R, m_B, y);
    }
}

CEllipseScan::CEllipseScan(double column, double phi, int ra, int rb) : m_Column(column)
{
    if (ra <= 0 || rb <= 0)
        return;
    // ra and rb are full axis lengths, so the squared half axes come from their halves.
    const double a = ra * 0.5;
    const double b = rb * 0.5;
    m_a2 = a * a;
    m_b2 = b * b;
    m_s = std::sin(phi);
    m_c = std::cos(phi);
    // m_Q is the coefficient of the squared column offset in the rotated ellipse equation; RowSpan
    // reuses it.
    m_Q = m_c * m_c / m_a2 + m_s * m_s / m_b2;
    const double X = 2 * m_s * m_c * (1 / m_a2 - 1 / m_b2);
    const double p = m_s * X / (2 * m_Q) + m_c;
    const double q = m_c * X / (2 * m_Q) - m_s;
    const double h = std::sqrt(1 / (p * p / m_b2 + q * q / m_a2));
    // A non-finite reach leaves the defaults 1 .. 0, so no row is scanned.
    if (!std::isfinite(h))
        return;
    m_FirstDy = Saturated(std::trunc(-h));
    m_LastDy = Saturated(std::floor(h));
}

bool CEllipseScan::RowSpan(int64_t dy, int64_t& first, int64_t& last) const
{
    const double y = static_cast<double>(dy);
    const double u = 2 * y * m_s * m_c * (1 / m_b2 - 1 / m_a2);
    // The negated test also rejects a NaN discriminant.
    const double disc = u * u - 4 * m_Q * ((m_s * m_s / m_a2 + m_c * m_c / m_b2) * y * y - 1);
    if (!(disc >= 0))
        return false;
    const double v = std::sqrt(disc);
    // A row touching the ellipse at a single point draws nothing.
    if (v < 1e-10)
        return false;
    first = Saturated((-u - v) / (2 * m_Q) + m_Column);
    // Subtracting 1 leaves out the column of the right root.
    last = Saturated((v - u) / (2 * m_Q) + m_Column) - 1;
    return first <= last;
}

}  // namespace lvx

namespace {

// Sets grid bytes of the columns first .. last of row y, only inside the grid.
void DrawSpan(unsigned char* grid, int height, int width, int col0, int row0, int64_t y, int64_t first, int64_t last)
{
    const int64_t gy = y - row0;
    if (gy < 0 || gy >= height)
        return;
    // Clipping to 0 .. width - 1 keeps writes inside the grid even for spans far off it.
    const int64_t from = std::max<int64_t>(first - col0, 0);
    const int64_t to = std::min<int64_t>(last - col0, static_cast<int64_t>(width) - 1);
    for (int64_t x = from; x <= to; ++x)
        grid[gy * width + x] = 1;
}

}  // namespace

extern "C" {

int rectangle2binregion(const int* column, const int* row, const double* phi, const int* ra, const int* rb,
                        unsigned char* grid, int height, int width, int col0, int row0)
{
    if (!column || !row || !phi || !ra || !rb || !grid || height <= 0 || width <= 0)
        return 1;
    // Integer halving drops the odd pixel, so ra 5 gives half side 2.
    const lvx::CRectangleScan scan(*column, *row, *phi, *ra / 2, *rb / 2);
    const int64_t from = std::max<int64_t>(scan.TopRow(), row0);
    // The bottom corner's row is excluded, just as DrawSpan below stops one column before each
    // right edge.
    const int64_t to = std::min<int64_t>(static_cast<int64_t>(scan.BottomRow()) - 1,
                                         static_cast<int64_t>(row0) + height - 1);
    for (int64_t y = from; y <= to; ++y) {
        int64_t left = 0;
        int64_t right = 0;
        scan.RowSpan(static_cast<int>(y), left, right);
        DrawSpan(grid, height, width, col0, row0, y, left, right - 1);
    }
    return 1;
}

int ellipse2binregion(const int* column, const int* row, const double* phi, const int* ra, const int* rb,
                      unsigned char* grid, int height, int width, int col0, int row0)
{
    if (!column || !row || !phi || !ra || !rb || !grid || height <= 0 || width <= 0)
        return 1;
    const lvx::CEllipseScan scan(*column, *phi, *ra, *rb);
    // Row offsets are clipped so that row + dy stays within row0 .. row0 + height - 1.
    const int64_t from = std::max<int64_t>(scan.FirstDy(), static_cast<int64_t>(row0) - *row);
    const int64_t to = std::min<int64_t>(scan.LastDy(), static_cast<int64_t>(row0) + height - 1 - *row);
    for (int64_t dy = from; dy <= to; ++dy) {
        int64_t first = 0;
        int64_t last = 0;
        if (scan.RowSpan(dy, first, last))
            DrawSpan(grid, height, width, col0, row0, *row + dy, first, last);
    }
    return 1;
}

}  // extern "C"
