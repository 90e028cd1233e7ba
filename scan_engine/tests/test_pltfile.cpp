/*
 * Tests CPltFileReader by reading small plot texts into a recording output at 100 counts per mm.
 * Each read begins with a jump to the placement origin, and Drawn skips it. The cases cover
 * command parsing, and placement scale and offsets, so that ten units at 50 make 5 mm. They also
 * cover stopping on a bad number, missing files, hatch scan lines after the outline, and drum
 * elements, which record a step and a wait.
 */
#include "scan_engine/pltfile.h"
#include "scan_engine/tests/contentfiles.h"
#include "scan_engine/tests/recordingoutput.h"

#include <gtest/gtest.h>

namespace {
constexpr float kTol = 1e-4f;

struct CPltRun {
    CContentDir dir;
    CElementRecord element;
    CRecordingOutput out{100.0f};

    // At 100 in the third and fourth fields, one plot unit is 1 mm from the origin (0, 0).
    void Read(const std::string& text, CPltPlacement at = {0, 0, 100, 100, 1, 0, 0, 0})
    {
        std::string path = dir.Write("d.plt", text);
        CPltFileReader(out, element, 200, 3).ReadPltFile(path, at);
    }
    // Segments after the opening jump(s) to the origin.
    std::vector<CRecordedOp> Drawn(size_t jumps = 1) const
    {
        auto s = out.Segments();
        return std::vector<CRecordedOp>(s.begin() + static_cast<long>(jumps), s.end());
    }
};
}  // namespace

TEST(PltFileTest, CommandsToSegments)
{
    struct Case {
        const char* text;
        std::vector<std::array<float, 3>> ends;  // x, y, pen down
    } cases[] = {
        {"IN;PU0,0;PD100,0;PD100,100;PU;", {{0, 0, 0}, {100, 0, 1}, {100, 100, 1}}},
        {"PD100,200,300,400;", {{100, 200, 1}}},
        {"PD100, 200;", {{100, 0, 1}}},
        {"PD-50,25;", {{-50, 25, 1}}},
        {"PA10,10;", {{10, 10, 0}}},
        {"PD10,10;PA20,20;", {{10, 10, 1}, {20, 20, 1}}},
        {"pd10,10;PU10 20;", {{10, 20, 0}}},
        {"PD1-2,5;", {{1, 5, 1}}},
        {"PD5,7", {{5, 7, 1}}},  // the number ends with the file
        {"PX1,2;PD3,4;", {{3, 4, 1}}},
    };
    // Only the first pair after PD is drawn. A space after a comma ends it, so "100, 200" gives y
    // 0, but "10 20" gives (10, 20). "1-2" keeps the 1, PA keeps the current pen state, lower case
    // is accepted and unknown commands are skipped.
    for (const Case& c : cases) {
        CPltRun run;
        run.Read(c.text);
        auto d = run.Drawn();
        ASSERT_EQ(d.size(), c.ends.size()) << c.text;
        for (size_t i = 0; i < d.size(); ++i) {
            EXPECT_NEAR(d[i].x2, c.ends[i][0], kTol) << c.text;
            EXPECT_NEAR(d[i].y2, c.ends[i][1], kTol) << c.text;
            EXPECT_EQ(d[i].bPenDown, c.ends[i][2] != 0) << c.text;
        }
        // The pen is up at the end of every file, even one that ends with PD.
        EXPECT_FALSE(run.out.IsPenDown()) << c.text;
    }
}

TEST(PltFileTest, PlacementScalesRotatesAndOffsets)
{
    CPltRun run;
    // From the origin (5, 6) plus offsets (1, 2), the line starts at (6, 8). Ten units at 0.5 mm
    // then run 5 mm along y, since the placement turns the drawing by a quarter turn.
    run.Read("PD10,0;", {5, 6, 50, 50, 0, 1, 1, 2});  // 0.5 mm per unit, turned by 90 degrees
    auto d = run.Drawn();
    ASSERT_EQ(d.size(), 1u);
    EXPECT_NEAR(d[0].x1, 5 + 1, kTol);
    EXPECT_NEAR(d[0].y1, 6 + 2, kTol);
    EXPECT_NEAR(d[0].x2, 5 + 1, kTol);
    EXPECT_NEAR(d[0].y2, 6 + 2 + 5, kTol);
}

TEST(PltFileTest, EarlyStopLeavesThePenUp)
{
    CPltRun run;
    run.element.m_Flags = ELEMENT_HATCH;
    run.element.m_HatchSpacing = 1;
    // Reading stops at "PDX": only the three sides before it are drawn, no hatch follows, and the
    // last recorded operation lifts the pen.
    run.Read("PD0,0;PD100,0;PD100,100;PDX;PD0,100;");
    auto d = run.Drawn();
    ASSERT_EQ(d.size(), 3u);
    EXPECT_FALSE(run.out.IsPenDown());
    EXPECT_EQ(run.out.m_Ops.back().op, 'P');
}

TEST(PltFileTest, MissingFileReadsAsEmpty)
{
    CPltRun run;
    // A missing file leaves just the jump to the origin.
    CPltFileReader(run.out, run.element, 200, 3).ReadPltFile(run.dir.Path() + "/none.plt", {2, 3, 100, 100, 1, 0, 0, 0});
    ASSERT_EQ(run.out.Segments().size(), 1u);  // the jump to the origin
    EXPECT_FALSE(run.out.IsPenDown());
}

TEST(PltFileTest, HatchedDrawingFillsAfterTheOutline)
{
    CPltRun run;
    run.element.m_Flags = ELEMENT_HATCH;
    run.element.m_HatchSpacing = 0.25f;  // 25 counts
    run.Read("PU0,0;PD1,0;PD1,1;PD0,1;PD0,0;PU;", {0, 0, 100, 100, 1, 0, 0, 0});
    auto marked = run.out.Segments(true);
    ASSERT_GE(marked.size(), 4u + 3u);
    // Scan lines at 0.25, 0.5, 0.75 mm cross the square from bottom to top and back.
    std::vector<CRecordedOp> inner;
    // Segments after the four outline sides that lie strictly inside the square are the scan
    // lines, which excludes any along the edges.
    for (size_t i = 4; i < marked.size(); ++i)
        if (marked[i].x1 > 0.1f && marked[i].x1 < 0.9f)
            inner.push_back(marked[i]);
    ASSERT_EQ(inner.size(), 3u);
    EXPECT_NEAR(inner[0].x1, 0.25f, kTol);
    // The y starts summing to 1 means consecutive scan lines run in opposite directions.
    EXPECT_NEAR(inner[0].y1 + inner[1].y1, 1.0f, kTol);
    EXPECT_NE(inner[0].y1, inner[1].y1);
    EXPECT_FALSE(run.out.IsPenDown());
}

TEST(PltFileTest, DrumPlacementTurnsTheAxisAndDrawsFromZero)
{
    CPltRun run;
    run.element.m_Flags = ELEMENT_DRUM;
    run.element.m_ArcOffsetY = 10;
    // The origin x of 31.4159 does not appear in the drawn end point. Instead one step op of 200
    // and one wait op of 3000 are recorded, and two jumps precede the drawing.
    run.Read("PD100,0;", {31.4159f, 2, 100, 100, 1, 0, 0, 0});
    std::vector<CRecordedOp> steps, waits;
    for (const CRecordedOp& op : run.out.m_Ops) {
        if (op.op == 'S')
            steps.push_back(op);
        if (op.op == 'W')
            waits.push_back(op);
    }
    ASSERT_EQ(steps.size(), 1u);
    EXPECT_EQ(steps[0].value, 200);
    ASSERT_EQ(waits.size(), 1u);
    EXPECT_EQ(waits[0].value, 3000);
    auto d = run.Drawn(2);
    ASSERT_EQ(d.size(), 1u);
    EXPECT_NEAR(d[0].x2, 100, kTol);
    EXPECT_NEAR(d[0].y2, 2, kTol);
}
