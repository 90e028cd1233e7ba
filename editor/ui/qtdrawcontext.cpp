/*
 * Implements the drawing context over a QImage. Each call maps logical coordinates to device
 * pixels through the shared mapping and clips them. One-pixel pens, rectangle outlines and fills
 * go to the CPixelRaster; wide lines, ellipses and text go to a QPainter made lazily on the image.
 * The raster holds the pen's op, colour and dash, which OnLineStyleChanged reloads; each fill that
 * borrows the raster for another colour calls it afterwards. MoveTo restarts the dash, so a
 * polyline dashes continuously across its segments.
 */
#include "editor/ui/qtdrawcontext.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace {

// Drawing further out than this many pixels beyond the image never shows; coordinates are cut here
// before Qt sees them.
constexpr double kMargin = 64.0;

// Any op without a case, the copy pen included, draws the colour opaquely.
CPixelRaster::Op RasterOp(int rop)
{
    switch (rop) {
    case R2_XORPEN: return CPixelRaster::OP_XOR;
    case R2_NOT: return CPixelRaster::OP_NOT;
    case R2_NOP: return CPixelRaster::OP_NOP;
    default: return CPixelRaster::OP_COPY;
    }
}

// On/off lengths in pixels of the dashed pen styles.
constexpr int kDash[] = {6, 2};
constexpr int kDot[] = {2, 2};
constexpr int kDashDot[] = {6, 2, 2, 2};
constexpr int kAlternate[] = {1, 1};

// Styles without a pattern, solid among them, clear it so lines are drawn solid.
void SetDashPattern(CPixelRaster& raster, int style)
{
    switch (style) {
    case PS_DASH: raster.SetPattern(kDash, 2); break;
    case PS_DOT: raster.SetPattern(kDot, 2); break;
    case PS_DASHDOT: raster.SetPattern(kDashDot, 4); break;
    case PS_ALTERNATE: raster.SetPattern(kAlternate, 2); break;
    default: raster.SetPattern(nullptr, 0); break;
    }
}

// Packs the channels as 0xRRGGBB, the layout the raster writes into the image's pixels.
uint32_t ToRgb(COLORREF c) { return (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c); }

// Half-up rounding, the same as the raster applies to line ends.
double Round(double v) { return std::floor(v + 0.5); }

}  // namespace

CQtDrawContext::CQtDrawContext(QImage& image, const CViewMapping& mapping)
    : m_Image(image),
      m_Map(mapping),
      m_Raster(reinterpret_cast<uint32_t*>(image.bits()), image.width(), image.height(),
               static_cast<int>(image.bytesPerLine()))
{
    OnLineStyleChanged();
}

CQtDrawContext::~CQtDrawContext() = default;

QColor CQtDrawContext::ToQColor(COLORREF c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }

QPainter& CQtDrawContext::Painter()
{
    // Antialiasing is off, so painter output stays as hard-edged as the raster's pixels.
    if (!m_pPainter) {
        m_pPainter = std::make_unique<QPainter>(&m_Image);
        m_pPainter->setRenderHint(QPainter::Antialiasing, false);
        m_pPainter->setRenderHint(QPainter::TextAntialiasing, false);
    }
    return *m_pPainter;
}

void CQtDrawContext::ApplyRop(QPainter& painter) const
{
    // R2_NOP never gets here, because WideLine and Ellipse return on it first; any other op paints
    // normally.
    switch (m_Rop) {
    case R2_XORPEN: painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination); break;
    case R2_NOT: painter.setCompositionMode(QPainter::RasterOp_NotDestination); break;
    default: painter.setCompositionMode(QPainter::CompositionMode_SourceOver); break;
    }
}

CLogFont CQtDrawContext::SelectFont(const CLogFont& font)
{
    // Only stores the font; TextOut builds a QFont from it on each call.
    CLogFont old = m_Font;
    m_Font = font;
    return old;
}

void CQtDrawContext::OnLineStyleChanged()
{
    // Needed after each change of pen or rop, and after every fill that has loaded a brush colour
    // into the raster.
    m_Raster.SetOp(RasterOp(m_Rop), ToRgb(m_Pen.m_Color));
    SetDashPattern(m_Raster, m_Pen.m_Style);
}

int CQtDrawContext::PenPixels() const
{
    if (m_Pen.m_Style == PS_NULL)
        return 0;
    // A geometric width is in logical units; anything under one pixel is drawn one pixel wide.
    double px = m_Pen.m_Width * m_Map.m_Zoom;
    // Example: width 10 at zoom 0.1 gives 1.0 pixel and goes to the raster, and width 30 gives 3.
    // Anything that would round to 1 stays at the 1.5 threshold, a non-finite result falls back to
    // 1, and widths are capped at 256.
    return px < 1.5 || !std::isfinite(px) ? 1 : static_cast<int>(std::min(Round(px), 256.0));
}

void CQtDrawContext::MoveTo(int x, int y)
{
    m_Cur = {x, y};
    m_Raster.ResetPattern();
}

void CQtDrawContext::LineTo(int x, int y)
{
    // Both ends are mapped before m_Cur moves, so the segment starts at the previous point even
    // when nothing is drawn.
    double x0 = m_Map.LogicToDeviceX(m_Cur.x);
    double y0 = m_Map.LogicToDeviceY(m_Cur.y);
    double x1 = m_Map.LogicToDeviceX(x);
    double y1 = m_Map.LogicToDeviceY(y);
    m_Cur = CPoint{x, y};
    int width = PenPixels();
    // Width 0, a null pen, only moves the current point.
    if (width == 1)
        m_Raster.Line(x0, y0, x1, y1);
    else if (width > 1)
        WideLine(x0, y0, x1, y1, width);
}

void CQtDrawContext::WideLine(double x0, double y0, double x1, double y1, int width)
{
    if (m_Rop == R2_NOP)
        return;
    // The clip box is widened by the pen width, so the thickness and flat ends of a cut line still
    // reach past the image edge.
    double m = kMargin + width;
    if (!CPixelRaster::ClipSegment(x0, y0, x1, y1, -m, -m, m_Image.width() + m, m_Image.height() + m))
        return;
    QPainter& painter = Painter();
    ApplyRop(painter);
    QPen pen(ToQColor(m_Pen.m_Color), width, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    painter.setPen(pen);
    // Ends are rounded to whole pixels so wide lines line up with the raster's one-pixel lines.
    painter.drawLine(QLineF(Round(x0), Round(y0), Round(x1), Round(y1)));
}

void CQtDrawContext::Polyline(const std::vector<CPoint>& pts)
{
    if (pts.empty())
        return;
    // MoveTo also restarts the dash, so each polyline begins at the start of its pattern.
    MoveTo(pts[0].x, pts[0].y);
    for (size_t i = 1; i < pts.size(); ++i)
        LineTo(pts[i].x, pts[i].y);
}

bool CQtDrawContext::DeviceRect(const CRect& rect, int& l, int& t, int& r, int& b) const
{
    // Rounding comes before the finiteness check, so a NaN or infinite mapping drops the rectangle
    // instead of being cast to int.
    double x0 = Round(m_Map.LogicToDeviceX(rect.left));
    double x1 = Round(m_Map.LogicToDeviceX(rect.right));
    double y0 = Round(m_Map.LogicToDeviceY(rect.top));
    double y1 = Round(m_Map.LogicToDeviceY(rect.bottom));
    if (!std::isfinite(x0) || !std::isfinite(x1) || !std::isfinite(y0) || !std::isfinite(y1))
        return false;
    // Clamping to a band of kMargin keeps far corners small enough for int and the raster loops.
    // Example: a 640-wide image and a right edge at 1e9 give r = 704.
    auto cut = [](double v, double hi) { return static_cast<int>(std::clamp(v, -kMargin, hi + kMargin)); };
    l = cut(std::min(x0, x1), m_Image.width());
    r = cut(std::max(x0, x1), m_Image.width());
    t = cut(std::min(y0, y1), m_Image.height());
    b = cut(std::max(y0, y1), m_Image.height());
    // Flipped corners are put in order by min/max; a rectangle that rounds to zero width or height
    // is dropped.
    return l < r && t < b;
}

void CQtDrawContext::Rectangle(const CRect& rect)
{
    int l, t, r, b;
    if (!DeviceRect(rect, l, t, r, b))
        return;
    // The fill lies one pixel inside each edge. The raster is borrowed with the brush colour, then
    // reset to the pen.
    if (!m_Brush.m_bNull) {
        m_Raster.SetOp(RasterOp(m_Rop), ToRgb(m_Brush.m_Color));
        m_Raster.FillRect(l + 1, t + 1, r - 1, b - 1);
        OnLineStyleChanged();
    }
    // The outline is one pixel wide whatever the pen width, and it uses the pen's dash.
    if (PenPixels() == 0)
        return;
    // The outline as one closed polyline through the corner pixels: every pixel is drawn once.
    m_Raster.ResetPattern();
    // Each side leaves out its last pixel, which is the next side's first, so the corners are not
    // drawn twice in XOR mode.
    m_Raster.Line(l, t, r - 1, t);
    m_Raster.Line(r - 1, t, r - 1, b - 1);
    m_Raster.Line(r - 1, b - 1, l, b - 1);
    m_Raster.Line(l, b - 1, l, t);
    // For a 1×1 rectangle all four Lines have zero length, so the Span draws its only pixel.
    if (r - l == 1 || b - t == 1)
        m_Raster.Span(l, r - 1, t);
}

void CQtDrawContext::Ellipse(const CRect& rect)
{
    int l, t, r, b;
    if (!DeviceRect(rect, l, t, r, b) || m_Rop == R2_NOP)
        return;
    QPainter& painter = Painter();
    ApplyRop(painter);
    int width = PenPixels();
    // A one-pixel pen becomes Qt's cosmetic width 0, which is one device pixel at any transform.
    painter.setPen(width == 0 ? QPen(Qt::NoPen) : QPen(ToQColor(m_Pen.m_Color), width == 1 ? 0 : width));
    painter.setBrush(m_Brush.m_bNull ? QBrush(Qt::NoBrush) : QBrush(ToQColor(m_Brush.m_Color)));
    painter.drawEllipse(QRect(l, t, r - l - 1, b - t - 1));
}

void CQtDrawContext::FillSolidRect(const CRect& rect, COLORREF color)
{
    int l, t, r, b;
    if (!DeviceRect(rect, l, t, r, b))
        return;
    // A solid fill always copies, whatever the current rop, and covers columns l..r-1 and rows
    // t..b-1.
    m_Raster.SetOp(CPixelRaster::OP_COPY, ToRgb(color));
    m_Raster.FillRect(l, t, r, b);
    OnLineStyleChanged();
}

void CQtDrawContext::TextOut(int x, int y, const std::string& text)
{
    double dx = Round(m_Map.LogicToDeviceX(x));
    double dy = Round(m_Map.LogicToDeviceY(y));
    // Text whose origin is far outside is skipped. The band allowed is four margins wide on the
    // left and below, one margin on the other sides.
    if (!(dx > -kMargin * 4 && dx < m_Image.width() + kMargin && dy > -kMargin && dy < m_Image.height() + kMargin * 4))
        return;
    QPainter& painter = Painter();
    // Text is always painted normally, whatever the rop.
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    QFont font(m_Font.m_FaceName.empty() ? QString() : QString::fromStdString(m_Font.m_FaceName));
    // A height of zero or less falls back to 12 pixels. Example: height 200 at zoom 0.1 gives
    // 20-pixel text; the result is clamped to 1..512.
    double px = m_Font.m_Height > 0 ? m_Font.m_Height * m_Map.m_Zoom : 12.0;
    font.setPixelSize(std::clamp(static_cast<int>(Round(px)), 1, 512));
    font.setWeight(m_Font.m_Weight >= 600 ? QFont::Bold : QFont::Normal);
    font.setStyleStrategy(QFont::NoAntialias);
    painter.setFont(font);
    painter.setPen(ToQColor(m_TextColor));
    painter.save();
    painter.translate(dx, dy);
    // Divided by ten and negated before rotating. Qt's positive angles turn clockwise on the
    // y-down image, so 900 turns the text 90° counterclockwise.
    painter.rotate(-m_Font.m_Escapement / 10.0);
    // Drawing at the ascent places the top of the text, not its baseline, at the mapped point.
    painter.drawText(0, QFontMetrics(font).ascent(), QString::fromStdString(text));
    painter.restore();
}
