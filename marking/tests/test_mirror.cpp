/*
 * Checks CMirror's property page group, including how the authority level gates its lines, and how
 * the mirror loads members from their property files with defaults and fallbacks. It also checks
 * the two-line settings report and the test that marking data fits the galvo field. Each test
 * builds its own CMirror. Tests that read page ranges open a CPageMapScope over the device
 * property map first.
 */
#include "core/propertie.h"
#include "core/propertygrid.h"
#include "core/tests/pagemapscope.h"
#include "marking/mirror.h"
#include "marking/tests/markingtest.h"

#include <cmath>
#include <limits>
#include <memory>
#include <sstream>

namespace {

class MirrorTest : public MarkingTest {};

TEST_F(MirrorTest, GroupHasSevenItemsAtFactoryLevelAndNoneBelow)
{
    CMirror mirror;
    // Only level 3 lists the seven lines. Levels 0 to 2 still get the named group, just with no
    // lines in it.
    for (int level : {0, 1, 2, 3}) {
        g_pAuthorityMgr->SetCurLevel(level);
        std::unique_ptr<CPropertyGridProperty> pGroup(mirror.CreatePropertyGroup());
        ASSERT_NE(pGroup, nullptr);
        EXPECT_EQ(pGroup->GetName(), "振镜");
        EXPECT_EQ(pGroup->GetSubItemsCount(), level == 3 ? 7u : 0u) << "level " << level;
    }
}

TEST_F(MirrorTest, GroupLoadsTheMembersFromTheirFiles)
{
    double step = 2.5;
    CPropertie stepFile;
    // Writes a step of 2.5 under the group and name the mirror loads, so building the group must
    // pick it up.
    stepFile.SetMember(&step).SetType(PROP_DOUBLE).SetGroup("Mirror").SetName("m_MirrorStep");
    ASSERT_TRUE(stepFile.LoadSave(false));

    CMirror mirror;
    std::unique_ptr<CPropertyGridProperty> pGroup(mirror.CreatePropertyGroup());
    EXPECT_DOUBLE_EQ(mirror.GetMirrorStep(), 2.5);
    EXPECT_TRUE(mirror.GetUsePciCard());  // no file: the default
    EXPECT_EQ(mirror.GetLaserType(), 3);
}

TEST_F(MirrorTest, ReportHasExactlyTwoLines)
{
    CMirror mirror;
    // LaserType is set too, yet only the step line follows the header, each line ended with CR LF.
    mirror.m_MirrorStep = 0.75;
    mirror.m_LaserType = 1;
    std::ostringstream os;
    mirror.WriteSettingsReport(os);
    EXPECT_EQ(os.str(), "[模块] [CMirror]------------------------------------------------\r\n"
                        "[振镜步长][m_MirrorStep] = 0.75\r\n");
}

TEST_F(MirrorTest, RangeCheck)
{
    struct Case {
        bool bCheck;
        double w, h;
        Dbxy pt;
        bool bInside;
    } cases[] = {
        {false, 0, 0, {5, 5}, true},      // check off: anything goes
        {true, 0, 0, {0, 0}, true},       // 0 x 0 field: only the origin
        {true, 0, 0, {0.001, 0}, false},
        {true, 100, 80, {50, -40}, true},  // edges count as inside
        {true, 100, 80, {50.001, 0}, false},
    };
    // The field is centred on the origin: a point is inside while |x| <= w / 2 and |y| <= h / 2.
    // With 100 x 80, the point (50, -40) sits exactly on a corner and 50.001 is past it.
    for (const Case& c : cases) {
        CMirror mirror;
        mirror.m_CheckDataArea = c.bCheck;
        mirror.m_MirrorRange_w = c.w;
        mirror.m_MirrorRange_h = c.h;
        EXPECT_EQ(mirror.CheckDataInRange({{{0, 0}, c.pt}}), c.bInside) << c.pt.x << "," << c.pt.y;
    }
}

TEST_F(MirrorTest, RangeCheckLogsTheFirstPointOutside)
{
    CMirror mirror;
    mirror.m_CheckDataArea = true;
    mirror.m_MirrorRange_w = 10;
    mirror.m_MirrorRange_h = 10;
    // With a 10 x 10 field the limit is 5. So (1, 1) passes and (7, 2) fails and is logged, and
    // the check stops there: (9, 9) is never logged.
    EXPECT_FALSE(mirror.CheckDataInRange({{{1, 1}, {7, 2}, {9, 9}}}));
    EXPECT_TRUE(m_Log.HasLine("[ptX] = [7.000000] ,[ptY] = [2.000000]"));
    EXPECT_FALSE(m_Log.HasLine("[ptX] = [9.000000] ,[ptY] = [9.000000]"));
}

// The galvo field sizes the mark areas made on it: its width and height take 0.1..1000 mm like an area's.
TEST_F(MirrorTest, FieldSizeLinesTakeTheMarkAreaSizes)
{
    CPageMapScope pageMap(g_DevicePropertieMap);
    CMirror mirror;
    g_pAuthorityMgr->SetCurLevel(3);
    std::unique_ptr<CPropertyGridProperty> pGroup(mirror.CreatePropertyGroup());
    for (const char* caption : {"振镜范围宽", "振镜范围高"}) {
        const CPropertyGridProperty* pLine = pGroup->FindByName(caption);
        ASSERT_TRUE(pLine && pLine->GetRange()) << caption;
        EXPECT_EQ(pLine->GetRange()->m_Min, 0.1) << caption;
        EXPECT_EQ(pLine->GetRange()->m_Max, 1000) << caption;
    }
}

// The step reaches the scan engine as su, its data scale being 1000 / su counts per mm: the page and the file give
// it only a positive step of plausible size.
TEST_F(MirrorTest, StepTakesOnlyAPositiveScaleFromThePageAndItsFile)
{
    CPageMapScope pageMap(g_DevicePropertieMap);
    // A negative step, zero, NaN and infinity each go through the file. The mirror replaces each
    // with 1.0, and the page range rejects it while still accepting 1000 / 280.
    for (double bad : {-1000.0 / 280.0, 0.0, std::nan(""), std::numeric_limits<double>::infinity()}) {
        double step = bad;
        CPropertie stepFile;
        stepFile.SetMember(&step).SetType(PROP_DOUBLE).SetGroup("Mirror").SetName("m_MirrorStep");
        ASSERT_TRUE(stepFile.LoadSave(false));
        CMirror mirror;
        std::unique_ptr<CPropertyGridProperty> pGroup(mirror.CreatePropertyGroup());
        EXPECT_EQ(1.0, mirror.GetMirrorStep()) << bad;
        const CPropertyGridProperty* pLine = pGroup->FindByName("振镜步长");
        ASSERT_TRUE(pLine && pLine->GetRange());
        EXPECT_FALSE(pLine->GetRange()->Contains(bad)) << bad;
        EXPECT_TRUE(pLine->GetRange()->Contains(1000.0 / 280.0));
    }
}

}  // namespace
