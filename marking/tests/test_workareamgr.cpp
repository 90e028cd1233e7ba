/*
 * Tests CWorkAreaMgr under the MarkingTest fixture, whose m_Log and m_Ui record log lines and user
 * messages. They check the default rectangle, the rectangle after a parameter change, the data
 * range check, the overlay, the property page, the settings report, and the default offered by the
 * frame colour line.
 */
#include "core/drawcontext.h"
#include "core/propertygrid.h"
#include "core/tests/pagemapscope.h"
#include "marking/tests/markingtest.h"
#include "marking/workareamgr.h"
#include "objects/globaldrawmgr.h"

#include <memory>
#include <sstream>

namespace {

class WorkAreaMgrTest : public MarkingTest {};

TEST_F(WorkAreaMgrTest, DefaultRectIs100By100AroundTheOrigin)
{
    CWorkAreaMgr mgr;
    const DbRect r = mgr.GetWorkRect();
    // The rectangle is the centre plus or minus half the size, with top above bottom: a 100 x 100
    // area around (0, 0) spans -50 to 50 on each axis.
    EXPECT_EQ(std::vector<double>({r.left, r.right, r.top, r.bottom}), std::vector<double>({-50, 50, 50, -50}));
}

TEST_F(WorkAreaMgrTest, RectFollowsAChangedParameter)
{
    CWorkAreaMgr mgr;
    mgr.m_CenterPt_x = 10;
    mgr.m_WorkRectSize_w = 0;
    // OnParamChanged rebuilds the rectangle from the fields. A centre x of 10 and a width of 0
    // give left = right = 10.
    mgr.OnParamChanged();
    const DbRect r = mgr.GetWorkRect();
    EXPECT_EQ(std::vector<double>({r.left, r.right, r.top, r.bottom}), std::vector<double>({10, 10, 50, -50}));
    // A width of 0: only points on the line pass.
    EXPECT_TRUE(mgr.CheckDataInWorkArea({{{10, 0}, {10, 50}}}));
    EXPECT_TRUE(m_Log.HasLine("数据检查OK"));
    // 10.001 lies 0.001 past the right edge, so the check fails and shows a message to the user.
    EXPECT_FALSE(mgr.CheckDataInWorkArea({{{10, 0}, {10.001, 0}}}));
    EXPECT_EQ(m_Ui.Messages(), std::vector<std::string>({"数据不在安全范围之内！"}));
}

TEST_F(WorkAreaMgrTest, OverlayInTheRectColourUnlessThePlatformPositionIsShown)
{
    CWorkAreaMgr mgr;
    CRecordingDC dc;
    mgr.DrawOverlay(&dc);
    ASSERT_FALSE(dc.Ops().empty());
    EXPECT_EQ(dc.Ops().front().m_Pen.m_Color, 0x0000FFu);
    EXPECT_EQ(dc.Ops().front().m_Pen.m_Style, PS_INSIDEFRAME);

    // The global flag is restored before the assertions, so a failing check cannot leave it set
    // for later tests.
    const bool bPrev = g_pGlobalDrawMgr->m_bShowPlatformPos;
    g_pGlobalDrawMgr->m_bShowPlatformPos = true;
    dc.Clear();
    mgr.DrawOverlay(&dc);
    g_pGlobalDrawMgr->m_bShowPlatformPos = bPrev;
    // No overlay is drawn while the platform position is shown.
    EXPECT_TRUE(dc.Ops().empty());

    // The platform flag is back to its saved value here, so this checks only m_bDrawWorkArea.
    mgr.m_bDrawWorkArea = false;
    mgr.DrawOverlay(&dc);
    EXPECT_TRUE(dc.Ops().empty());
}

TEST_F(WorkAreaMgrTest, PageAndReport)
{
    CWorkAreaMgr mgr;
    std::unique_ptr<CPropertyGridProperty> pGroup(mgr.CreatePropertyGroup());
    EXPECT_EQ(pGroup->GetName(), "工作范围");
    // Six lines show at the fixture's level; at level 2 the group has none.
    EXPECT_EQ(pGroup->GetSubItemsCount(), 6u);
    g_pAuthorityMgr->SetCurLevel(2);
    std::unique_ptr<CPropertyGridProperty> pLow(mgr.CreatePropertyGroup());
    EXPECT_EQ(pLow->GetSubItemsCount(), 0u);

    std::ostringstream os;
    mgr.WriteSettingsReport(os);
    EXPECT_EQ(os.str(), "[模块] [CWorkAreaMgr]------------------------------------------------\r\n"
                        "[显示工作范围][m_bDrawWorkArea] = 1\r\n"
                        "[宽度][m_WorkRectSize.w] = 100\r\n"
                        "[高度][m_WorkRectSize.h] = 100\r\n"
                        "[中心坐标][m_CenterPt.x] = 0\r\n"
                        "[中心坐标][m_CenterPt.y] = 0\r\n");
}

// The frame colour line offers "默认", which gives the colour's own default.
TEST_F(WorkAreaMgrTest, ColourLineOffersItsOwnDefault)
{
    CPageMapScope pageMap(g_DevicePropertieMap);
    CWorkAreaMgr mgr;
    mgr.m_WorkRectColor = 0x123456;
    std::unique_ptr<CPropertyGridProperty> pGroup(mgr.CreatePropertyGroup());
    const CPropertyGridProperty* pLine = pGroup->FindByName("范围边框颜色");
    ASSERT_TRUE(pLine && pLine->GetAutoColor());
    // The line's auto colour is a fresh manager's default, not the 0x123456 set on this one.
    EXPECT_EQ(*pLine->GetAutoColor(), CWorkAreaMgr().m_WorkRectColor);
}

}  // namespace
