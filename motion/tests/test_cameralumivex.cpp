/*
 * Tests the camera module that drives an image control. It covers the order of control calls in a
 * catch, how the shape search's first match becomes a pixel point, the exceptions on grab and
 * search failures, opening with template and exposure, and conversion to platform millimetres. The
 * fixture hands the module a recording control, a fake platform and a virtual clock, and scripts
 * the control's search result. The last test gives the module no control, so Init builds a
 * simulated one.
 */
#include "core/exceptionmsg.h"
#include "core/tests/logcapture.h"
#include "core/tests/tempdir.h"
#include "motion/cameralumivex.h"
#include "motion/tests/fakeplatform.h"
#include "motion/tests/recordingctrl.h"
#include "platform/camera/simcameractrl.h"
#include "platform/system/clock.h"

#include <gtest/gtest.h>

#include <limits>
#include <sstream>

namespace {

class LumivexTest : public ::testing::Test {
protected:
    LumivexTest()
    {
        SetClock(&m_Clock);
        m_Camera.SetCtrl(&m_Ctrl);
        m_Camera.SetPlatform(&m_Platform);
        m_Camera.m_Size = {640, 480};
        // Catch reads element 0 of the first two lists: the first is the row and the second the
        // column, so the mark is at pixel (320.25, 240.5).
        m_Ctrl.m_Matches = {{240.5, 10}, {320.25, 20}, {0.1, 0}, {1, 1}, {0.9, 0.5}};
    }
    ~LumivexTest() override { SetClock(nullptr); }
    std::string Folder() const { return m_Dir.Path(); }

    CTempDir m_Dir;
    CLogCapture m_Log;
    CVirtualClock m_Clock;
    CRecordingCtrl m_Ctrl;
    CFakePlatform m_Platform;
    CCameraLumivex m_Camera;
};

using Calls = std::vector<std::string>;

TEST_F(LumivexTest, CatchCallsInOrderAndTakesColumnAndRow)
{
    Dbxy pt;
    ASSERT_TRUE(m_Camera.Catch(pt));
    EXPECT_EQ(pt, Dbxy(320.25, 240.5));
    // The grab comes first, then the search on that image; the cross is drawn at the match before
    // the window is refitted.
    EXPECT_EQ(m_Ctrl.m_Calls, (Calls{"PrepareGrab", "GrabOneFrame", "FindShapeModel 0", "ShowCross 1,30,30,-1,-1,1",
                                     "FitWindow"}));
    // 200 ms pass on the virtual clock between the grab and the end of the catch.
    EXPECT_EQ(m_Clock.NowMs() - m_Ctrl.m_GrabAtMs, 200);
    EXPECT_TRUE(m_Log.HasLine("X: 320.250, Y:240.500"));
}

TEST_F(LumivexTest, FoundAtTheOriginDrawsNoCrossAndCountsAsNotFound)
{
    // A match at (0, 0) ends the sequence after the search with no cross drawn. Catch still
    // returns true, but CatchMarkPt treats the origin as no mark and leaves the point.
    m_Ctrl.m_Matches = {{0}, {0}, {0}, {1}, {1}};
    Dbxy pt(3, 4);
    EXPECT_TRUE(m_Camera.Catch(pt));
    EXPECT_EQ(m_Ctrl.m_Calls.back(), "FindShapeModel 0");
    Dbxy marked(3, 4);
    EXPECT_FALSE(m_Camera.CatchMarkPt(marked));
    EXPECT_EQ(marked, Dbxy(3, 4));
}

// A search that finds nothing is not found; it never reads a first element that is not there.
TEST_F(LumivexTest, EmptyOrNonFiniteSearchIsNotFound)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // An empty match set, or NaN as the row or column, counts as not found and leaves the point as
    // given.
    const CShapeMatches results[] = {{}, {{nan}, {5}, {0}, {1}, {1}}, {{5}, {nan}, {0}, {1}, {1}}};
    for (const CShapeMatches& matches : results) {
        m_Ctrl.m_Matches = matches;
        Dbxy pt(3, 4);
        EXPECT_FALSE(m_Camera.Catch(pt));
        EXPECT_EQ(pt, Dbxy(3, 4));
    }
}

TEST_F(LumivexTest, GrabAndSearchFailuresThrow)
{
    struct Case {
        bool bGrab, bFind;
        const char* text;
    } cases[] = {{false, true, "func : Lumivex Get One Frame----->Error"},
                 {true, false, "func : Lumivex Find Shape Model----->Error"}};
    for (const Case& c : cases) {
        m_Ctrl.m_bGrab = c.bGrab;
        m_Ctrl.m_bFind = c.bFind;
        Dbxy pt;
        try {
            m_Camera.CatchMarkPt(pt);
            ADD_FAILURE() << c.text;
        } catch (const CExceptionMsg& e) {
            EXPECT_EQ(e.GetMsg(), c.text);
        }
    }
}

TEST_F(LumivexTest, SwitchedOffTouchesNothing)
{
    // With the module switched off, Catch returns false before any control call.
    m_Camera.m_bUse = false;
    Dbxy pt;
    EXPECT_FALSE(m_Camera.Catch(pt));
    EXPECT_TRUE(m_Ctrl.m_Calls.empty());
}

TEST_F(LumivexTest, OpenCamLoadsTheTemplateAndSetsTheExposure)
{
    ASSERT_TRUE(m_Camera.OpenCam());
    // OpenCam closes first, then opens, loads the template from the temp folder's path and sets
    // the exposure to 80000.
    EXPECT_EQ(m_Ctrl.m_Calls, (Calls{"CloseCam", "OpenCam", "LoadTemplate " + Folder(), "SetExposure 80000"}));
    for (const char* line : {"Lumivex : Close Cam", "Lumivex : Open Cam ---->OK", "Lumivex : LoadCatchTemp"})
        EXPECT_TRUE(m_Log.HasLine(line)) << line;
}

TEST_F(LumivexTest, OpenFailureAndTemplateFailure)
{
    // A failed open stops right after the open call. A failed template load is only logged as an
    // error, and OpenCam still succeeds.
    m_Ctrl.m_bOpen = false;
    EXPECT_FALSE(m_Camera.OpenCam());
    EXPECT_EQ(m_Ctrl.m_Calls, (Calls{"CloseCam", "OpenCam"}));
    EXPECT_TRUE(m_Log.HasLine("Lumivex : Open Cam ---->ERR"));
    m_Ctrl.m_bOpen = true;
    m_Ctrl.m_bLoad = false;
    EXPECT_TRUE(m_Camera.OpenCam());
    EXPECT_TRUE(m_Log.HasLine("[Error]Lumivex : 模板加载失败"));
}

TEST_F(LumivexTest, DebugModeOpensWithoutTheControl)
{
    // In debug mode the control is never touched and opening reports success.
    g_pLogMgr->m_bDebug = true;
    EXPECT_TRUE(m_Camera.OpenCam());
    EXPECT_TRUE(m_Ctrl.m_Calls.empty());
    EXPECT_FALSE(m_Log.HasLine("Lumivex : Close Cam"));
}

TEST_F(LumivexTest, CatchMarkPtInPlatformMillimetres)
{
    m_Camera.m_OnePixDis = 0.01;
    m_Camera.m_Size = {6.4, 4.8};
    m_Camera.m_Coord = {100, 50};
    m_Platform.m_Pos = {20, 30};
    Dbxy pt;
    ASSERT_TRUE(m_Camera.CatchMarkPt(pt));
    // Pixels (320.25, 240.5) × 0.01 give (3.2025, 2.405) mm. With the camera at (100 − 20, 50 +
    // 30) = (80, 80), the point is (83.2025, 77.595).
    EXPECT_EQ(pt, Dbxy(83.2025, 77.595));
}

TEST_F(LumivexTest, ReportAndId)
{
    EXPECT_EQ(m_Camera.GetModuleId(), 44);
    std::ostringstream os;
    m_Camera.WriteSettingsReport(os);
    // The base section ends with a pixel size of 1, and this module's own section follows
    // directly.
    EXPECT_NE(os.str().find("[像素尺寸(mm/pix) ][m_OnePixDis] = 1\r\n"
                            "[模块] [CCameraLumivex]------------------------------------------------\r\n"),
              std::string::npos);
}

}  // namespace

namespace {

// Without a window nobody hands the module a control: it makes its own simulated one as it starts.
TEST(LumivexOwnCtrl, WithoutAControlTheModuleStartsOnTheSimulatedCamera)
{
    CTempDir dir;
    CLogCapture log;
    CVirtualClock clock;
    SetClock(&clock);
    CCameraLumivex camera;
    // Init without SetCtrl installs a simulated control that opens and takes the exposure. With no
    // template taught, its search fails, so Catch throws.
    camera.Init();
    ASSERT_NE(dynamic_cast<CSimCameraCtrl*>(camera.GetCtrl()), nullptr);
    EXPECT_TRUE(camera.OpenCam());
    EXPECT_TRUE(log.HasLine("Lumivex : Open Cam ---->OK"));
    EXPECT_EQ(dynamic_cast<CSimCameraCtrl*>(camera.GetCtrl())->GetExposure(), 80000);
    Dbxy pt;
    try {
        camera.Catch(pt);
        ADD_FAILURE() << "no template taught";
    } catch (const CExceptionMsg& e) {
        EXPECT_EQ(e.GetMsg(), "func : Lumivex Find Shape Model----->Error");
    }
    // The clock is cleared by hand here because there is no fixture destructor to do it.
    SetClock(nullptr);
}

}  // namespace
