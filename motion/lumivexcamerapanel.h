#pragma once
// What the camera panel "CCD 相机" does, without its window: one operation per button, each driving the
// camera control and logging as the panel shows it. Template and image changes and the exposure need
// level 2. The buttons that work the camera (open, close, the grabs, the image read and save, the exposure, the
// template's edit, load and save) hold the working state as a camera use for their action (the machine gate's
// refusal shown): a catch of a run or a track never meets them, nor a template taught or stored meanwhile.
#include "core/numbertext.h"
#include "platform/camera/cameractrl.h"

#include <functional>
#include <string>

class CCameraLumivex;

class CLumivexCameraPanel {
public:
    static constexpr long kStartExposure = 60000;
    static constexpr CNumberRange kExposureRange{0, 2000000};

    CLumivexCameraPanel(ICameraCtrl& ctrl, CCameraLumivex& camera) : m_Ctrl(ctrl), m_Camera(camera) {}

    // Panel start: the panel's exposure goes to the control.
    void Start();
    void OpenCam();
    void CloseCam();
    void GrabOneFrame();
    void GrabContinue(bool bShowCross);
    void ReadImageFile();
    void SaveImage();
    // The exposure field's text: a whole number within kExposureRange goes to the control; any other
    // text is refused with the message.
    void SetExposure(const std::string& text);
    void FitWindow();
    void ZoomIn();
    void ZoomOut();
    void EditTemplate();
    // Runs the installed test (the flows' catch-and-measure); without one, one catch with the point logged.
    void TestTemplate();
    void LoadTemplate();
    void SaveTemplate();

    void SetTestTemplateHook(std::function<void()> hook) { m_TestTemplateHook = std::move(hook); }

private:
    void ShowFrame(bool bGrabbed, const char* okText, const char* errText);

    ICameraCtrl& m_Ctrl;
    CCameraLumivex& m_Camera;
    std::function<void()> m_TestTemplateHook;
};
