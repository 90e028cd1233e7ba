#include "objects/commandmodifi.h"
#include "objects/commandstack.h"
#include "objects/objfill.h"
#include "objects/tests/filltest.h"
#include "objects/tests/texttest.h"

#include <polyclipping/clipper.hpp>

#include <cmath>

namespace {

double TotalLength(const std::vector<CSequentialPoint>& lines)
{
    double len = 0;
    for (const CSequentialPoint& l : lines)
        len += CalDistance(l.GetFirstPt(), l.GetLastPt());
    return len;
}

std::vector<Dbxy> Square(double x0, double y0, double size)
{
    return {{x0, y0}, {x0 + size, y0}, {x0 + size, y0 + size}, {x0, y0 + size}, {x0, y0}};
}

class ObjFillTest : public CTextTest {};

TEST_F(ObjFillTest, TenMillimetreSquareGetsTenLinesTheTopOneMovedInside)
{
    const auto lines = FillOf({Square(0, 0, 10)}, 1, 0);
    ASSERT_EQ(lines.size(), 10u);
    // The line along the top edge moves 0.0001 mm down; crossings go from larger x to smaller.
    EXPECT_NEAR(lines[0].GetFirstPt().y, 10 - 0.0001, 1e-12);
    EXPECT_NEAR(lines[0].GetFirstPt().x, 10, 1e-12);
    EXPECT_NEAR(lines[0].GetLastPt().x, 0, 1e-12);
    EXPECT_NEAR(lines[9].GetFirstPt().y, 1, 1e-12);
}

TEST_F(ObjFillTest, VerticalLinesRunFromTheLeftEdgeSortedTopDown)
{
    const auto lines = FillOf({Square(0, 0, 10)}, 2.5, 90);
    // The line along the left edge moves 0.0001 mm left, out of the square; the one along the right edge moves
    // inside.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_NEAR(lines[0].GetFirstPt().x, 2.5, 1e-12);
    EXPECT_NEAR(lines[3].GetFirstPt().x, 10 - 0.0001, 1e-12);
    EXPECT_NEAR(lines[0].GetFirstPt().y, 10, 1e-12);
    EXPECT_NEAR(lines[0].GetLastPt().y, 0, 1e-12);
}

TEST_F(ObjFillTest, VerticesCountWhereTheContourCrossesNotWhereItTouches)
{
    // A diamond: the lines through its top and bottom corners touch; the middle line passes through the left
    // corner, which is the closing vertex of the contour, and through the right corner.
    const std::vector<Dbxy> diamond = {{0, 5}, {5, 0}, {10, 5}, {5, 10}, {0, 5}};
    const auto lines = FillOf({diamond}, 5, 0);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(lines[0].GetFirstPt() == Dbxy(10, 5));
    EXPECT_TRUE(lines[0].GetLastPt() == Dbxy(0, 5));
}

TEST_F(ObjFillTest, RingLeavesItsHoleEmpty)
{
    const auto lines = FillOf({Square(0, 0, 10), Square(3, 3, 4)}, 4, 0);
    // Lines at y 10 (moved inside), 6 and 2: the one at 6 crosses the hole.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_TRUE(lines[1].GetFirstPt() == Dbxy(10, 6));
    EXPECT_TRUE(lines[1].GetLastPt() == Dbxy(7, 6));
    EXPECT_TRUE(lines[2].GetFirstPt() == Dbxy(3, 6));
    EXPECT_TRUE(lines[2].GetLastPt() == Dbxy(0, 6));
}

TEST_F(ObjFillTest, LineAlongAnEdgeAtFortyFiveDegreesMovesAcrossAndEnds)
{
    const std::vector<Dbxy> diamond = {{0, 5}, {5, 0}, {10, 5}, {5, 10}, {0, 5}};
    const double s = 5 / std::sqrt(2.0);
    const auto lines = FillOf({diamond}, s, 45);
    // Lines along the two 45-degree edges and one through the middle; the edge lines move inside.
    ASSERT_GE(lines.size(), 2u);
    ASSERT_LE(lines.size(), 3u);
    for (const CSequentialPoint& l : lines)
        EXPECT_NEAR(CalLineAngle(l.GetLastPt(), l.GetFirstPt()), 45.0, 1e-6);
}

TEST_F(ObjFillTest, BadSpacingOrTooManyLinesFillsNothingAndLogs)
{
    for (double spacing : {0.0, -1.0, std::nan(""), 1e-7}) {
        EXPECT_TRUE(FillOf({Square(0, 0, 200)}, spacing, 0).empty()) << spacing;
    }
    int errors = 0;
    for (const std::string& line : m_Log.Lines())
        errors += line.find("[Error]") != std::string::npos;
    EXPECT_EQ(errors, 4);
}

TEST_F(ObjFillTest, LinesCoverABigBoxAtAnyAngleInsideTheContour)
{
    const std::vector<Dbxy> big = Square(-250, -250, 500);
    for (double angle : {0.0, 30.0, 90.0, 135.0, -60.0, 300.0}) {
        const auto lines = FillOf({big}, 10, angle);
        EXPECT_NEAR(TotalLength(lines), 500.0 * 500.0 / 10, 500.0 * 500.0 / 10 * 0.03) << angle;
        for (const CSequentialPoint& l : lines) {
            const Dbxy mid = GetMidPt(l.GetFirstPt().x, l.GetFirstPt().y, l.GetLastPt().x, l.GetLastPt().y);
            EXPECT_TRUE(IsPtInRect(mid.x, mid.y, -250, 250, 250, -250)) << angle;
        }
    }
}

TEST_F(ObjFillTest, MatchesClipperOnAWavyOutline)
{
    const Contours wavy = {Wavy(2000, 20), Wavy(500, 8)};
    for (double angle : {0.0, 37.0, 90.0}) {
        const double spacing = 0.25;
        const auto lines = FillOf(wavy, spacing, angle);
        // Clipper: the same hatch lines as open paths clipped by the contours (even-odd), in 1e-6 mm units.
        const double k = 1e6;
        ClipperLib::Clipper clipper;
        for (const auto& c : wavy) {
            ClipperLib::Path path;
            for (size_t i = 0; i + 1 < c.size(); ++i)
                path.emplace_back(std::llround(c[i].x * k), std::llround(c[i].y * k));
            clipper.AddPath(path, ClipperLib::ptClip, true);
        }
        const double a = AngleToRadian(angle);
        const Dbxy dir(std::cos(a), std::sin(a)), normal(std::sin(a), -std::cos(a));
        for (double t = -40; t <= 40; t += spacing) {
            const Dbxy c0 = normal * t;
            ClipperLib::Path hatch = {{std::llround((c0.x - dir.x * 40) * k), std::llround((c0.y - dir.y * 40) * k)},
                                      {std::llround((c0.x + dir.x * 40) * k), std::llround((c0.y + dir.y * 40) * k)}};
            clipper.AddPath(hatch, ClipperLib::ptSubject, false);
        }
        ClipperLib::PolyTree tree;
        clipper.Execute(ClipperLib::ctIntersection, tree, ClipperLib::pftEvenOdd, ClipperLib::pftEvenOdd);
        ClipperLib::Paths open;
        ClipperLib::OpenPathsFromPolyTree(tree, open);
        double clipped = 0;
        for (const ClipperLib::Path& p : open)
            for (size_t i = 1; i < p.size(); ++i)
                clipped += std::hypot(double(p[i].X - p[i - 1].X), double(p[i].Y - p[i - 1].Y)) / k;
        // Different line offsets: the two totals agree within a line's worth at each end of the area.
        EXPECT_NEAR(TotalLength(lines), clipped, clipped * 0.01) << angle;
    }
}

TEST_F(ObjFillTest, FillsAppendAndOneFillLeavesNothingForTheNext)
{
    auto pointsOf = [](const std::vector<CSequentialPoint>& lines, size_t from) {
        std::vector<Dbxy> pts;
        for (size_t i = from; i < lines.size(); ++i) {
            EXPECT_EQ(lines[i].GetCount(), 2) << i;
            pts.push_back(lines[i].GetFirstPt());
            pts.push_back(lines[i].GetLastPt());
        }
        return pts;
    };
    const Contours ring = {Square(0, 0, 10), Square(3, 3, 4)};
    const std::vector<Dbxy> first = pointsOf(FillOf(ring, 0.5, 30), 0);
    // A fill of many more lines and edges (past what is kept between fills), then a fill with no piece.
    EXPECT_GT(FillOf({Wavy(60000, 20)}, 0.01, 0).size(), 4000u);
    const Contours flat = {{Dbxy(0, 0), Dbxy(10, 0)}};
    EXPECT_TRUE(FillOf(flat, 1, 0).empty());
    // The same ring into a list that already holds lines: they stay, the ring's lines follow unchanged.
    std::vector<CSequentialPoint> lines(3);
    CFillPar par;
    par.m_bFill = true;
    par.m_LineGap = 0.5;
    par.m_Angle = 30;
    ObjFillGenerator(par, DbRect(0, 10, 10, 0), ring, lines);
    ASSERT_GT(lines.size(), 3u);
    for (size_t i = 0; i < 3; ++i)
        EXPECT_TRUE(lines[i].IsEmpty()) << i;
    EXPECT_EQ(pointsOf(lines, 3), first);
}

TEST_F(ObjFillTest, FillOffOnlyClearsAndSettingsAreKeptByTheObject)
{
    CObjBase* pLine = MakePline(Square(0, 0, 10));
    Sptr<CObjBase> obj(pLine);
    CFillPar par;
    par.m_bFill = true;
    par.m_LineGap = 1;
    par.m_Angle = 0;
    obj->CreatFill(par);
    EXPECT_EQ(obj->GetFillLines().size(), 10u);
    par.m_bFill = false;
    obj->CreatFill(par);
    EXPECT_TRUE(obj->GetFillLines().empty());
    EXPECT_FALSE(obj->GetFillPar().m_bFill);
    EXPECT_EQ(obj->GetFillPar().m_LineGap, 1.0);
}

TEST_F(ObjFillTest, UndoGivesEachObjectItsOwnPreviousFill)
{
    Sptr<CObjBase> a(MakePline(Square(0, 0, 10)));
    Sptr<CObjBase> b(MakePline(Square(20, 0, 10)));
    CFillPar fa;
    fa.m_bFill = true;
    fa.m_LineGap = 1;
    fa.m_Angle = 0;
    a->CreatFill(fa);
    GetObjContainer().GetObjVec().AddObj(a);
    GetObjContainer().GetObjVec().AddObj(b);
    a->SetSelected(true);
    b->SetSelected(true);
    auto* pCmd = new CCommandModifiFill;
    Sptr<CCommandBase> cmd(pCmd);
    CFillPar fresh;
    fresh.m_bFill = true;
    fresh.m_LineGap = 2;
    fresh.m_Angle = 90;
    pCmd->SetFillPar(CFillPar(), true);
    pCmd->SetFillPar(fresh, false);
    ASSERT_TRUE(g_CommandStack.AddCommand(cmd));
    cmd->Execute();
    EXPECT_EQ(a->GetFillLines().size(), 5u);
    EXPECT_EQ(b->GetFillLines().size(), 5u);
    g_CommandStack.Undo();
    EXPECT_EQ(a->GetFillLines().size(), 10u);
    EXPECT_EQ(a->GetFillPar().m_LineGap, 1.0);
    EXPECT_TRUE(b->GetFillLines().empty());
    EXPECT_FALSE(b->GetFillPar().m_bFill);
    g_CommandStack.Redo();
    EXPECT_EQ(a->GetFillPar().m_LineGap, 2.0);
    g_CommandStack.ClearAll();
    GetObjContainer().GetObjVec().Clear();
}

}  // namespace
