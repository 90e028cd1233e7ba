/*
 * Measures and marks a system-font character from its flattened outline. ScaleOf turns the glyph's
 * mm size into a font size, an aspect q, counts per device unit k and a cell height Hc in counts.
 * Measure and Draw fetch the path at that size and map each device point to local counts as
 * (q·k·x, Hc − k·y), with y now pointing up. Draw then rotates, offsets and rounds in counts and
 * hands mm to the mark output, hatch-filling first when flagged.
 */
#include "scan_engine/outlineglyph.h"

#include "scan_engine/contentstate.h"
#include "scan_engine/vbruntime.h"

#include <algorithm>
#include <cmath>

namespace {
// With a nonzero height the path is always requested at this size, and k shrinks it to the glyph.
// Example: H = 10 mm at S = 100 counts/mm gives Hc = 1000 and k = 1000 × 0.745 / 2000 = 0.3725.
constexpr float kOutlineFontSize = 2000.0f;  // points
constexpr double kCellFactor = 0.745;

bool IsFigurePoint(uint8_t type) { return type == OUTLINE_MOVE_TO || type == OUTLINE_LINE_TO || type == OUTLINE_CLOSE; }
}  // namespace

COutlineGlyphs::CScale COutlineGlyphs::ScaleOf(float W, float H) const
{
    double S = m_Out.DataScale();
    double Hc = VbRoundHalfEven(double(H) * S);
    // A zero height asks for the data scale as the point size and sets k and Hc to 0. Every point
    // then lands on the origin, and Measure's width and height both become 1.
    if (H != 0)
        return {kOutlineFontSize, double(W) / H, double(H) * S * kCellFactor / kOutlineFontSize, Hc};
    return {static_cast<float>(S), 1.0, 0.0, Hc};
}

CGlyphMeasure COutlineGlyphs::Measure(const std::string& gbkChar, float W, float H, const std::string& face)
{
    CScale sc = ScaleOf(W, H);
    const COutlinePath& path = m_Paths.GetPath({face, sc.m_SizePt, false, false}, gbkChar);
    double maxY = 0, minX = 0, minY = 0;
    const double kx = sc.q * sc.k;
    auto take = [&](const CHatchPoint& p) {
        double x = kx * p.x, y = sc.Hc - sc.k * p.y;
        // Only maxY is rounded to counts; the minimums are not. All three start at 0, so maxY is
        // never negative and minX and minY are never positive.
        maxY = std::max(maxY, VbRoundHalfEven(y));
        minX = std::min(minX, x);
        minY = std::min(minY, y);
    };
    if (kx >= 0 && sc.k >= 0) {
        // The local point grows with x and falls with y: the extremes come from the device extremes.
        int32_t loX = 0, loY = 0, hiY = 0;
        bool bAny = false;
        for (size_t i = 0; i < path.m_Points.size() && i < path.m_Types.size(); ++i) {
            if (!IsFigurePoint(path.m_Types[i]))
                continue;
            const CHatchPoint& p = path.m_Points[i];
            loX = bAny ? std::min(loX, p.x) : p.x;
            loY = bAny ? std::min(loY, p.y) : p.y;
            hiY = bAny ? std::max(hiY, p.y) : p.y;
            bAny = true;
        }
        if (bAny) {
            take({loX, loY});
            take({loX, hiY});
        }
    } else {
        // With a negative factor (a negative W makes q negative) an axis is reversed, so every
        // figure point is mapped.
        for (size_t i = 0; i < path.m_Points.size() && i < path.m_Types.size(); ++i)
            if (IsFigurePoint(path.m_Types[i]))
                take(path.m_Points[i]);
    }
    // The width comes from the character's advance, not from its points.
    CGlyphMeasure m{sc.q * path.m_ExtentCx * sc.k, maxY, static_cast<float>(minX), static_cast<float>(minY)};
    if (m.m_Width == 0)
        m.m_Width = 1;
    if (m.m_Height == 0)
        m.m_Height = 1;
    return m;
}

void COutlineGlyphs::Draw(const std::string& gbkChar, const std::string& face, float X, float Y, float W, float H,
                          float c, float s, float offsetX, float offsetY, int32_t flags)
{
    const double S = m_Out.DataScale();
    const double X0 = VbRoundHalfEven(double(X) * S), Y0 = VbRoundHalfEven(double(Y) * S);
    CScale sc = ScaleOf(W, H);
    const COutlinePath& path =
        m_Paths.GetPath({face, sc.m_SizePt, bool(flags & ELEMENT_BOLD), bool(flags & ELEMENT_ITALIC)}, gbkChar);
    // A local point (counts, y up) placed, rounded and given in mm.
    auto place = [&](double x, double y, float& px, float& py) {
        // Example at S = 100: X = 1.234 gives X0 = 123. Local x = 10.5 with c = 1, s = 0 and no
        // offset gives round(133.5) = 134, placed at 1.34 mm.
        px = static_cast<float>(VbRoundHalfEven(c * x - s * y + double(offsetX) * S + X0) / S);
        py = static_cast<float>(VbRoundHalfEven(s * x + c * y + double(offsetY) * S + Y0) / S);
    };
    auto moveFromCurrent = [&](float x, float y) { m_Out.MoveMarkTo(m_Out.CurrentX(), m_Out.CurrentY(), x, y); };

    if (flags & ELEMENT_HATCH) {
        CHatchFill fill(static_cast<int32_t>(VbRoundHalfEven(double(m_HatchSpacing) * S)));
        // k is handed to the edge builder, and the fill lines are then placed with only q and Hc,
        // without another k.
        if (fill.BuildOutlineEdges(path.m_Points, path.m_Types, static_cast<int32_t>(path.m_Points.size()) - 1,
                                   static_cast<float>(sc.k))) {
            for (const CHatchSegment& line : fill.FillLines()) {
                float x1, y1, x2, y2;
                place(sc.q * line.x1, sc.Hc - line.y1, x1, y1);
                place(sc.q * line.x2, sc.Hc - line.y2, x2, y2);
                moveFromCurrent(x1, y1);
                m_Out.SetPen(1);
                m_Out.MoveMarkTo(x1, y1, x2, y2);
                m_Out.SetPen(0);
            }
        }
        if (flags & ELEMENT_FILL_ONLY) {
            m_Out.SetPen(0);
            return;
        }
    }
    float startX = 0, startY = 0, prevX = 0, prevY = 0;
    bool bDrawing = false;
    for (size_t i = 0; i < path.m_Points.size() && i < path.m_Types.size(); ++i) {
        uint8_t type = path.m_Types[i];
        if (!IsFigurePoint(type))
            continue;
        float px, py;
        place(sc.q * sc.k * path.m_Points[i].x, sc.Hc - sc.k * path.m_Points[i].y, px, py);
        // The pen goes down only at the first drawing point after a move-to, so a lone move-to
        // marks nothing. A closing point also draws back to the figure's start.
        if (type == OUTLINE_MOVE_TO) {
            m_Out.SetPen(0);
            moveFromCurrent(px, py);
            startX = prevX = px;
            startY = prevY = py;
            bDrawing = false;
            continue;
        }
        if (!bDrawing) {
            m_Out.SetPen(1);
            bDrawing = true;
        }
        m_Out.MoveMarkTo(prevX, prevY, px, py);
        prevX = px;
        prevY = py;
        if (type == OUTLINE_CLOSE)
            m_Out.MoveMarkTo(px, py, startX, startY);
    }
    m_Out.SetPen(0);
}
