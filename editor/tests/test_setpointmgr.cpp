/*
 * Tests the set-point manager, a global that holds a replaceable strategy to which the mark-point
 * mouse tool hands its clicks. Before each test the fixture installs a recording strategy.
 * Afterwards it puts a CSetPointMoveToCcd back, so later tests do not see the recorder. The tests
 * cover snapping, the camera tool, right-click cancel and a null strategy.
 */
#include "editor/setpointmgr.h"
#include "editor/tests/mousetooltest.h"

#include <utility>

namespace {

// Remembers the points it was handed.
class CRecordingSetPoint : public CSetPointTool {
public:
    explicit CRecordingSetPoint(std::vector<Dbxy>& pts) : m_Pts(pts) {}
    void OnSetPoint(const Dbxy& pt) override { m_Pts.push_back(pt); }

private:
    // This is a reference, so the fixture's vector must outlive the strategy.
    std::vector<Dbxy>& m_Pts;
};

class SetPointMgrTest : public CMouseToolTest {
protected:
    void SetUp() override
    {
        CMouseToolTest::SetUp();
        g_pSetPointMgr->SetTool(new CRecordingSetPoint(m_Pts));
    }
    void TearDown() override
    {
        g_pSetPointMgr->SetTool(new CSetPointMoveToCcd);
        CMouseToolTest::TearDown();
    }

    std::vector<Dbxy> m_Pts;
};

// Until a machine installs a strategy of its own, a set-point click changes nothing in the drawing.
TEST_F(SetPointMgrTest, WithTheStartingStrategyASetPointClickChangesNothing)
{
    CSetPointMgr fresh;
    // Swaps in a freshly built manager so the click reaches its starting strategy. The installed
    // manager is put back before any expectation runs.
    CSetPointMgr* pInstalled = std::exchange(g_pSetPointMgr, &fresh);
    Sptr<CObjBase> line = AddPline({{0, 0}, {10, 0}});
    g_MouseToolMgr.SetCurTool(CMouseToolMgr::TOOL_SET_MARK_PT);
    Move(10, 0);
    Click(10, 0);
    g_pSetPointMgr = pInstalled;
    EXPECT_EQ(Outline(line), (std::vector<Dbxy>{{0, 0}, {10, 0}}));
    EXPECT_EQ(m_Drawing.GetCount(), 1);
    EXPECT_FALSE(g_CommandStack.CanUndo());
    EXPECT_TRUE(m_Pts.empty()) << "the installed strategy was not asked";
}

TEST_F(SetPointMgrTest, MarkPointToolHandsEverySnappedClickToTheStrategy)
{
    SetSnap(true, false, false, false);
    AddPline({{0, 0}, {10, 0}});
    g_MouseToolMgr.SetCurTool(CMouseToolMgr::TOOL_SET_MARK_PT);
    // With only the first snap option on, the click at (10.3, 0.3) is pulled onto the line end
    // (10, 0). The click at (20, 20) has nothing near it and passes through unchanged.
    Move(10.3, 0.3);
    Click(10.3, 0.3);
    Move(20, 20);
    Click(20, 20);
    ASSERT_EQ(m_Pts.size(), 2u);
    EXPECT_EQ(m_Pts[0], Dbxy(10, 0));
    EXPECT_EQ(m_Pts[1], Dbxy(20, 20));
    EXPECT_TRUE(CurTool()->IsIdle());
    EXPECT_EQ(CurId(), CMouseToolMgr::TOOL_SET_MARK_PT);
    EXPECT_EQ(m_Drawing.GetCount(), 1);
    EXPECT_FALSE(g_CommandStack.CanUndo());
}

TEST_F(SetPointMgrTest, CameraToolIgnoresClicksAndRightClickCancels)
{
    // For the camera tool, a left click is tried first and must not reach the strategy. A right
    // click then returns each tool to the pointer, and the host counts one escape per tool.
    for (int id : {CMouseToolMgr::TOOL_PT_MOVE_TO_CCD, CMouseToolMgr::TOOL_SET_MARK_PT}) {
        g_MouseToolMgr.SetCurTool(id);
        if (id == CMouseToolMgr::TOOL_PT_MOVE_TO_CCD)
            Click(1, 1);
        RightClick(1, 1);
        EXPECT_EQ(CurId(), CMouseToolMgr::TOOL_POINTER) << id;
    }
    EXPECT_TRUE(m_Pts.empty());
    EXPECT_EQ(m_Host.m_EscapeCnt, 2);
}

TEST_F(SetPointMgrTest, NullStrategyKeepsTheCurrentOne)
{
    // Null is ignored, so the recorder is still installed and receives the point.
    g_pSetPointMgr->SetTool(nullptr);
    g_pSetPointMgr->OnSetPoint({3, 4});
    ASSERT_EQ(m_Pts.size(), 1u);
    EXPECT_EQ(m_Pts[0], Dbxy(3, 4));
}

} // namespace
