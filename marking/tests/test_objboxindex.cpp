/*
 * Checks that CObjBoxIndex answers a rectangle query with the same object indices, in the same
 * order, as a brute-force pass with CObjBoxIndex::IsBoxOverlap. Objects with no points never
 * match.
 */
#include "marking/objboxindex.h"
#include "objects/objpline.h"

#include <gtest/gtest.h>

#include <random>

namespace {

// Builds a polyline object from the given points, each added as a CDataPoint with true. An empty
// list gives an object with no points.
Sptr<CObjBase> Pline(std::vector<Dbxy> pts)
{
    auto* pObj = new CObjPline;
    for (const Dbxy& pt : pts)
        pObj->AddPt(CDataPoint(pt, true));
    return Sptr<CObjBase>(pObj);
}

// Every query answers exactly the objects a plain box test over all objects finds, in list order.
TEST(ObjBoxIndexTest, QueryMatchesAPlainPassOverAllObjects)
{
    // The fixed seed keeps the 2000 random short segments the same on every run.
    std::mt19937 rng(3);
    std::uniform_real_distribution<double> pos(-100, 100), len(0, 5);
    std::vector<Sptr<CObjBase>> objs;
    for (int i = 0; i < 2000; ++i) {
        const Dbxy a(pos(rng), pos(rng));
        objs.push_back(Pline({a, {a.x + len(rng), a.y + len(rng)}}));
    }
    objs.push_back(Pline({{-100, -100}, {100, 100}}));  // spans every cell
    objs.push_back(Pline({}));                          // no box
    objs.push_back(Pline({{7, 7}}));                    // a point box
    CObjBoxIndex index(objs);
    for (const DbRect& rect : {DbRect(-10, 10, 10, -10), DbRect(7, 7, 7, 7), DbRect(-200, 200, 200, -200),
                               DbRect(150, 160, 160, 150), DbRect(-100, -90, -90, -100)}) {
        std::vector<int> expected;
        // Objects with no points are never expected, whatever rectangle they report.
        for (int i = 0; i < static_cast<int>(objs.size()); ++i)
            if (objs[i]->GetPtCnt() > 0 && CObjBoxIndex::IsBoxOverlap(rect, objs[i]->GetRect()))
                expected.push_back(i);
        std::vector<int> found;
        index.Query(rect, found);
        EXPECT_EQ(found, expected) << rect.left << " " << rect.right;
    }
}

TEST(ObjBoxIndexTest, NoObjectsNoAnswers)
{
    std::vector<Sptr<CObjBase>> objs = {Pline({})};
    CObjBoxIndex index(objs);
    // Query must clear found before answering, or the stale 5 would remain.
    std::vector<int> found = {5};
    index.Query(DbRect(-1, 1, 1, -1), found);
    EXPECT_TRUE(found.empty());
}

}  // namespace
