/*
 * Checks the FreeType provider against one Chinese outline face that is loaded from its file
 * before every fixture test. The tests ask for the paths of single characters, given in UTF-8 and
 * turned into GBK, and judge them by their geometry (point kinds, y range, x extent, advance)
 * rather than by exact coordinates. The fixture's Path helper also expects every lookup to
 * succeed, so a failed lookup is reported in each test that uses it.
 */
#include "platform/font/fontoutline.h"
#include "platform/system/gbkcodec.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

const char* kZenHeiFile = "/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc";
const char* kZenHei = "WenQuanYi Zen Hei";

class FontOutlineTest : public ::testing::Test {
protected:
    // A fatal failure in SetUp skips the test body, so no fixture test runs on a provider that
    // lacks the face.
    void SetUp() override { ASSERT_TRUE(m_Provider.AddFontFile(kZenHeiFile)); }

    CGlyphPath Path(const std::string& utf8Char, double size = 1000.0, bool bEm = false)
    {
        CFontRequest req;
        req.m_Face = kZenHei;
        req.m_Size = size;
        req.m_bEmSize = bEm;
        CGlyphPath path;
        // GetGlyphPath takes GBK bytes, hence the conversion. EXPECT rather than ASSERT still
        // returns the path (empty on failure), and the caller's own checks then fail too.
        EXPECT_TRUE(m_Provider.GetGlyphPath(req, Utf8ToGbk(utf8Char), path));
        return path;
    }

    CFreeTypeFontProvider m_Provider;
};

TEST_F(FontOutlineTest, FaceListHoldsTheChineseFaceOncePerFamilySortedWithoutVerticalVariants)
{
    const std::vector<std::string> faces = m_Provider.ListFaces();
    EXPECT_NE(std::find(faces.begin(), faces.end(), kZenHei), faces.end());
    EXPECT_TRUE(std::is_sorted(faces.begin(), faces.end()));
    // adjacent_find without a predicate finds two equal neighbours; in a list already checked as
    // sorted, that is exactly the test for a family named twice.
    EXPECT_EQ(std::adjacent_find(faces.begin(), faces.end()), faces.end());
    for (const std::string& f : faces)
        EXPECT_NE(f[0], '@') << f;
}

TEST_F(FontOutlineTest, GlyphPathIsClosedFiguresInsideTheCellWithYDown)
{
    for (const char* ch : {"A", "O", "中", "国"}) {
        const CGlyphPath path = Path(ch);
        // ASSERT leaves the whole test here, so front() and back() below are never called on an
        // empty path.
        ASSERT_GE(path.m_Pts.size(), 4u) << ch;
        EXPECT_EQ(path.m_Pts.front().type, kPathMoveTo) << ch;
        // The close mark is a bit: a closing point is 0x03 (line-to plus close), while a move-to,
        // 0x06, has that bit clear.
        EXPECT_TRUE(path.m_Pts.back().type & kPathCloseFigure) << ch;
        EXPECT_GT(path.m_Advance, 0) << ch;
        for (const CGlyphPathPt& pt : path.m_Pts) {
            // With a cell-size request of 1000, every point must lie between the cell's top (0)
            // and its bottom (1000).
            EXPECT_GE(pt.y, 0.0) << ch;
            EXPECT_LE(pt.y, 1000.0) << ch;
        }
        // Every figure that starts ends with a closing point before the next starts.
        for (size_t i = 1; i < path.m_Pts.size(); ++i) {
            if (path.m_Pts[i].type == kPathMoveTo) {
                EXPECT_TRUE(path.m_Pts[i - 1].type & kPathCloseFigure) << ch;
            }
        }
    }
}

TEST_F(FontOutlineTest, CapitalLetterStandsOnTheBaselineAboveTheCellBottom)
{
    // y down: the top of "A" is nearer 0 than its foot.
    const CGlyphPath path = Path("A");
    // The start values lie beyond any point, so the first point sets both top and foot.
    double top = 1e9, foot = -1e9;
    for (const CGlyphPathPt& pt : path.m_Pts) {
        top = std::min(top, pt.y);
        foot = std::max(foot, pt.y);
    }
    EXPECT_LT(top, foot);
    // The descent lies below the baseline inside the cell, so even the lowest point of "A" stays
    // above 1000.
    EXPECT_LT(foot, 1000.0);
}

TEST_F(FontOutlineTest, EmSizeAndCellSizeScaleTheSameOutline)
{
    const CGlyphPath cell = Path("中", 1000.0, false);
    const CGlyphPath em = Path("中", 1000.0, true);
    ASSERT_FALSE(cell.m_Pts.empty());
    // The cell is at least the em, so the same number in em units draws the glyph no smaller.
    EXPECT_GE(em.m_Advance, cell.m_Advance);
}

TEST_F(FontOutlineTest, CurvesAreFlattenedWithinHalfAUnit)
{
    // The round letter flattened at ten times the size has the same shape: points of the small one, scaled,
    // lie near the big one's polygon within the two tolerances (plus the scaled tolerance).
    const CGlyphPath small = Path("O", 1000.0);
    const CGlyphPath big = Path("O", 10000.0);
    ASSERT_FALSE(small.m_Pts.empty());
    // The distance from a point to the nearest segment of the big path. A segment that ends in a
    // move-to is skipped, because its first point belongs to the previous figure. t projects the
    // point onto the segment and is clamped to its ends; a segment of zero length uses its start.
    auto distToPath = [&big](double x, double y) {
        double best = 1e18;
        for (size_t i = 1; i < big.m_Pts.size(); ++i) {
            if (big.m_Pts[i].type == kPathMoveTo)
                continue;
            const CGlyphPathPt& a = big.m_Pts[i - 1];
            const CGlyphPathPt& b = big.m_Pts[i];
            const double dx = b.x - a.x, dy = b.y - a.y, len2 = dx * dx + dy * dy;
            double t = len2 > 0 ? ((x - a.x) * dx + (y - a.y) * dy) / len2 : 0;
            t = std::clamp(t, 0.0, 1.0);
            best = std::min(best, std::hypot(a.x + t * dx - x, a.y + t * dy - y));
        }
        return best;
    };
    for (const CGlyphPathPt& pt : small.m_Pts)
        EXPECT_LE(distToPath(pt.x * 10, pt.y * 10), kFlattenTolerance * 10 + kFlattenTolerance) << pt.x << "," << pt.y;
    // The same tolerance along a curve ten times as long needs more segments.
    EXPECT_GT(big.m_Pts.size(), small.m_Pts.size());
}

TEST_F(FontOutlineTest, SpaceHasNoPointsButAnAdvance)
{
    // A blank character has no contours, yet the lookup succeeds (Path expects true) and gives an
    // advance.
    const CGlyphPath path = Path(" ");
    EXPECT_TRUE(path.m_Pts.empty());
    EXPECT_GT(path.m_Advance, 0);
}

TEST_F(FontOutlineTest, UnknownFaceAndInvalidCharacterGiveNothing)
{
    CFontRequest req;
    req.m_Face = "No Such Face 12345";
    CGlyphPath path;
    EXPECT_FALSE(m_Provider.GetGlyphPath(req, "A", path));
    EXPECT_TRUE(path.m_Pts.empty());
    req.m_Face = kZenHei;
    // An empty string and two single-byte characters are neither one GBK character.
    EXPECT_FALSE(m_Provider.GetGlyphPath(req, "", path));
    EXPECT_FALSE(m_Provider.GetGlyphPath(req, "AB", path));
    req.m_Size = 0;
    // A zero size is refused as well.
    EXPECT_FALSE(m_Provider.GetGlyphPath(req, "A", path));
}

TEST_F(FontOutlineTest, BoldWidensAndItalicLeansTheGlyph)
{
    CFontRequest req;
    req.m_Face = kZenHei;
    // The x extent over all points of "I". For its upright stroke, bold thickens the stroke and
    // the italic slant spreads its top from its foot; both widen the extent. The lookup's result
    // is not checked, so a failed lookup yields a negative width.
    auto width = [&](const CFontRequest& r) {
        CGlyphPath path;
        m_Provider.GetGlyphPath(r, "I", path);
        double lo = 1e9, hi = -1e9;
        for (const CGlyphPathPt& pt : path.m_Pts) {
            lo = std::min(lo, pt.x);
            hi = std::max(hi, pt.x);
        }
        return hi - lo;
    };
    const double plain = width(req);
    req.m_bBold = true;
    EXPECT_GT(width(req), plain);
    req.m_bBold = false;
    req.m_bItalic = true;
    EXPECT_GT(width(req), plain);
}

TEST(FontOutlineFile, FileWithoutFacesIsRefused)
{
    CFreeTypeFontProvider provider;
    // A missing file has no face to read, so it is refused.
    EXPECT_FALSE(provider.AddFontFile("/nonexistent/font.ttf"));
}

}  // namespace
