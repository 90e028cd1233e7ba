/*
 * Drives the camera panel's buttons against a recording control and checks the calls made in
 * order, the log lines, and the operator messages. Further tests cover failed actions, edits
 * refused below authority level 2, the template test's point, and how the exposure field is
 * parsed.
 */
#include "motion/tests/camerapanelrig.h"

#include <gtest/gtest.h>

namespace {

using Calls = std::vector<std::string>;

class PanelTest : public ::testing::Test, protected CCameraPanelRig {
protected:
    PanelTest() { m_Camera.m_Size = {640, 480}; }
};

TEST_F(PanelTest, ButtonsDriveTheControlAndLog)
{
    // The rig's temporary folder is the save target for images and templates.
    const std::string folder = m_Dir.Path();
    m_Panel.Start();
    m_Panel.OpenCam();
    m_Panel.GrabOneFrame();
    m_Panel.GrabContinue(true);
    m_Panel.SaveImage();
    m_Panel.SetExposure("1234");
    m_Panel.EditTemplate();
    m_Panel.SaveTemplate();
    m_Panel.LoadTemplate();
    m_Panel.ZoomIn();
    m_Panel.ZoomOut();
    m_Panel.FitWindow();
    m_Panel.ReadImageFile();
    m_Panel.CloseCam();
    // Start sets exposure 60000 first. Each grab shows the cross (last field 0 for one frame, 1
    // for continuous) and then fits the window, and the image is saved as OutputImg.
    EXPECT_EQ(m_Ctrl.m_Calls,
              (Calls{"SetExposure 60000", "OpenCam", "ShowCross 1,30,30,-1,-1,0", "GrabOneFrame", "FitWindow",
                     "ShowCross 1,30,30,-1,-1,1", "GrabContinue", "FitWindow", "SaveImage " + folder + " OutputImg",
                     "SetExposure 1234", "EditTemplate 0", "SaveTemplate " + folder, "LoadTemplate " + folder,
                     "ZoomIn", "ZoomOut", "FitWindow", "ReadImageFile", "CloseCam"}));
    for (const char* line : {"Lumivex : Open Cam ---->OK", "Lumivex : FrameOne  --OK", "Lumivex : FrameContinue  --OK",
                             "Lumivex : SaveBmp", "Lumivex : SetExpore", "Lumivex : SaveCatchTemp",
                             "Lumivex : LoadCatchTemp", "Lumivex : Close Cam"})
        EXPECT_TRUE(m_Log.HasLine(line)) << line;
}

TEST_F(PanelTest, FailedGrabsAndOpenAreLogged)
{
    m_Ctrl.m_bGrab = false;
    m_Ctrl.m_bOpen = false;
    m_Panel.GrabOneFrame();
    m_Panel.OpenCam();
    // A failed grab is not followed by FitWindow.
    EXPECT_EQ(m_Ctrl.m_Calls, (Calls{"ShowCross 1,30,30,-1,-1,0", "GrabOneFrame", "OpenCam"}));
    EXPECT_TRUE(m_Log.HasLine("Lumivex : FrameOne  --ERR"));
    EXPECT_TRUE(m_Log.HasLine("Lumivex : Open Cam ---->ERR"));
}

// A template or an image that could not be saved is said so, a template that could not be loaded is logged as an
// error; only what was saved is logged as saved.
TEST_F(PanelTest, AFailedSaveOrLoadIsReported)
{
    m_Ctrl.m_bSave = false;
    m_Ctrl.m_bLoad = false;
    m_Panel.SaveTemplate();
    m_Panel.SaveImage();
    // Messages come in call order, and each one is also logged as an error.
    EXPECT_EQ(m_Ui.Messages(), (std::vector<std::string>{"Lumivex : 模板保存失败", "Lumivex : 图像保存失败"}));
    EXPECT_TRUE(m_Log.HasLine("[Error]Lumivex : 模板保存失败"));
    EXPECT_TRUE(m_Log.HasLine("[Error]Lumivex : 图像保存失败"));
    EXPECT_FALSE(m_Log.Mentions("SaveCatchTemp"));
    EXPECT_FALSE(m_Log.Mentions("SaveBmp"));
    m_Panel.LoadTemplate();
    EXPECT_TRUE(m_Log.HasLine("[Error]Lumivex : 模板加载失败"));
}

// Template and image changes and the exposure need level 2; viewing does not.
TEST_F(PanelTest, EditingNeedsLevelTwo)
{
    g_pAuthorityMgr->SetCurLevel(1);
    m_Panel.SaveImage();
    m_Panel.SetExposure("5");
    m_Panel.EditTemplate();
    m_Panel.SaveTemplate();
    m_Panel.LoadTemplate();
    EXPECT_TRUE(m_Ctrl.m_Calls.empty());
    // Each of the five refused edits shows one message and reaches the control zero times.
    EXPECT_EQ(m_Ui.Messages().size(), 5u);
    m_Panel.ZoomIn();
    EXPECT_EQ(m_Ctrl.m_Calls, Calls{"ZoomIn"});
}

TEST_F(PanelTest, TestTemplateCatchesOnceAndLogsThePoint)
{
    // The second value becomes x and the first, negated, becomes y: (320, -240).
    m_Ctrl.m_Matches = {{240}, {320}, {0}, {1}, {1}};
    m_Panel.TestTemplate();
    EXPECT_TRUE(m_Log.HasLine("Lumivex : CatchPt = (320.000, -240.000)"));
    m_Ctrl.m_bFind = false;
    m_Panel.TestTemplate();
    EXPECT_TRUE(m_Log.HasLine("[Error]func : Lumivex Find Shape Model----->Error"));
    int calls = 0;
    m_Panel.SetTestTemplateHook([&] { calls++; });
    // With a hook set, one TestTemplate call runs the hook exactly once.
    m_Panel.TestTemplate();
    EXPECT_EQ(calls, 1);
}

// The exposure field must hold a whole number within the camera's 0..2000000; anything else is refused with
// the message and the camera keeps its exposure.
TEST_F(PanelTest, ExposureFieldThatIsNoWholeNumberInRangeIsRefused)
{
    // Letters, empty text, fractions, negatives and values above 2000000 are each refused.
    for (const char* text : {"abc", "", "12x", "1.5", "-1", "2000001"}) {
        SCOPED_TRACE(text);
        m_Ui.Clear();
        m_Panel.SetExposure(text);
        EXPECT_EQ(m_Ui.Messages(), std::vector<std::string>{"参数无效: 曝光值, 参数未应用"});
    }
    EXPECT_TRUE(m_Ctrl.m_Calls.empty());
    // Surrounding spaces are ignored, and both ends of the range are accepted.
    m_Panel.SetExposure(" 2000000 ");
    m_Panel.SetExposure("0");
    EXPECT_EQ(m_Ctrl.m_Calls, (Calls{"SetExposure 2000000", "SetExposure 0"}));
}

}  // namespace
