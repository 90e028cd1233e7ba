/*
 * Checks CFontGlyphPaths against an installed face: a character's outline in device units at 96
 * dpi, bold differing from regular, and a space yielding nothing. It then has COutlineGlyphs
 * measure and draw that character through a recording output.
 */
#include "scan_engine/fontglyphpaths.h"
#include "scan_engine/tests/recordingoutput.h"

#include "platform/font/fontoutline.h"

#include <gtest/gtest.h>

#include <algorithm>

TEST(FontGlyphPathsTest, HanziFromTheInstalledFaceMeasuresAboutOneEm)
{
    CFontGlyphPaths paths(GetFontOutlineProvider());
    COutlinePath path = paths.GetPath({"WenQuanYi Zen Hei", 2000, false, false}, "\xB0\xA1");  // 啊
    ASSERT_GT(path.m_Points.size(), 20u);
    EXPECT_EQ(path.m_Types[0], OUTLINE_MOVE_TO);
    // 2000 × 96 / 72 is 2666 in integer arithmetic, allowed within 2.
    EXPECT_NEAR(path.m_ExtentCx, 2000 * 96 / 72, 2);  // a hanzi advances one em: 2000 pt at 96 dpi
    for (const CHatchPoint& p : path.m_Points) {
        EXPECT_GE(p.y, 0) << "the cell's top is row 0";
        EXPECT_LE(p.x, path.m_ExtentCx);
    }
    COutlinePath bold = paths.GetPath({"WenQuanYi Zen Hei", 2000, true, false}, "\xB0\xA1");
    bool bSame = bold.m_Points.size() == path.m_Points.size() &&
                 std::equal(bold.m_Points.begin(), bold.m_Points.end(), path.m_Points.begin(),
                            [](const CHatchPoint& a, const CHatchPoint& b) { return a.x == b.x && a.y == b.y; });
    EXPECT_FALSE(bSame) << "bold is drawn wider";
    // A space yields no outline points.
    EXPECT_TRUE(paths.GetPath({"WenQuanYi Zen Hei", 2000, false, false}, " ").m_Points.empty());

    CRecordingOutput out(1000.0f);
    COutlineGlyphs glyphs(out, paths, 0.1f);
    CGlyphMeasure m = glyphs.Measure("\xB0\xA1", 10, 10, "WenQuanYi Zen Hei");
    EXPECT_NEAR(m.m_Width, 2000 * 96.0 / 72 * 3.725, 10);  // about 9,933 counts: 10 mm
    EXPECT_GT(m.m_Height, 8000);
    EXPECT_LE(m.m_Height, 10000);
    glyphs.Draw("\xB0\xA1", "WenQuanYi Zen Hei", 0, 0, 10, 10, 1, 0, 0, 0, 0);
    // Drawing must give more than 20 marked segments and leave the pen up.
    EXPECT_GT(out.Segments(true).size(), 20u);
    EXPECT_FALSE(out.IsPenDown());
}
