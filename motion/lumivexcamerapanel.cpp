/*
 * Carries out the camera panel's buttons on an ICameraCtrl, with a CCameraLumivex for the template
 * test's catch. Most operations hold a UseCamera CWorkRunGuard for their whole body and return
 * without acting when it is refused. The editing ones check the level-2 right first, so an
 * operator without it never takes the working state. Fit, zoom and the template test take no
 * guard.
 */
#include "motion/lumivexcamerapanel.h"

#include "core/authoritymgr.h"
#include "core/exceptionmsg.h"
#include "core/filemgr.h"
#include "core/logmgr.h"
#include "core/numbertext.h"
#include "core/tipmsg.h"
#include "motion/cameralumivex.h"
#include "motion/devicestate.h"

#include <cstdio>

namespace {

constexpr int kEditLevel = 2;

bool MayEdit() { return g_pAuthorityMgr->HasRight(kEditLevel, true); }

}  // namespace

void CLumivexCameraPanel::Start() { m_Ctrl.SetExposure(kStartExposure); }

void CLumivexCameraPanel::OpenCam()
{
    // The guard converts to false when refused; otherwise it keeps the working state until the
    // function returns.
    const CWorkRunGuard use(EMachineAction::UseCamera);
    if (!use)
        return;
    GetLog().Log(m_Ctrl.OpenCam() ? "Lumivex : Open Cam ---->OK" : "Lumivex : Open Cam ---->ERR", 0);
}

void CLumivexCameraPanel::CloseCam()
{
    const CWorkRunGuard use(EMachineAction::UseCamera);
    if (!use)
        return;
    m_Ctrl.CloseCam();
    GetLog().Log("Lumivex : Close Cam", 0);
}

void CLumivexCameraPanel::ShowFrame(bool bGrabbed, const char* okText, const char* errText)
{
    // Only a grabbed frame is fitted to the window, and either text is logged at level 0.
    if (bGrabbed)
        m_Ctrl.FitWindow();
    GetLog().Log(bGrabbed ? okText : errText, 0);
}

void CLumivexCameraPanel::GrabOneFrame()
{
    const CWorkRunGuard use(EMachineAction::UseCamera);
    if (!use)
        return;
    // The single grab passes 0 as ShowCross's last argument, where the continuous grab passes the
    // caller's choice.
    m_Ctrl.ShowCross(1, 30, 30, -1, -1, 0);
    ShowFrame(m_Ctrl.GrabOneFrame(), "Lumivex : FrameOne  --OK", "Lumivex : FrameOne  --ERR");
}

void CLumivexCameraPanel::GrabContinue(bool bShowCross)
{
    const CWorkRunGuard use(EMachineAction::UseCamera);
    if (!use)
        return;
    m_Ctrl.ShowCross(1, 30, 30, -1, -1, bShowCross ? 1 : 0);
    ShowFrame(m_Ctrl.GrabContinue(), "Lumivex : FrameContinue  --OK", "Lumivex : FrameContinue  --ERR");
}

void CLumivexCameraPanel::ReadImageFile()
{
    const CWorkRunGuard use(EMachineAction::UseCamera);
    if (use)
        m_Ctrl.ReadImageFile();
}

void CLumivexCameraPanel::SaveImage()
{
    if (!MayEdit())
        return;
    const CWorkRunGuard use(EMachineAction::UseCamera);
    if (!use)
        return;
    // The image goes to the program folder under the base name OutputImg. A failure is shown as a
    // tip instead of the log line.
    if (!m_Ctrl.SaveImage(CFileMgr().GetProgramFolder(), "OutputImg")) {
        CTipMsg().ShowMsg("Lumivex : 图像保存失败", true);
        return;
    }
    GetLog().Log("Lumivex : SaveBmp", 0);
}

void CLumivexCameraPanel::SetExposure(const std::string& text)
{
    if (!MayEdit())
        return;
    const CWorkRunGuard use(EMachineAction::UseCamera);
    if (!use)
        return;
    int value = 0;
    // The number is checked after the guard, so a refused working state is reported before a bad
    // number. For example, 50000 is applied, while 3000000 or text that is not a whole number
    // shows the invalid-parameter message.
    if (!ParsePanelInt(text, value) || !kExposureRange.Contains(value)) {
        ShowInvalidParMsg("曝光值");
        return;
    }
    m_Ctrl.SetExposure(value);
    GetLog().Log("Lumivex : SetExpore", 0);
}

void CLumivexCameraPanel::FitWindow() { m_Ctrl.FitWindow(); }

void CLumivexCameraPanel::ZoomIn() { m_Ctrl.ZoomIn(); }

void CLumivexCameraPanel::ZoomOut() { m_Ctrl.ZoomOut(); }

void CLumivexCameraPanel::EditTemplate()
{
    if (!MayEdit())
        return;
    const CWorkRunGuard use(EMachineAction::UseCamera);
    if (use)
        m_Ctrl.EditTemplate(0);
}

void CLumivexCameraPanel::TestTemplate()
{
    // An installed hook replaces the catch entirely and runs without the edit check or the guard.
    if (m_TestTemplateHook) {
        m_TestTemplateHook();
        return;
    }
    try {
        Dbxy pt;
        if (!m_Camera.CatchMarkPt(pt)) {
            GetLog().Log("Lumivex : 没有找到定位点", 1);
            return;
        }
        char buf[128];
        std::snprintf(buf, sizeof buf, "Lumivex : CatchPt = (%0.3f, %0.3f)", pt.x, pt.y);
        GetLog().Log(buf, 0);
    } catch (const CExceptionMsg& e) {
        GetLog().Log(e.GetMsg(), 1);
    }
}

void CLumivexCameraPanel::LoadTemplate()
{
    if (!MayEdit())
        return;
    const CWorkRunGuard use(EMachineAction::UseCamera);
    if (!use)
        return;
    if (!m_Ctrl.LoadTemplate(CFileMgr().GetProgramFolder()))
        GetLog().Log("Lumivex : 模板加载失败", 1);
    GetLog().Log("Lumivex : LoadCatchTemp", 0);
}

void CLumivexCameraPanel::SaveTemplate()
{
    if (!MayEdit())
        return;
    const CWorkRunGuard use(EMachineAction::UseCamera);
    if (!use)
        return;
    if (!m_Ctrl.SaveTemplate(CFileMgr().GetProgramFolder())) {
        CTipMsg().ShowMsg("Lumivex : 模板保存失败", true);
        return;
    }
    GetLog().Log("Lumivex : SaveCatchTemp", 0);
}
