/*
 * Tests CLaser with a virtual clock installed for each test, so delays are counted rather than
 * slept. They cover the open delay, saving and loading the product thickness through tagged
 * document blocks, refusing incomplete blocks, the authority level that fills the property page,
 * and the Z move AutoFocus adds through the marking services.
 */
#include "core/propertygrid.h"
#include "marking/laser.h"
#include "marking/markingservices.h"
#include "marking/tests/markingtest.h"
#include "objects/taggedfile.h"
#include "platform/system/clock.h"

#include <cmath>
#include <memory>

namespace {

class LaserTest : public MarkingTest {
protected:
    // The clock is installed after the base set-up and removed before the base tear-down, so
    // nothing sleeps on this member once it is gone.
    void SetUp() override
    {
        MarkingTest::SetUp();
        SetClock(&m_Clock);
    }
    void TearDown() override
    {
        SetClock(nullptr);
        MarkingTest::TearDown();
    }
    CVirtualClock m_Clock;
};

TEST_F(LaserTest, OpenWaitsTheDelayOnTheClockAndCloseReturnsAtOnce)
{
    CLaser laser;
    laser.m_OpenDelay = 300;
    laser.OnLaserOpen();
    EXPECT_EQ(m_Clock.TotalSleptMs(), 300);
    laser.OnLaserClose();
    EXPECT_EQ(m_Clock.TotalSleptMs(), 300);
    // A negative delay sleeps nothing: the total stays at 300.
    laser.m_OpenDelay = -5;
    laser.OnLaserOpen();
    EXPECT_EQ(m_Clock.TotalSleptMs(), 300);
}

TEST_F(LaserTest, MarkFileCarriesTheProductThickness)
{
    CLaser saved;
    saved.m_WorkThickness = 2.5;
    std::vector<TaggedValue> values;
    // Saving yields four tagged values; loading part of them into a new module must restore the
    // thickness 2.5.
    WriteModuleBlock(&saved, values);
    ASSERT_EQ(values.size(), 4u);
    CLaser loaded;
    TaggedValueBlock block(&values, 1, 2);
    loaded.LoadFromDocument(block);
    EXPECT_DOUBLE_EQ(loaded.m_WorkThickness, 2.5);
}

TEST_F(LaserTest, ShortOrNonFiniteBlockChangesNothing)
{
    CLaser laser;
    laser.m_WorkThickness = 1.0;
    std::vector<TaggedValue> values = {TaggedValue(3, 23), TaggedValue(0, std::nan(""))};
    // Blocks from 0 to 0 and from 0 to 1 are both incomplete, so the thickness keeps 1.0 and an
    // error line is logged.
    for (int end : {0, 1}) {
        TaggedValueBlock block(&values, 0, end);
        laser.LoadFromDocument(block);
        EXPECT_DOUBLE_EQ(laser.m_WorkThickness, 1.0);
    }
    EXPECT_TRUE(m_Log.HasLine("[Error]激光数据块不完整,已跳过"));
}

TEST_F(LaserTest, PageHasSevenItemsOnlyAtLevel3)
{
    CLaser laser;
    std::unique_ptr<CPropertyGridProperty> pGroup(laser.CreatePropertyGroup());
    EXPECT_EQ(pGroup->GetName(), "激光");
    EXPECT_EQ(pGroup->GetSubItemsCount(), 7u);
    // Level 2 leaves the group empty, while the fixture's own level shows all seven items.
    g_pAuthorityMgr->SetCurLevel(2);
    std::unique_ptr<CPropertyGridProperty> pLow(laser.CreatePropertyGroup());
    EXPECT_EQ(pLow->GetSubItemsCount(), 0u);
}

}  // namespace

namespace {

TEST_F(LaserTest, AutoFocusAppendsAnAbsoluteZMoveUnlessZStandsAtTheTarget)
{
    struct CFocusServices : CMarkingServices {
        bool GetFocusZCoord(double& z) override
        {
            z = m_Z;
            return m_bHasZ;
        }
        void AddFocusZMove(double target) override { m_Moves.push_back(target); }
        bool m_bHasZ = true;
        double m_Z = 0;
        std::vector<double> m_Moves;
    };
    // The target is the work thickness less the base thickness; a case lists a move only when Z is
    // known and stands farther than the tolerance from it.
    struct {
        bool bHasZ;
        double zCoord;
        std::vector<double> moves;
    } cases[] = {
        {true, 0.0, {1.5}},       // work 2.5 - base 1.0
        {true, 1.5, {}},          // already there
        {true, 1.500001, {}},     // within 0.00001
        {true, 1.50002, {1.5}},   // beyond it
        {false, 0.0, {}},         // no motor Z
    };
    for (const auto& c : cases) {
        CFocusServices services;
        services.m_bHasZ = c.bHasZ;
        services.m_Z = c.zCoord;
        SetMarkingServices(&services);
        CLaser laser;
        laser.m_WorkThickness = 2.5;
        laser.m_BaseThickness = 1.0;
        laser.AutoFocus();
        // Reset inside the loop because each services object ends with its iteration.
        SetMarkingServices(nullptr);
        EXPECT_EQ(services.m_Moves, c.moves) << c.zCoord;
    }
    CLaser laser;
    laser.m_WorkThickness = 3;
    laser.AutoFocus();  // the default services: no motor Z, nothing
}

}  // namespace
