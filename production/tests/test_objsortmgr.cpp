/*
 * These tests check CObjSortMgr::Sort, which reorders the drawing's objects by a numbered mode.
 * Each test adds single-point objects, runs a sort, and reads the new order back as the objects'
 * centres. Selected objects are put in order along lines, and the direction alternates from one
 * line to the next; unselected objects follow them in the order they had.
 */
#include "objects/objpoint.h"
#include "production/objsortmgr.h"
#include "production/tests/productiontest.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

class ObjSortTest : public ProductionTest {
protected:
    // Adds a one-point object, selected unless told otherwise.
    void Add(double x, double y, bool bSel = true)
    {
        auto* pPoint = new CObjPoint;
        pPoint->AddPt(CDataPoint(x, y));
        pPoint->SetSelected(bSel);
        GetObjContainer().AddObj(Sptr<CObjBase>(pPoint));
    }
    // Returns the drawing's current order as object centres.
    std::vector<Dbxy> Order()
    {
        std::vector<Dbxy> order;
        for (const Sptr<CObjBase>& obj : Drawing().GetObjVec())
            order.push_back(obj->GetCenterPt());
        return order;
    }
    // Adds the corners of a 10 x 10 square in an order that none of the tested modes keeps.
    void AddSquare()
    {
        Add(0, 10);
        Add(10, 0);
        Add(0, 0);
        Add(10, 10);
    }
};

void ExpectOrder(const std::vector<Dbxy>& got, const std::vector<Dbxy>& want)
{
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_NEAR(got[i].x, want[i].x, 1e-9) << i;
        EXPECT_NEAR(got[i].y, want[i].y, 1e-9) << i;
    }
}

TEST_F(ObjSortTest, WithNothingSelectedTheOrderStays)
{
    Add(0, 10, false);
    Add(10, 0, false);
    // With no object selected, Sort leaves the order as it was.
    CObjSortMgr().Sort(1);
    ExpectOrder(Order(), {{0, 10}, {10, 0}});
}

// Mode 1 takes lines of equal X by decreasing X and alternates the direction along them. For
// example, x = 10 gives (10, 10) then (10, 0), and x = 0 gives (0, 0) then (0, 10). Modes 0 and 5
// give the same order as mode 3.
TEST_F(ObjSortTest, ModesOrderTheLinesAndAlternateAlongThem)
{
    const struct {
        int mode;
        std::vector<Dbxy> order;
    } cases[] = {
        {1, {{10, 10}, {10, 0}, {0, 0}, {0, 10}}},
        {2, {{0, 10}, {0, 0}, {10, 0}, {10, 10}}},
        {3, {{10, 0}, {0, 0}, {0, 10}, {10, 10}}},
        {4, {{10, 10}, {0, 10}, {0, 0}, {10, 0}}},
        {0, {{10, 0}, {0, 0}, {0, 10}, {10, 10}}},
        {5, {{10, 0}, {0, 0}, {0, 10}, {10, 10}}},
    };
    for (const auto& c : cases) {
        // Empties the drawing so each mode starts from the same four corners.
        Drawing().GetObjVec().clear();
        AddSquare();
        CObjSortMgr sorter;
        sorter.Sort(c.mode);
        EXPECT_EQ(sorter.GetSortMode(), c.mode);
        SCOPED_TRACE(c.mode);
        ExpectOrder(Order(), c.order);
    }
}

TEST_F(ObjSortTest, TheFirstObjectOfAGroupFixesItsKey)
{
    // The X values differ by 0.008, so whether two of them share a line depends on the first
    // object of the group.
    Add(10.000, 1);
    Add(10.008, 2);
    Add(10.016, 3);
    CObjSortMgr().Sort(1);
    // Keys 10.000 and 10.016; the line of 10.016 (first by decreasing X) takes 10.008 and 10.016.
    ExpectOrder(Order(), {{10.016, 3}, {10.008, 2}, {10.000, 1}});
}

TEST_F(ObjSortTest, UnselectedObjectsFollowInTheirOrder)
{
    Add(5, 5, false);
    Add(0, 0);
    Add(7, 7, false);
    Add(10, 0);
    CObjSortMgr().Sort(1);
    // The selected points (10, 0) and (0, 0) are sorted first; the unselected (5, 5) and (7, 7)
    // follow in their original order.
    ExpectOrder(Order(), {{10, 0}, {0, 0}, {5, 5}, {7, 7}});
}

}  // namespace
