/*
 * A vision camera backed by an ICameraCtrl: the one given by SetCtrl or, if none is set by Init, a
 * simulated one it owns. OpenCam reopens the camera, loads the template from the program folder
 * and applies the exposure. Catch grabs a frame, waits m_CatchWaitDelay, searches the template and
 * returns the first match's column and row. Its special settings go under section "LumivexCCD".
 */
#include "motion/cameralumivex.h"

#include "core/exceptionmsg.h"
#include "core/filemgr.h"
#include "core/logmgr.h"
#include "core/paramdecl.h"
#include "platform/camera/simcameractrl.h"
#include "platform/system/clock.h"

#include <cmath>
#include <cstdio>

// Created during static initialisation and never deleted here.
CCameraLumivex* g_pCameraLumivex = new CCameraLumivex;

void CCameraLumivex::Init()
{
    // A control already set by SetCtrl is kept; Init never replaces it.
    if (m_pCtrl)
        return;
    // m_pOwnCtrl keeps the simulated control alive as long as the module; m_pCtrl only points at
    // it.
    m_pOwnCtrl = std::make_unique<CSimCameraCtrl>();
    m_pCtrl = m_pOwnCtrl.get();
}

void CCameraLumivex::DeclareSpecialParams(CParamDecls& decls)
{
    decls.Section("LumivexCCD");
    decls.Add("m_bRotate180", m_bRotate180, "旋转180 度", "相机的画面是否旋转180 度", 3);
    decls.Add("m_nExpore", m_nExpore, "曝光值", "相机的曝光值(0~2000000)", 3);
    decls.Add("m_bMirrorH", m_bMirrorH, "水平镜像", "水平镜像", 3);
    decls.Add("m_bMirrorV", m_bMirrorV, "垂直镜像", "垂直镜像", 3);
}

CPropertyGridProperty* CCameraLumivex::CreatePropertyGroup() { return CreateCameraGroup(); }

void CCameraLumivex::WriteSettingsReport(std::ostream& os)
{
    CCamera::WriteSettingsReport(os);
    WriteDeclaredReport(os, "CCameraLumivex", SpecialParams());
}

bool CCameraLumivex::OpenCam()
{
    // In debug mode the hardware is not touched at all.
    if (GetLog().IsDebug())
        return true;
    if (!m_pCtrl)
        return false;
    // Closed first so the open always starts from a fresh state.
    m_pCtrl->CloseCam();
    GetLog().Log("Lumivex : Close Cam", 0);
    if (!m_pCtrl->OpenCam()) {
        GetLog().Log("Lumivex : Open Cam ---->ERR", 0);
        return false;
    }
    GetLog().Log("Lumivex : Open Cam ---->OK", 0);
    // Template and exposure are applied only after a successful open.
    LoadCatchTemp();
    m_pCtrl->SetExposure(m_nExpore);
    return true;
}

void CCameraLumivex::LoadCatchTemp()
{
    // A missing control or failed load is logged at level 1 but not reported to the caller; the
    // second line is always logged.
    if (!m_pCtrl || !m_pCtrl->LoadTemplate(CFileMgr().GetProgramFolder()))
        GetLog().Log("Lumivex : 模板加载失败", 1);
    GetLog().Log("Lumivex : LoadCatchTemp", 0);
}

bool CCameraLumivex::Catch(Dbxy& pt)
{
    // A camera that is not in use finds nothing rather than throwing.
    if (!m_bUse)
        return false;
    if (!m_pCtrl)
        throw CExceptionMsg("func : Lumivex Get One Frame----->Error");
    m_pCtrl->PrepareGrab();
    if (!m_pCtrl->GrabOneFrame())
        throw CExceptionMsg("func : Lumivex Get One Frame----->Error");
    GetClock().SleepMs(m_CatchWaitDelay);
    CShapeMatches matches;
    long count = 0;
    if (!m_pCtrl->FindShapeModel(0, matches, count))
        throw CExceptionMsg("func : Lumivex Find Shape Model----->Error");
    // No match, or empty result lists, counts as nothing found.
    if (count <= 0 || matches.m_Columns.empty() || matches.m_Rows.empty())
        return false;
    // Column becomes x, row becomes y.
    const Dbxy found(matches.m_Columns[0], matches.m_Rows[0]);
    if (!std::isfinite(found.x) || !std::isfinite(found.y))
        return false;
    pt = found;
    char buf[96];
    std::snprintf(buf, sizeof buf, "X: %0.3f, Y:%0.3f", found.x, found.y);
    GetLog().Log(buf, 0);
    // A zero match still returns true here (CatchMarkPt rejects it later); only a non-zero one is
    // marked on the image.
    if (!IsZeroPt(found.x, found.y)) {
        m_pCtrl->ShowCross(1, 30, 30, -1, -1, 1);
        m_pCtrl->FitWindow();
    }
    return true;
}
