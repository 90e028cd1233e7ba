/*
 * Tests the base camera's conversion of a catch result from field pixels or millimetres into
 * platform coordinates, and how CatchMarkPt joins the overridable Catch to that conversion.
 * CScriptedCamera swaps Catch for a scripted answer and counts its calls, so tests can tell when
 * CatchMarkPt skipped the image entirely. Most expectations are traced by hand from the fixture's
 * single worked example. A conversion that fails surfaces as a CExceptionMsg, which
 * ExpectCatchFailed checks.
 */
#include "core/exceptionmsg.h"
#include "core/tests/logcapture.h"
#include "motion/camera.h"
#include "motion/tests/fakeplatform.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>

namespace {

// A camera whose catch answers what the test put in.
class CScriptedCamera : public CCamera {
public:
    // Every call is counted, so tests can see whether CatchMarkPt asked for an image. m_Result is
    // written only when m_bFound is set, so a not-found answer leaves the caller's point
    // unchanged.
    bool Catch(Dbxy& pt) override
    {
        m_Calls++;
        if (m_bFound)
            pt = m_Result;
        return m_bFound;
    }
    // Defaults to found, so a fixture gets a mark unless a test turns this off.
    bool m_bFound = true;
    Dbxy m_Result;
    int m_Calls = 0;
};

class CameraTest : public ::testing::Test {
protected:
    // The worked example: 0.01 mm per pixel, a 6.4 x 4.8 mm field at (100, 50), platform at (20, 30).
    CameraTest()
    {
        m_Camera.m_OnePixDis = 0.01;
        m_Camera.m_Size = {6.4, 4.8};
        m_Camera.m_Coord = {100, 50};
        m_Camera.SetPlatform(&m_Platform);
        m_Platform.m_Pos = {20, 30};
    }
    // A conversion that returns instead of throwing fails the test and names the input. A thrown
    // CExceptionMsg must carry the catch-failed text, and any other exception type escapes and
    // fails the test.
    void ExpectCatchFailed(double x, double y)
    {
        try {
            m_Camera.CCDcoord2Platformcoord(x, y);
            ADD_FAILURE() << x << ", " << y;
        } catch (const CExceptionMsg& e) {
            EXPECT_EQ(e.GetMsg(), "定位抓取失败");
        }
    }

    CLogCapture m_Log;
    CFakePlatform m_Platform;
    CScriptedCamera m_Camera;
};

TEST_F(CameraTest, WorkedExampleForBothCorners)
{
    // 320 × 0.01 = 3.2 mm and 240 × 0.01 = 2.4 mm. The camera now stands at (100 − 20, 50 + 30) =
    // (80, 80). With the top-left corner as reference the point is (80 + 3.2, 80 − 2.4) = (83.2,
    // 77.6), and the log lines pin each of these steps.
    EXPECT_EQ(m_Camera.CCDcoord2Platformcoord(320, 240), Dbxy(83.2, 77.6));
    for (const char* line : {"CCDcoord2Platformcoord : CCD 返回值[x] = [320.000] ,[y] = [240.000]",
                             "[MM_Coordx] = [3.200] ,[MM_Coordy] = [2.400]",
                             "[CameraCoord.x] = [100.000] ,[CameraCoord.y] = [50.000]",
                             "[PlatformCoord.x] = [20.000] ,[PlatformCoord.y] = [30.000]",
                             "[CameraCoord_Now.x] = [80.000] ,[CameraCoord_Now.y] = [80.000]",
                             "[CatchPt.x] = [83.200] ,[CatchPt.y] = [77.600]"})
        EXPECT_TRUE(m_Log.HasLine(line)) << line;
    // With the other reference corner only the sign of the y offset flips: 80 + 2.4 = 82.4.
    m_Camera.m_bLeftTop = false;
    EXPECT_EQ(m_Camera.CCDcoord2Platformcoord(320, 240), Dbxy(83.2, 82.4));
}

TEST_F(CameraTest, MillimetreResults)
{
    // With pixel coordinates off, the inputs are already millimetres, so (3.2, 2.4) gives the same
    // point as pixels (320, 240).
    m_Camera.m_bPixCoord = false;
    EXPECT_EQ(m_Camera.CCDcoord2Platformcoord(3.2, 2.4), Dbxy(83.2, 77.6));
}

TEST_F(CameraTest, BordersAreInsideAndBeyondFails)
{
    // The far corner (640, 480) is 6.4 × 4.8 mm, exactly the field size, and still converts to
    // (86.4, 75.2), so the border counts as inside.
    EXPECT_EQ(m_Camera.CCDcoord2Platformcoord(640, 480), Dbxy(86.4, 75.2));
    EXPECT_EQ(m_Camera.CCDcoord2Platformcoord(0, 480), Dbxy(80, 75.2));
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // One pixel past either border, any negative value, NaN in either coordinate and infinity are
    // all refused.
    const Dbxy outside[] = {{641, 0}, {0, 481}, {-1, 10}, {10, -1}, {nan, 10}, {10, nan}, {inf, 1}};
    for (Dbxy pt : outside)
        ExpectCatchFailed(pt.x, pt.y);
}

TEST_F(CameraTest, EmptyFieldRefusesEveryResult)
{
    // With a zero-size field, even a 0.01 mm offset on one axis lies outside.
    m_Camera.m_Size = {0, 0};
    ExpectCatchFailed(1, 0);
    ExpectCatchFailed(0, 0.5);
}

// A mark brought to the field centre converts to that centre for either reference corner.
TEST_F(CameraTest, FieldCentreRoundTrip)
{
    // With the platform at the origin the camera stands at (100, 50). The centre is (100 + 3.2, 50
    // ∓ 2.4). FovOffsetToCoord adds its millimetre offset to (100, 50) with the same y sign rule,
    // giving (101, 48) or (101, 52).
    m_Platform.m_Pos = {0, 0};
    for (bool bLeftTop : {true, false}) {
        m_Camera.m_bLeftTop = bLeftTop;
        const Dbxy centre = m_Camera.GetFovCenter();
        EXPECT_EQ(centre, Dbxy(103.2, bLeftTop ? 47.6 : 52.4));
        EXPECT_EQ(m_Camera.CCDcoord2Platformcoord(320, 240), centre);
        EXPECT_EQ(m_Camera.FovOffsetToCoord(1, 2), Dbxy(101, bLeftTop ? 48 : 52));
    }
}

TEST_F(CameraTest, CatchMarkPtConvertsWhatWasFound)
{
    m_Camera.m_Result = {320, 240};
    Dbxy pt;
    EXPECT_TRUE(m_Camera.CatchMarkPt(pt));
    EXPECT_EQ(pt, Dbxy(83.2, 77.6));
}

TEST_F(CameraTest, NothingFoundLeavesThePoint)
{
    struct Case {
        bool bFound;
        Dbxy result;
    } cases[] = {{false, {320, 240}}, {true, {0, 0}}, {true, {0.000001, -0.000001}}};
    for (const Case& c : cases) {
        m_Camera.m_bFound = c.bFound;
        m_Camera.m_Result = c.result;
        Dbxy pt(5, 6);
        EXPECT_FALSE(m_Camera.CatchMarkPt(pt));
        EXPECT_EQ(pt, Dbxy(5, 6));
    }
}

TEST_F(CameraTest, OutsideTheFieldThrows)
{
    // 700 pixels is 7 mm, past the 6.4 mm field, so CatchMarkPt throws instead of returning false.
    m_Camera.m_Result = {700, 10};
    Dbxy pt;
    EXPECT_THROW(m_Camera.CatchMarkPt(pt), CExceptionMsg);
}

// With catching off no image is taken: the mark counts as found where the flow put it, the field centre.
TEST_F(CameraTest, CatchOffGivesTheFieldCentre)
{
    m_Camera.m_bCatch = false;
    Dbxy pt;
    EXPECT_TRUE(m_Camera.CatchMarkPt(pt));
    // Catch is never called. The point is the field centre (83.2, 77.6), and with a zero-size
    // field it collapses to the camera's own place (80, 80).
    EXPECT_EQ(m_Camera.m_Calls, 0);
    EXPECT_EQ(pt, Dbxy(83.2, 77.6));
    m_Camera.m_Size = {0, 0};
    EXPECT_TRUE(m_Camera.CatchMarkPt(pt));
    EXPECT_EQ(pt, Dbxy(80, 80));
}

TEST_F(CameraTest, NoPlatformIsACatchFailure)
{
    // Without a platform there is no position to add, and the conversion reports the same failure
    // as an out-of-field point.
    m_Camera.SetPlatform(nullptr);
    ExpectCatchFailed(1, 1);
}

TEST_F(CameraTest, BaseFindsNothingAndReportsItsSettings)
{
    // The base camera finds nothing and leaves the point as given. Its pre-catch delay defaults to
    // 100.
    CCamera base;
    Dbxy pt(1, 2);
    EXPECT_FALSE(base.Catch(pt));
    EXPECT_EQ(pt, Dbxy(1, 2));
    EXPECT_EQ(base.GetCatchFrontDelay(), 100);
    std::ostringstream os;
    // The report is CRLF-terminated lines: the module header, then each setting's label, member
    // name and value.
    m_Camera.WriteSettingsReport(os);
    EXPECT_EQ(os.str(), "[模块] [Camera]------------------------------------------------\r\n"
                        "[CCD 坐标x][m_Coord.x] = 100\r\n[CCD 坐标y][m_Coord.y] = 50\r\n"
                        "[像素尺寸(mm/pix) ][m_OnePixDis] = 0.01\r\n");
}

}  // namespace
