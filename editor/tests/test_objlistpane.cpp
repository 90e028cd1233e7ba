/*
 * Checks that the object list pane turns the list it is given into one row per object, numbered
 * from one and named by the object's type. Rows are rebuilt only by SetObjList or Refresh, not
 * when the list itself changes.
 */
#include "editor/objlistpane.h"
#include "editor/tests/edittest.h"
#include "objects/objcircle.h"
#include "objects/objpoint.h"

namespace {

using ObjListPaneTest = CEditTest;

TEST_F(ObjListPaneTest, ShowsNothingUntilAListIsSet)
{
    CObjListPane pane;
    pane.Refresh();
    EXPECT_TRUE(pane.GetRows().empty());
    // Passing null to a pane that has no list leaves it without one, and it still has no rows.
    pane.SetObjList(nullptr);
    EXPECT_EQ(pane.GetObjList(), nullptr);
}

TEST_F(ObjListPaneTest, OneRowPerObjectNumberedFromOne)
{
    m_Drawing.AddNewObj(MakePline({{0, 0}, {1, 0}}));
    m_Drawing.AddNewObj(new CObjCircle);
    m_Drawing.AddNewObj(new CObjPoint);
    CObjListPane pane;
    pane.SetObjList(&m_Drawing);
    ASSERT_EQ(pane.GetRows().size(), 3u);
    const char* const names[] = {"多线段", "圆", "点"};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(pane.GetRows()[i].m_Number, std::to_string(i + 1));
        EXPECT_EQ(pane.GetRows()[i].m_TypeName, names[i]);
    }
}

TEST_F(ObjListPaneTest, NullListKeepsThePreviousOneAndRefreshFollowsIt)
{
    CObjListPane pane;
    pane.SetObjList(&m_Drawing);
    pane.SetObjList(nullptr);
    EXPECT_EQ(pane.GetObjList(), &m_Drawing);
    m_Drawing.AddNewObj(new CObjPoint);
    // The rows are a snapshot: the added point appears only after Refresh rebuilds them from the
    // list the pane kept.
    EXPECT_TRUE(pane.GetRows().empty());
    pane.Refresh();
    EXPECT_EQ(pane.GetRows().size(), 1u);
}

} // namespace
