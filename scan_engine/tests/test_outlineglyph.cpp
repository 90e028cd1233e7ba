/*
 * Tests COutlineGlyphs against a fake path source and a recording output, covering size scaling,
 * glyph measurement, figure drawing and hatching. CFakePaths records every font it is asked for
 * and hands back figures made of straight corners, so each expected segment can be counted by
 * hand. Each drawn figure is checked to start with a pen-up jump and close back on its first
 * corner. Hatch lines must come before the outline, and with ELEMENT_FILL_ONLY they must come
 * alone.
 */
#include "scan_engine/outlineglyph.h"
#include "scan_engine/contentstate.h"
#include "scan_engine/tests/recordingoutput.h"

#include <gtest/gtest.h>

namespace {
constexpr float kTol = 1e-3f;

// Paths by character: "i" has two figures (a dot and a stem), "o" one square, " " none.
class CFakePaths : public IGlyphPathSource {
public:
    // Every call clears the one member path and rebuilds it, so a reference from an earlier call
    // now shows the latest character.
    const COutlinePath& GetPath(const COutlineFont& font, const std::string& ch) override
    {
        m_Requests.push_back(font);
        COutlinePath& p = m_Path;
        p = {};
        p.m_ExtentCx = 100;
        auto figure = [&](std::initializer_list<CHatchPoint> corners) {
            size_t i = 0;
            for (const CHatchPoint& pt : corners) {
                p.m_Points.push_back(pt);
                // The first corner is a move, the last a close and the rest lines, so four corners
                // give one jump plus four marked sides, the last closing back to the start.
                p.m_Types.push_back(i == 0 ? OUTLINE_MOVE_TO : i + 1 == corners.size() ? OUTLINE_CLOSE : OUTLINE_LINE_TO);
                ++i;
            }
        };
        // Any other character keeps the empty path with an extent of 100, which is why a space has
        // a width but draws nothing.
        if (ch == "i") {
            figure({{40, 0}, {60, 0}, {60, 20}, {40, 20}});
            figure({{40, 40}, {60, 40}, {60, 100}, {40, 100}});
        } else if (ch == "o") {
            figure({{0, 0}, {100, 0}, {100, 100}, {0, 100}});
        }
        return p;
    }
    std::vector<COutlineFont> m_Requests;
    COutlinePath m_Path;
};

struct COutlineRun {
    CRecordingOutput out{1000.0f};
    CFakePaths paths;
    // With the output at 1000 counts per mm, the 0.01 mm hatch spacing is 10 counts.
    COutlineGlyphs glyphs{out, paths, 0.01f};  // 10 counts
};
}  // namespace

TEST(OutlineGlyphTest, ScaleAndMeasure)
{
    COutlineRun run;
    // Ten for both arguments gives 2000 pt and a height of 10000 counts; halving the first
    // argument halves the point size, and a zero second one gives a zero k.
    COutlineGlyphs::CScale sc = run.glyphs.ScaleOf(10, 10);
    EXPECT_EQ(sc.m_SizePt, 2000.0f);
    EXPECT_NEAR(sc.k, 3.725, 1e-9);
    EXPECT_EQ(sc.Hc, 10000);
    COutlineGlyphs::CScale flat = run.glyphs.ScaleOf(5, 0);
    EXPECT_EQ(flat.m_SizePt, 1000.0f);
    EXPECT_EQ(flat.k, 0);

    CGlyphMeasure full = run.glyphs.Measure("o", 10, 10, "Face");
    EXPECT_NEAR(full.m_Width, 100 * 3.725, 1e-6);
    EXPECT_EQ(full.m_Height, 10000);  // the device row 0 is the cell's top
    CGlyphMeasure half = run.glyphs.Measure("o", 5, 10, "Face");
    EXPECT_NEAR(half.m_Width, full.m_Width / 2, 1e-6);
    CGlyphMeasure space = run.glyphs.Measure(" ", 10, 10, "Face");
    // The width is the path extent times k (100 * 3.725) even with no figures, while the height
    // falls to 1.
    EXPECT_NEAR(space.m_Width, 372.5, 1e-6);
    EXPECT_EQ(space.m_Height, 1);
    EXPECT_FALSE(run.paths.m_Requests[0].m_bBold);
    EXPECT_EQ(run.paths.m_Requests[0].m_Face, "Face");
}

TEST(OutlineGlyphTest, FiguresAreClosedOutlinesEachStartedByAJump)
{
    COutlineRun run;
    run.glyphs.Draw("i", "Face", 1, 2, 10, 10, 1, 0, 0, 0, ELEMENT_BOLD);
    EXPECT_TRUE(run.paths.m_Requests.back().m_bBold);
    auto s = run.out.Segments();
    // Two figures of four corners each give 2 * 5 segments, and the first of each is a jump.
    ASSERT_EQ(s.size(), 2u * 5u);
    EXPECT_FALSE(s[0].bPenDown);
    EXPECT_FALSE(s[5].bPenDown);
    // The dot's first corner: device (40, 0) -> local (149, 10000) counts -> (1 + 0.149, 2 + 10) mm.
    EXPECT_NEAR(s[0].x2, 1.149f, kTol);
    EXPECT_NEAR(s[0].y2, 12.0f, kTol);
    EXPECT_NEAR(s[4].x2, s[0].x2, kTol);  // closed back to the start
    EXPECT_NEAR(s[4].y2, s[0].y2, kTol);
    EXPECT_FALSE(run.out.IsPenDown());

    COutlineRun blank;
    blank.glyphs.Draw(" ", "Face", 1, 2, 10, 10, 1, 0, 0, 0, 0);
    EXPECT_TRUE(blank.out.Segments().empty());
}

TEST(OutlineGlyphTest, HatchLinesComeFirstOrAlone)
{
    for (int32_t flags : {int32_t(ELEMENT_HATCH), ELEMENT_HATCH | ELEMENT_FILL_ONLY}) {
        COutlineRun run;
        run.glyphs.Draw("o", "Face", 0, 0, 10, 10, 1, 0, 0, 0, flags);
        auto marked = run.out.Segments(true);
        // The square is 372 counts wide: vertical hatch lines at x = 0, 10, ..., 370, then the outline, whose
        // first marked side is horizontal.
        size_t hatch = 0;
        // Leading vertical segments are counted as hatch lines, and the first horizontal one ends
        // the count.
        while (hatch < marked.size() && marked[hatch].x1 == marked[hatch].x2)
            ++hatch;
        EXPECT_EQ(hatch, 38u) << flags;
        size_t outline = marked.size() - hatch;
        EXPECT_EQ(outline, (flags & ELEMENT_FILL_ONLY) ? 0u : 4u) << flags;
        EXPECT_FALSE(run.out.IsPenDown());
    }
}
