/*
 * Draws into a caller-owned buffer of 32-bit pixels. Every pixel write goes through Plot, which
 * clips to the image and applies the op and colour set by SetOp. Line clips its double-precision
 * segment with ClipSegment and rounds the ends. It then walks an integer Bresenham path that plots
 * each pixel but the last, asking the dash pattern once per step. Span and FillRect plot whole
 * rows and ignore the pattern. The dash position carries over between Line calls until SetPattern
 * or ResetPattern restarts it.
 */
#include "editor/ui/pixelraster.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numeric>

// The stride arrives in bytes and is kept in pixels, so a 3200-byte row gives m_StridePx 800.
CPixelRaster::CPixelRaster(uint32_t* bits, int width, int height, int stride)
    : m_pBits(bits), m_Width(width), m_Height(height), m_StridePx(stride / 4)
{
}

void CPixelRaster::SetOp(Op op, uint32_t rgb)
{
    m_Op = op;
    // Only the colour bits are kept; OP_COPY adds an opaque alpha in Plot, and XOR never touches
    // alpha.
    m_Rgb = rgb & 0xFFFFFF;
}

void CPixelRaster::SetPattern(const int* pattern, int count)
{
    m_pPattern = pattern;
    m_PatternCnt = count;
    // The total period; with count 0 it is 0, which PatternOn treats as solid.
    m_PatternLen = std::accumulate(pattern, pattern + count, 0);
    m_PatternPos = 0;
}

bool CPixelRaster::PatternOn()
{
    if (m_PatternLen <= 0)
        return true;
    // Maps the position into the on/off runs: with {6, 2}, positions 0..5 are on, 6..7 off, then
    // the position wraps to 0. Each call advances one slot, so every step of Line uses one,
    // whether it plots or not.
    int pos = m_PatternPos;
    m_PatternPos = (m_PatternPos + 1) % m_PatternLen;
    bool bOn = true;
    for (int i = 0; i < m_PatternCnt; ++i) {
        if (pos < m_pPattern[i])
            return bOn;
        pos -= m_pPattern[i];
        bOn = !bOn;
    }
    return bOn;
}

void CPixelRaster::Plot(int x, int y)
{
    if (x < 0 || y < 0 || x >= m_Width || y >= m_Height)
        return;
    // The index is computed in size_t so that row times stride cannot overflow int on large
    // images.
    uint32_t& px = m_pBits[static_cast<size_t>(y) * m_StridePx + x];
    switch (m_Op) {
    // OP_XOR and OP_NOT applied twice restore the pixel; OP_NOT flips the colour bits and keeps
    // alpha.
    case OP_COPY: px = 0xFF000000u | m_Rgb; break;
    case OP_XOR: px ^= m_Rgb; break;
    case OP_NOT: px ^= 0xFFFFFFu; break;
    case OP_NOP: break;
    }
}

bool CPixelRaster::ClipSegment(double& x0, double& y0, double& x1, double& y1, double minX, double minY,
                               double maxX, double maxY)
{
    // Non-finite ends are refused before any arithmetic, so NaN never reaches the parameter tests.
    if (!std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(x1) || !std::isfinite(y1))
        return false;
    // Wholly inside, or wholly beyond one side: no cutting needed.
    bool bIn0 = x0 >= minX && x0 <= maxX && y0 >= minY && y0 <= maxY;
    bool bIn1 = x1 >= minX && x1 <= maxX && y1 >= minY && y1 <= maxY;
    if (bIn0 && bIn1)
        return true;
    if ((x0 < minX && x1 < minX) || (x0 > maxX && x1 > maxX) || (y0 < minY && y1 < minY) || (y0 > maxY && y1 > maxY))
        return false;
    // Liang-Barsky: the parameter range [t0, t1] of the segment that lies inside the box.
    double dx = x1 - x0;
    double dy = y1 - y0;
    double t0 = 0.0;
    double t1 = 1.0;
    // One p/q pair per edge: left, right, top, bottom. Where the segment runs inward (p < 0) the
    // edge raises t0; where it runs outward it lowers t1. Example: (-10, 5) to (10, 5) in the box
    // [0, 100]² gives t = -10 / -20 = 0.5 at the left edge, so x0 becomes 0.
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {x0 - minX, maxX - x0, y0 - minY, maxY - y0};
    for (int i = 0; i < 4; ++i) {
        // Parallel to this edge: lying outside it (q < 0) leaves nothing inside, otherwise the
        // edge sets no limit.
        if (p[i] == 0.0) {
            if (q[i] < 0.0)
                return false;
            continue;
        }
        double t = q[i] / p[i];
        if (p[i] < 0.0)
            t0 = std::max(t0, t);
        else
            t1 = std::min(t1, t);
        if (t0 > t1)
            return false;
    }
    // The start is saved because x0 and y0 are overwritten before x1 and y1 are computed from it.
    double sx = x0;
    double sy = y0;
    x0 = sx + t0 * dx;
    y0 = sy + t0 * dy;
    x1 = sx + t1 * dx;
    y1 = sy + t1 * dy;
    return true;
}

void CPixelRaster::Line(double x0, double y0, double x1, double y1)
{
    if (m_Op == OP_NOP)
        return;
    // One pixel of margin: a cut end lies outside the image, where leaving out the last pixel changes nothing.
    if (!ClipSegment(x0, y0, x1, y1, -1.0, -1.0, m_Width, m_Height))
        return;
    // Rounds half up. After clipping, the ends lie within [-1, width] and [-1, height], so the
    // casts stay in range.
    int ax = static_cast<int>(std::floor(x0 + 0.5));
    int ay = static_cast<int>(std::floor(y0 + 0.5));
    int bx = static_cast<int>(std::floor(x1 + 0.5));
    int by = static_cast<int>(std::floor(y1 + 0.5));
    int dx = std::abs(bx - ax);
    // Bresenham for all octants with dy kept negative; e2 decides whether to step in x, in y or in
    // both. The loop stops on reaching (bx, by) without plotting it, so a zero-length line draws
    // nothing.
    int dy = -std::abs(by - ay);
    int sx = ax < bx ? 1 : -1;
    int sy = ay < by ? 1 : -1;
    int err = dx + dy;
    while (ax != bx || ay != by) {
        if (PatternOn())
            Plot(ax, ay);
        int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            ax += sx;
        }
        if (e2 <= dx) {
            err += dx;
            ay += sy;
        }
    }
}

void CPixelRaster::Span(int x0, int x1, int y)
{
    if (y < 0 || y >= m_Height || m_Op == OP_NOP)
        return;
    // Clamping after the swap keeps the loop inside the image; a span wholly off one side ends
    // with x0 > x1 and draws nothing.
    if (x0 > x1)
        std::swap(x0, x1);
    x0 = std::max(x0, 0);
    x1 = std::min(x1, m_Width - 1);
    for (int x = x0; x <= x1; ++x)
        Plot(x, y);
}

void CPixelRaster::FillRect(int left, int top, int right, int bottom)
{
    // Example: FillRect(2, 3, 5, 4) plots x 2..4 of row 3 only. Columns are clipped by Span.
    if (right <= left)
        return;
    top = std::max(top, 0);
    bottom = std::min(bottom, m_Height);
    for (int y = top; y < bottom; ++y)
        Span(left, right - 1, y);
}
