/*
 * Checks the Qt drawing context against a gradient image. XOR and NOT raster modes must undo
 * themselves when drawn twice. Polylines and rectangles must cover exactly the pixels the
 * GDI-style rules give, with end points and right and bottom edges left out. Logical coordinates
 * must pass through the view mapping, and shapes far outside the image must be clipped without
 * losing their visible part.
 */
#include "core/ui/tests/qttestapp.h"
#include "editor/ui/qtdrawcontext.h"

#include <QImage>

#include <functional>
#include <limits>
#include <string>

namespace {

// A 200 by 150 image with a colour gradient, so that XOR results differ from pixel to pixel.
QImage MakeImage()
{
    // Pixel (x, y) gets red x, green y and blue (x·y) mod 256; both sizes stay below 256, so only
    // blue wraps, e.g. (20, 30) gives 600 & 0xFF = 88.
    QImage image(200, 150, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb(x, y, (x * y) & 0xFF));
    }
    return image;
}

// Counts the pixels of a that differ from b at the same place; b must be at least as large as a.
int CountDiff(const QImage& a, const QImage& b)
{
    int n = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x)
            n += a.pixel(x, y) != b.pixel(x, y);
    }
    return n;
}

}  // namespace

class CQtDrawContextTest : public CQtTest {
protected:
    // Built anew for each test, since gtest makes a new fixture object per test, so every test
    // starts from the gradient.
    QImage m_Image = MakeImage();
    CViewMapping m_Map;  // zoom 1, no scroll: logical units are pixels
};

TEST_F(CQtDrawContextTest, XorDrawingsMadeTwiceLeaveTheImageAsItWas)
{
    struct Case {
        std::string name;
        std::function<void(CDrawContext&)> draw;
    };
    // INT_MAX, so the case that uses it checks that lines spanning the whole int range are clipped
    // rather than overflowing.
    const int big = std::numeric_limits<int>::max();
    const Case cases[] = {
        {"lines of every slope",
         [](CDrawContext& dc) {
             // Seen from (10, 20): (190, 20) is horizontal, (20, 140) steep and (150, 140) near
             // the diagonal, while (100, 21) and (11, 90) are one pixel off horizontal and
             // vertical.
             for (CPoint end : {CPoint{190, 20}, CPoint{20, 140}, CPoint{150, 140}, CPoint{100, 21}, CPoint{11, 90}}) {
                 dc.MoveTo(10, 20);
                 dc.LineTo(end.x, end.y);
             }
         }},
        {"polyline", [](CDrawContext& dc) { dc.Polyline({{5, 5}, {120, 5}, {120, 100}, {5, 5}}); }},
        {"rectangle with a brush",
         [](CDrawContext& dc) {
             dc.SelectBrush(CBrush{false, 0x123456});
             dc.Rectangle({20, 30, 90, 80});
         }},
        {"dotted pen",
         [](CDrawContext& dc) {
             dc.SelectPen(CPen{PS_DOT, 0, 0x00FFFF});
             dc.Polyline({{0, 0}, {199, 149}, {199, 0}});
         }},
        {"alternate pen rectangle",
         [](CDrawContext& dc) {
             dc.SelectPen(CPen{PS_ALTERNATE, 1, 0x00FFFF});
             dc.Rectangle({10, 10, 150, 120});
         }},
        {"wide pen",
         [](CDrawContext& dc) {
             dc.SelectPen(CPen{PS_SOLID, 3, 0x0000FF});
             dc.MoveTo(30, 100);
             dc.LineTo(170, 40);
         }},
        {"far outside, through the image",
         [big](CDrawContext& dc) {
             dc.MoveTo(-big, -big);
             dc.LineTo(big, big);
             // This line runs at y 75, inside the image, so the first pass must change pixels even
             // though both its ends lie far outside.
             dc.MoveTo(-big, 75);
             dc.LineTo(big, 75);
         }},
        {"ellipse", [](CDrawContext& dc) { dc.Ellipse({40, 40, 140, 110}); }},
    };
    // Each case starts from original and, if it passes, leaves m_Image equal to it, so the next
    // case starts from the same gradient.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QImage original = m_Image;
        for (int pass = 0; pass < 2; ++pass) {
            // A new context per pass, with the same pen and mode set before the case's own
            // selections, so both passes touch the same pixels; a pixel hit an even number of
            // times in one pass would already look unchanged, hence the check that some pixel
            // changed.
            CQtDrawContext dc(m_Image, m_Map);
            dc.SelectPen(CPen{PS_SOLID, 0, 0xFFFFFF});
            dc.SetROP2(R2_XORPEN);
            c.draw(dc);
            if (pass == 0) {
                EXPECT_GT(CountDiff(m_Image, original), 0);
            }
        }
        // XOR with the same colour twice restores each pixel, whatever colour it had.
        EXPECT_EQ(CountDiff(m_Image, original), 0);
    }
}

TEST_F(CQtDrawContextTest, NotModeTwiceLeavesTheImageAsItWas)
{
    QImage original = m_Image;
    for (int pass = 0; pass < 2; ++pass) {
        CQtDrawContext dc(m_Image, m_Map);
        // R2_NOT inverts the destination, so the second pass flips the outline back; QImage
        // equality then compares every pixel.
        dc.SetROP2(R2_NOT);
        dc.Rectangle({3, 3, 180, 140});
    }
    EXPECT_EQ(m_Image, original);
}

TEST_F(CQtDrawContextTest, PolylineCoversEachJointOnceAndLeavesOutItsLastPoint)
{
    QImage original = m_Image;
    {
        CQtDrawContext dc(m_Image, m_Map);
        dc.SelectPen(CPen{PS_SOLID, 0, 0xFFFFFF});
        dc.SetROP2(R2_XORPEN);
        dc.Polyline({{10, 10}, {50, 10}, {50, 50}});
    }
    // Expected value of a pixel XORed with a white pen: the colour bits flipped and alpha kept at
    // 0xFF, as pixel() on an RGB32 image reports opaque alpha.
    auto flipped = [&](int x, int y) { return (original.pixel(x, y) ^ 0xFFFFFF) | 0xFF000000u; };
    EXPECT_EQ(m_Image.pixel(10, 10), flipped(10, 10));
    // (50, 10) ends the first segment and starts the second; drawn by both, it would be XORed
    // twice and read as the original.
    EXPECT_EQ(m_Image.pixel(50, 10), flipped(50, 10));
    EXPECT_EQ(m_Image.pixel(50, 49), flipped(50, 49));
    // The last point is left out, as with LineTo, so (50, 49) is the last pixel changed.
    EXPECT_EQ(m_Image.pixel(50, 50), original.pixel(50, 50));
}

TEST_F(CQtDrawContextTest, CopyPenAndRectangleExtents)
{
    CQtDrawContext dc(m_Image, m_Map);
    dc.SelectPen(CPen{PS_SOLID, 0, RGB(255, 0, 0)});
    // The outline covers x 10 to 29 and y 20 to 39: right and bottom edges are exclusive, so (30,
    // 39) stays out.
    dc.Rectangle({10, 20, 30, 40});
    EXPECT_EQ(m_Image.pixel(10, 20), qRgb(255, 0, 0));
    EXPECT_EQ(m_Image.pixel(29, 39), qRgb(255, 0, 0));
    EXPECT_NE(m_Image.pixel(30, 39), qRgb(255, 0, 0));
    EXPECT_NE(m_Image.pixel(20, 30), qRgb(255, 0, 0));  // hollow brush
    // The fill also leaves out its right and bottom edge, covering 0 to 4 in each direction.
    dc.FillSolidRect({0, 0, 5, 5}, RGB(0, 0, 255));
    EXPECT_EQ(m_Image.pixel(4, 4), qRgb(0, 0, 255));
    EXPECT_NE(m_Image.pixel(5, 5), qRgb(0, 0, 255));
}

TEST_F(CQtDrawContextTest, MappingAppliesZoomAndScroll)
{
    // Zoom 0.001 and scroll (100, 50): the device points below follow from logic × zoom − scroll,
    // e.g. 110000 × 0.001 − 100 = 10 and 80000 × 0.001 − 50 = 30.
    m_Map = CViewMapping{0.001, 100, 50};
    CQtDrawContext dc(m_Image, m_Map);
    dc.SelectPen(CPen{PS_SOLID, 0, RGB(0, 255, 0)});
    dc.MoveTo(110000, 60000);  // device (10, 10)
    dc.LineTo(110000, 80000);  // device (10, 30)
    EXPECT_EQ(m_Image.pixel(10, 10), qRgb(0, 255, 0));
    // Row 30 is the end point and is left out, so row 29 is the last one drawn.
    EXPECT_EQ(m_Image.pixel(10, 29), qRgb(0, 255, 0));
    EXPECT_DOUBLE_EQ(dc.GetZoom(), 0.001);
}

TEST_F(CQtDrawContextTest, HugeCoordinatesAtTheHighestZoomAreClippedBeforeQt)
{
    // At zoom 3.625, ±1e9 maps to about ±3.6e9 device units, past the int range, so the calls must
    // be clipped before reaching Qt; y 3862100 maps to 3862100 × 3.625 − 14000000 = 112.5, a row
    // inside the image.
    m_Map = CViewMapping{3.625, 27000000, 14000000};
    const int big = 1000000000;
    QImage original = m_Image;
    CQtDrawContext dc(m_Image, m_Map);
    dc.SelectPen(CPen{PS_SOLID, 5, RGB(255, 255, 255)});
    dc.MoveTo(-big, 3862100);
    dc.LineTo(big, 3862100);
    dc.Rectangle({-big, -big, big, big});
    dc.Ellipse({-big, -big, big, big});
    dc.FillSolidRect({-big, -big, -big + 10, -big + 10}, 0);
    dc.TextOut(big, big, "far");
    dc.TextOut(-big, -big, "far");
    // The expectation rests on the wide horizontal line; the other calls exercise clipping of
    // shapes and text placed far outside.
    EXPECT_GT(CountDiff(m_Image, original), 0);
}

TEST_F(CQtDrawContextTest, TextIsDrawnInTheSelectedFontAndColour)
{
    QImage blank(200, 150, QImage::Format_RGB32);
    blank.fill(Qt::white);
    m_Image = blank;
    CQtDrawContext dc(m_Image, m_Map);
    dc.SetTextColor(RGB(0, 0, 0));
    // SelectFont returns the font it replaces, which on a new context equals a default CLogFont.
    EXPECT_EQ(dc.SelectFont(CLogFont{"", 20, 0, 400}), CLogFont{});
    dc.TextOut(10, 10, "88");
    dc.SelectFont(CLogFont{"", 20, 900, 400});
    dc.TextOut(100, 140, "88");
    int left = 0;
    int right = 0;
    // Non-white pixels left of x 60 count for the text at (10, 10) and the rest for the one at
    // (100, 140), so each text must leave ink in its own part.
    for (int y = 0; y < 150; ++y) {
        for (int x = 0; x < 200; ++x) {
            if (m_Image.pixel(x, y) != qRgb(255, 255, 255))
                (x < 60 ? left : right) += 1;
        }
    }
    EXPECT_GT(left, 0);
    EXPECT_GT(right, 0);
}
