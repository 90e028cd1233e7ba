/*
 * Exercises the drawing's object container through a fixture that adds polylines to it and reads
 * their points back, checking each edit against the global command stack and the selection state.
 * Move, mirror, reverse and join act on the selected objects and each push one undoable command;
 * with nothing selected, the edits tested change nothing and record nothing. Box selection is
 * checked under the global multiple-selection and layer-edit switches, and a recording services
 * scope shows which selection requests are passed on to the workpieces. Other tests cover the
 * template binding, its property group and report, pick codes, list sharing and snap segments.
 */
#include "core/propertie.h"
#include "objects/easyoperationmgr.h"
#include "objects/objcircle.h"
#include "objects/objpline.h"
#include "objects/tests/drawingtest.h"
#include "objects/tests/objectsservicesscope.h"

#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Fixture whose helpers all work on the container returned by GetObjContainer, so every object a
// test adds is in the drawing the commands act on.
class CContainerTest : public CDrawingTest {
protected:
    // Builds a two-point polyline, puts it in the container unselected and returns the shared
    // pointer, so the test can read the same object after commands change it.
    Sptr<CObjBase> AddLine(double x1, double y1, double x2, double y2)
    {
        auto* pLine = new CObjPline;
        pLine->CreatLine(x1, y1, x2, y2);
        Sptr<CObjBase> obj(pLine);
        GetObjContainer().AddObj(obj);
        return obj;
    }
    // Copies the object's point coordinates in order, so a whole outline can be compared with one
    // vector equality.
    static std::vector<Dbxy> Points(const CObjBase& obj)
    {
        std::vector<Dbxy> pts;
        for (const CDataPoint& pt : obj.GetPtList().GetPts())
            pts.push_back(pt.GetPt());
        return pts;
    }
    // Short accessor for the container under test; it returns the same reference as
    // GetObjContainer.
    CObjContainer& C() { return GetObjContainer(); }
};

}  // namespace

TEST_F(CContainerTest, TemplateModuleBindsTheDrawingToTheDefaultTemplate)
{
    // The container's object vector must be the very list held by the default template, so the two
    // addresses are compared rather than their contents.
    EXPECT_EQ(&C().GetObjVec(), &g_pTemplateMgr->GetDefaultTemplate().m_ObjList);
    // Index -1 is expected while the drawing uses the default template rather than one of the
    // numbered ones.
    EXPECT_EQ(g_pTemplateMgr->GetCurIdx(), -1);
    EXPECT_EQ(g_pTemplateMgr->GetTemplates().size(), 200u);
}

// The group header is always built, but its single item appears only from authority level one
// upward.
TEST_F(CContainerTest, TemplateSettingIsShownFromLevelOneAndReported)
{
    // Collect mode is switched off while the groups are built, and at the end the map items are
    // deleted and the mode set back to true, so the global map is left as the other tests expect.
    g_DrawPropertieMap.SetCollectMode(false);
    // At level 0 the group comes back named but with no sub-items.
    g_pAuthorityMgr->SetCurLevel(0);
    std::unique_ptr<CPropertyGridProperty> hidden(g_pTemplateMgr->CreatePropertyGroup());
    EXPECT_EQ(hidden->GetName(), "模板设定");
    EXPECT_EQ(hidden->GetSubItemsCount(), 0u);

    g_pAuthorityMgr->SetCurLevel(1);
    std::unique_ptr<CPropertyGridProperty> group(g_pTemplateMgr->CreatePropertyGroup());
    ASSERT_EQ(group->GetSubItemsCount(), 1u);
    EXPECT_EQ(group->GetSubItem(0)->GetName(), "对象列表");
    EXPECT_EQ(group->GetSubItem(0)->GetDescription(), "是否使用对象列表，使用后会影响刷新速度");

    std::ostringstream os;
    g_pTemplateMgr->WriteSettingsReport(os);
    // The report is a header line padded with 48 dashes, then one line per setting holding its
    // display name, member name and value; the flag is still false here, so it prints as 0. Both
    // lines end in CRLF.
    EXPECT_EQ(os.str(), "[模块] [CTemplateMgr]" + std::string(48, '-') + "\r\n[对象列表][m_bUseObjList] = 0\r\n");
    group.reset();
    g_DrawPropertieMap.DeleteMapItems();
    g_DrawPropertieMap.SetCollectMode(true);
}

// Resetting the current template rebinds the list, and the test expects this to empty both the
// undo history and the temporary objects.
TEST_F(CContainerTest, BindingAListClearsTheHistoryAndTheToolObjects)
{
    AddLine(0, 0, 1, 0);
    C().SelectAll();
    C().MoveSelObj(1, 0);
    // The temporary object is added after the move so that both the command and a tool object
    // exist before the reset.
    C().AddTempObj(Sptr<CObjBase>(new CObjPline));
    ASSERT_TRUE(g_CommandStack.CanUndo());
    g_pTemplateMgr->ResetCurTemplate();
    EXPECT_FALSE(g_CommandStack.CanUndo());
    EXPECT_TRUE(C().GetTempObjList().IsEmpty());
}

TEST_F(CContainerTest, MoveIsOneUndoableCommand)
{
    Sptr<CObjBase> line = AddLine(0, 0, 2, 0);
    // With no selection the move reports false and pushes no command.
    EXPECT_FALSE(C().MoveSelObj(1, 1));  // nothing selected
    EXPECT_FALSE(g_CommandStack.CanUndo());

    C().SelectAll();
    EXPECT_TRUE(C().MoveSelObj(1, 2));
    EXPECT_EQ(Points(*line), (std::vector<Dbxy>{{1, 2}, {3, 2}}));
    // Undo restores the original points, which shows the move was recorded as a single command.
    g_CommandStack.Undo();
    EXPECT_EQ(Points(*line), (std::vector<Dbxy>{{0, 0}, {2, 0}}));

    // The third argument false moves without recording: the undone line (0,0)-(2,0) shifts by 5 to
    // (5,0)-(7,0), and the undo stack stays empty.
    EXPECT_TRUE(C().MoveSelObj(5, 0, false));
    EXPECT_EQ(Points(*line), (std::vector<Dbxy>{{5, 0}, {7, 0}}));
    EXPECT_FALSE(g_CommandStack.CanUndo());
}

// Rotation is about the centre of the selection box: for (0,0)-(4,0) the centre is (2,0), and +90
// turns the offset (-2,0) counter-clockwise to (0,-2), so the first point lands on (2,-2).
TEST_F(CContainerTest, RotatePlusThenMinus90RestoresTheOutline)
{
    Sptr<CObjBase> line = AddLine(0, 0, 4, 0);
    C().SelectAll();
    C().RotateSelObj(90);
    std::vector<Dbxy> turned = Points(*line);
    EXPECT_NEAR(turned[0].x, 2, 1e-9);
    EXPECT_NEAR(turned[0].y, -2, 1e-9);
    C().RotateSelObj(-90);
    std::vector<Dbxy> back = Points(*line);
    EXPECT_NEAR(back[0].x, 0, 1e-9);
    EXPECT_NEAR(back[1].x, 4, 1e-9);
    EXPECT_NEAR(back[1].y, 0, 1e-9);
}

// Box of (0,0)-(4,2) has centre (2,1). Mirror 0 flips x about x=2: (0,0)->(4,0) and (4,2)->(0,2).
// Mirror 1 flips y about y=1: giving (4,2),(0,0). Reverse only swaps the point order. Each of the
// three edits adds one undo entry.
TEST_F(CContainerTest, MirrorAndReverseActAboutTheSelectionBox)
{
    Sptr<CObjBase> line = AddLine(0, 0, 4, 2);
    C().SelectAll();
    C().MirrorSelObj(0);
    EXPECT_EQ(Points(*line), (std::vector<Dbxy>{{4, 0}, {0, 2}}));
    C().MirrorSelObj(1);
    EXPECT_EQ(Points(*line), (std::vector<Dbxy>{{4, 2}, {0, 0}}));
    C().ReverseSelObj();
    EXPECT_EQ(Points(*line), (std::vector<Dbxy>{{0, 0}, {4, 2}}));
    EXPECT_EQ(g_CommandStack.GetUndoCount(), 3u);
}

// The line is never selected, so none of these edits may move it or push a command.
TEST_F(CContainerTest, EditsWithNothingSelectedRecordNothing)
{
    Sptr<CObjBase> line = AddLine(0, 0, 4, 2);
    C().RotateSelObj(90);
    C().MirrorSelObj(0);
    C().ReverseSelObj();
    EXPECT_FALSE(C().JoinSelObj());
    EXPECT_EQ(Points(*line), (std::vector<Dbxy>{{0, 0}, {4, 2}}));
    EXPECT_FALSE(g_CommandStack.CanUndo());
}

// The second piece runs from (2,0) back to (1,0), so the join reverses it to continue from (1,0);
// the shared point appears twice in the result.
TEST_F(CContainerTest, JoinReplacesThePiecesAndUndoPutsThemBack)
{
    AddLine(0, 0, 1, 0);
    AddLine(2, 0, 1, 0);
    C().SelectAll();
    ASSERT_TRUE(C().JoinSelObj());
    // The joined polyline replaces both pieces in the list.
    ASSERT_EQ(C().GetObjVec().GetCount(), 1);
    const CObjBase& joined = *C().GetObjVec().GetObjVec()[0];
    EXPECT_EQ(Points(joined), (std::vector<Dbxy>{{0, 0}, {1, 0}, {1, 0}, {2, 0}}));
    EXPECT_TRUE(joined.IsSelected());
    g_CommandStack.Undo();
    // Undo puts the two original pieces back in place of the joined one.
    EXPECT_EQ(C().GetObjVec().GetCount(), 2);
}

TEST_F(CContainerTest, SelectionByRectangle)
{
    Sptr<CObjBase> a = AddLine(0, 0, 1, 0);
    Sptr<CObjBase> b = AddLine(10, 0, 11, 0);
    // DbRect arguments are left, right, top, bottom: aroundA spans x -1..2, y -1..1 around the
    // first line; aroundB spans x 9..12 around the second.
    DbRect aroundA(-1, 2, 1, -1);
    DbRect aroundB(9, 12, 1, -1);

    EXPECT_TRUE(C().SelectByRect(aroundA, true));
    // With multiple selection on, a second box adds to the selection instead of replacing it.
    EXPECT_TRUE(C().SelectByRect(aroundB, true));  // multiple selection adds
    EXPECT_TRUE(a->IsSelected() && b->IsSelected());

    g_pGlobalDrawMgr->m_bMultipleSel = false;
    // With multiple selection off, a box that hits b deselects a first.
    EXPECT_TRUE(C().SelectByRect(aroundB, true));  // replaces
    EXPECT_FALSE(a->IsSelected());
    EXPECT_TRUE(b->IsSelected());
    // A box over empty space returns false and clears the selection when multiple selection is
    // off.
    EXPECT_FALSE(C().SelectByRect(DbRect(50, 60, 1, -1), false));
    EXPECT_FALSE(b->IsSelected());
    g_pGlobalDrawMgr->m_bMultipleSel = true;

    // With layer object editing off, a box over a selects nothing and returns false.
    g_pGlobalDrawMgr->m_bEditLayerObj = false;
    EXPECT_FALSE(C().SelectByRect(aroundA, true));
    EXPECT_FALSE(a->IsSelected());
    g_pGlobalDrawMgr->m_bEditLayerObj = true;
}

namespace {

// Records what the selection asks of the workpieces.
class CRecordingWorkpieces : public CObjectsServicesScope {
public:
    // Each override only records a tag, so the tests can compare the order in which the container
    // forwards selection requests.
    void SelectAllWorkpieces() override { m_Calls.push_back("all"); }
    void UnselectAllWorkpieces() override { m_Calls.push_back("none"); }
    void InvertWorkpieceSelection() override { m_Calls.push_back("invert"); }
    // Keeps the rectangle it was given and answers with m_bHit, so a test can make the workpieces
    // report a hit or a miss.
    bool SelectWorkpiecesInRect(const DbRect& rect) override
    {
        m_Rects.push_back(rect);
        m_Calls.push_back("rect");
        return m_bHit;
    }
    // Tags of the forwarded calls, in call order.
    std::vector<std::string> m_Calls;
    // Every rectangle passed to SelectWorkpiecesInRect, in call order.
    std::vector<DbRect> m_Rects;
    // Answer of SelectWorkpiecesInRect; true until a test sets it otherwise.
    bool m_bHit = true;
};

}  // namespace

// Each container-wide selection command is passed on to the workpieces once, in the order the
// container receives it.
TEST_F(CContainerTest, SelectionCommandsReachThePlacedWorkpieces)
{
    CRecordingWorkpieces workpieces;
    AddLine(0, 0, 1, 0);
    C().SelectAll();
    C().InvertSelect();
    C().NotSelectAll();
    EXPECT_EQ(workpieces.m_Calls, (std::vector<std::string>{"all", "invert", "none"}));
}

TEST_F(CContainerTest, ABoxThatSelectsNoObjectSelectsWorkpieces)
{
    CRecordingWorkpieces workpieces;
    AddLine(0, 0, 1, 0);
    // The box misses the line, so the container passes the same box to the workpieces and returns
    // their answer.
    EXPECT_TRUE(C().SelectByRect(DbRect(50, 60, 1, -1), false));
    ASSERT_EQ(workpieces.m_Rects.size(), 1u);
    EXPECT_DOUBLE_EQ(workpieces.m_Rects[0].left, 50);
    workpieces.m_bHit = false;
    // Once the workpieces report no hit, the whole call returns false.
    EXPECT_FALSE(C().SelectByRect(DbRect(50, 60, 1, -1), false));
    workpieces.m_Rects.clear();
    // This box hits the line, and the test expects the workpieces not to be asked at all.
    EXPECT_TRUE(C().SelectByRect(DbRect(-1, 2, 1, -1), false));
    EXPECT_TRUE(workpieces.m_Rects.empty()) << "an object was selected: the workpieces are left alone";
}

// When a selected object is marked as a rectangle object, the container deselects the workpieces
// and then selects them by that object's box instead of the dragged box.
TEST_F(CContainerTest, ASelectedRectangleObjectIsTheFrameForWorkpieces)
{
    CRecordingWorkpieces workpieces;
    auto* pFrame = new CObjPline;
    pFrame->CreatRectByEdges(0, 40, 30, 0);
    pFrame->SetRectObj(true);
    Sptr<CObjBase> frame(pFrame);
    C().AddObj(frame);
    frame->SetSelected(true);
    // Setup may already have produced calls, so they are dropped and only those caused by
    // SelectByRect are compared.
    workpieces.m_Calls.clear();
    EXPECT_TRUE(C().SelectByRect(DbRect(100, 110, 1, -1), false));
    EXPECT_EQ(workpieces.m_Calls, (std::vector<std::string>{"none", "rect"}));
    ASSERT_EQ(workpieces.m_Rects.size(), 1u);
    // Right 40 and top 30 come from the frame created by edges (0, 40, 30, 0); the dragged box
    // reaches 110 on the right.
    EXPECT_DOUBLE_EQ(workpieces.m_Rects[0].right, 40);
    EXPECT_DOUBLE_EQ(workpieces.m_Rects[0].top, 30);
}

// The easy-operation manager's selection state follows every container selection change, including
// invert and deselect-all.
TEST_F(CContainerTest, SelectionMovesTheHandles)
{
    AddLine(0, 0, 4, 2);
    C().SelectAll();
    EXPECT_TRUE(g_pEasyOperationMgr->HasSelection());
    C().InvertSelect();
    EXPECT_FALSE(g_pEasyOperationMgr->HasSelection());
    C().InvertSelect();
    C().NotSelectAll();
    EXPECT_FALSE(g_pEasyOperationMgr->HasSelection());
}

TEST_F(CContainerTest, ToolAtPointPrefersTheNodeOfASelectedObject)
{
    g_pGlobalDrawMgr->SetViewZoom(0.001);  // pick square 0.5 mm each way
    AddLine(0, 0, 10, 0);
    // An unselected object gives code 0 even when the point lies on its node.
    EXPECT_EQ(C().GetToolAtPt(0, 0), 0);
    C().SelectAll();
    // Once selected, a point 0.1 from the end node inside the 0.5 mm pick square gets a different
    // code from a point 0.1 from the middle of the segment; a point 3 away gives 0 again.
    EXPECT_EQ(C().GetToolAtPt(0, 0.1), 15);
    EXPECT_EQ(C().GetToolAtPt(5, 0.1), 5);
    EXPECT_EQ(C().GetToolAtPt(5, 3), 0);
}

TEST_F(CContainerTest, ListOperationsShareAndReleaseObjects)
{
    Sptr<CObjBase> a = AddLine(0, 0, 1, 0);
    C().SelectAll();
    CObjList clones;
    // Cloning makes a new object, so the clone's pointer must differ from a.
    C().CloneObjTo(clones, true);
    ASSERT_EQ(clones.GetCount(), 1);
    EXPECT_FALSE(clones.GetObjVec()[0] == a);

    CObjList more;
    more.AddObj(clones.GetObjVec()[0]);
    more.GetObjVec()[0]->SetSelected(true);
    // The list is added by sharing its entries, and the test expects them to be deselected on
    // entry.
    C().AddObjList(more);
    EXPECT_EQ(C().GetObjVec().GetCount(), 2);
    EXPECT_FALSE(more.GetObjVec()[0]->IsSelected());  // added deselected
    C().DelObjList(more);
    EXPECT_EQ(C().GetObjVec().GetCount(), 1);
    C().DelObj(a);
    EXPECT_TRUE(C().GetObjVec().IsEmpty());
    // After DelObj the container holds no reference, so the test's pointer is the only one left.
    EXPECT_EQ(a.GetCount(), 1);
}

// The last temporary object counts as the one being drawn, so its segments at y 2 are left out
// while the finished temporary at y 1 and the line at y 0 are kept.
TEST_F(CContainerTest, SnapSegmentsLeaveOutTheObjectBeingDrawn)
{
    Sptr<CObjBase> a = AddLine(0, 0, 1, 0);
    auto* pDone = new CObjPline;
    pDone->CreatLine(0, 1, 1, 1);
    C().AddTempObj(Sptr<CObjBase>(pDone));
    auto* pDrawing = new CObjPline;
    pDrawing->CreatLine(0, 2, 1, 2);
    C().AddTempObj(Sptr<CObjBase>(pDrawing));
    DbRect all(-5, 5, 5, -5);

    std::vector<DbLine> lines;
    C().GetLinesInRect(lines, all, true);
    for (const DbLine& line : lines)
        EXPECT_LT(line.m_pt1.GetPt().y, 1.5);
    EXPECT_GE(lines.size(), 2u);

    // With a selected and the flag false, the test expects no segments at all from either list.
    a->SetSelected(true);
    lines.clear();
    C().GetLinesInRect(lines, all, false);
    EXPECT_TRUE(lines.empty());
}
