/*
 * Checks that CCatchObjGrid gives, for any query box, the same segments in the same order as the
 * drawing's own linear GetLinesInRect. The fixture asks both for the same box and compares the two
 * answers segment by segment. The tests cover a random mix of every object kind, an empty drawing
 * and a one-point drawing, objects added after the first query, selection changes, moved objects
 * followed by Clear, and a query against a different list. The grid is never bound to a list, so
 * each query passes in the list it searches.
 */
#include "editor/catchobjgrid.h"
#include "editor/tests/edittest.h"
#include "objects/objcircle.h"
#include "objects/objcomposite.h"
#include "objects/objpoint.h"

#include <algorithm>
#include <random>

namespace {

class CatchObjGridTest : public CEditTest {
protected:
    // The list's own answer and the grid's, for the same box.
    size_t ExpectSameLines(const DbRect& rect, bool bIncludeSel)
    {
        std::vector<DbLine> expected;
        m_Drawing.GetLinesInRect(expected, rect, bIncludeSel);
        std::vector<DbLine> actual;
        m_Grid.GetLinesInRect(m_Drawing, actual, rect, bIncludeSel);
        EXPECT_EQ(actual.size(), expected.size()) << rect.left << "," << rect.bottom;
        // Only the common prefix is compared, so a size mismatch, already reported above, never
        // indexes past either vector; comparing by index also requires the grid to keep the list's
        // order.
        for (size_t i = 0; i < std::min(actual.size(), expected.size()); ++i) {
            EXPECT_EQ(actual[i].m_pt1.GetPt(), expected[i].m_pt1.GetPt()) << i;
            EXPECT_EQ(actual[i].m_pt2.GetPt(), expected[i].m_pt2.GetPt()) << i;
            EXPECT_EQ(actual[i].m_pt1.IsNode(), expected[i].m_pt1.IsNode()) << i;
        }
        // Returns the list's count so that callers can check the random boxes really met segments.
        return expected.size();
    }
    // Always includes selected objects, so only position decides the count.
    size_t LinesAt(const DbRect& rect)
    {
        std::vector<DbLine> lines;
        m_Grid.GetLinesInRect(m_Drawing, lines, rect, true);
        return lines.size();
    }

    CCatchObjGrid m_Grid;
};

TEST_F(CatchObjGridTest, GivesWhatTheListGivesForEveryKindOfObject)
{
    // A fixed seed makes both the drawing and the query boxes the same on every run.
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> coord(-50.0, 50.0);
    std::uniform_real_distribution<double> len(-3.0, 3.0);
    // i % 6 cycles through six kinds, so each kind gets 50 of the 300 objects.
    for (int i = 0; i < 300; ++i) {
        const double x = coord(rng);
        const double y = coord(rng);
        Sptr<CObjBase> obj;
        switch (i % 6) {
        case 0:
            obj = AddPline({{x, y}, {x + len(rng), y + len(rng)}, {x + len(rng), y + len(rng)}});
            break;
        case 1: {
            auto* pCircle = new CObjCircle;
            CCirclePar par;
            par.m_CenterPt = Dbxy(x, y);
            // abs keeps the radius in [0, 3).
            par.m_Radius = std::abs(len(rng));
            pCircle->Creat(par);
            obj = Sptr<CObjBase>(pCircle);
            m_Drawing.AddObj(obj);
            break;
        }
        case 2: {
            auto* pPoint = new CObjPoint;
            pPoint->SetPt(x, y);
            obj = Sptr<CObjBase>(pPoint);
            m_Drawing.AddObj(obj);
            break;
        }
        case 3:
            obj = AddPline({{x, y}, {x, y}});  // zero length
            break;
        case 4:
            // Runs from x = -60 to 60, past the ±50 range of every other coordinate, so one
            // segment spans the whole drawing.
            obj = AddPline({{-60, y}, {60, -y}});  // crosses the whole drawing
            break;
        default: {
            auto* pComposite = new CObjComposite;
            // Two segments inside a child list check that nested objects are reached.
            pComposite->GetObjList().AddNewObj(MakePline({{x, y}, {x + 1, y}}));
            pComposite->GetObjList().AddNewObj(MakePline({{x, y + 1}, {x + 1, y + 2}}));
            obj = Sptr<CObjBase>(pComposite);
            m_Drawing.AddObj(obj);
            break;
        }
        }
        // Every seventh object is selected, so queries that exclude the selection have something
        // to drop.
        obj->SetSelected(i % 7 == 0);
    }
    size_t found = 0;
    for (int q = 0; q < 300; ++q) {
        // One query in ten uses half-size 20 instead of 1, so it meets many segments at once.
        const double half = q % 10 == 0 ? 20.0 : 1.0;
        const DbRect rect = DbRect::InitByCenter(coord(rng), coord(rng), half);
        found += ExpectSameLines(rect, q % 2 == 0);
    }
    // Guards against a pass where no box met anything.
    EXPECT_GT(found, 300u) << "the boxes meet many segments";
    // One box holds the whole drawing, the next lies wholly outside it.
    ExpectSameLines(DbRect::InitByCenter(0, 0, 1000), true);
    ExpectSameLines(DbRect::InitByCenter(500, 500, 1), true);
}

TEST_F(CatchObjGridTest, EmptyListAndSinglePointDrawing)
{
    // The empty drawing is queried first, and the grid keeps whatever it built for it.
    ExpectSameLines(DbRect::InitByCenter(0, 0, 1), true);
    AddPline({{2, 2}, {2, 2}});
    // Clear drops that state so the next query sees the single zero-length segment.
    m_Grid.Clear();
    ExpectSameLines(DbRect::InitByCenter(2, 2, 0.5), true);
    ExpectSameLines(DbRect::InitByCenter(4, 2, 0.5), true);
}

TEST_F(CatchObjGridTest, FollowsAddedObjectsAndFreshSelection)
{
    AddPline({{0, 0}, {1, 0}});
    // This query builds the grid for the one-line drawing.
    EXPECT_EQ(LinesAt(DbRect::InitByCenter(10, 0, 0.5)), 0u);
    Sptr<CObjBase> added = AddPline({{10, 0}, {11, 0}});
    EXPECT_EQ(LinesAt(DbRect::InitByCenter(10, 0, 0.5)), 1u) << "a longer list is built again";
    // The selection changes without Clear and without changing the list's length.
    added->SetSelected(true);
    std::vector<DbLine> lines;
    // Passing false must drop the now-selected line, so selection is checked on every query.
    m_Grid.GetLinesInRect(m_Drawing, lines, DbRect::InitByCenter(10, 0, 0.5), false);
    EXPECT_TRUE(lines.empty()) << "the selection is read afresh";
}

TEST_F(CatchObjGridTest, ClearedGridSeesMovedObjects)
{
    Sptr<CObjBase> line = AddPline({{0, 0}, {1, 0}});
    EXPECT_EQ(LinesAt(DbRect::InitByCenter(0, 0, 0.5)), 1u);
    CTransformPar move;
    move.m_Offset_x = 20;
    // A move leaves the object count unchanged, so only Clear lets the grid see the new position.
    line->Transform(move);
    m_Grid.Clear();
    EXPECT_EQ(LinesAt(DbRect::InitByCenter(0, 0, 0.5)), 0u);
    EXPECT_EQ(LinesAt(DbRect::InitByCenter(20, 0, 0.5)), 1u);
}

TEST_F(CatchObjGridTest, AnotherListIsBuiltAfresh)
{
    AddPline({{0, 0}, {1, 0}});
    EXPECT_EQ(LinesAt(DbRect::InitByCenter(0, 0, 0.5)), 1u);
    // Both lists hold one object, so the result at x = 30 shows the grid noticed the list itself
    // changed, not only its length.
    CObjList other;
    other.AddNewObj(MakePline({{30, 0}, {31, 0}}));
    std::vector<DbLine> lines;
    m_Grid.GetLinesInRect(other, lines, DbRect::InitByCenter(30, 0, 0.5), true);
    EXPECT_EQ(lines.size(), 1u);
}

} // namespace
