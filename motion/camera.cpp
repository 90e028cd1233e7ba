/*
 * Declares the camera settings for the property grid and the settings report, draws a cross at the
 * field reference corner, and turns a mark found in the image into platform millimetres.
 * CatchMarkPt calls the virtual Catch and rejects a zero point. CCDcoord2Platformcoord then scales
 * pixels to mm and checks the point lies inside the field. FovMmToPlatform shifts the camera
 * corner by the current platform position and adds the point. Each step logs its numbers, and any
 * failure throws CExceptionMsg with kCatchFailed. SetPlatform must have been called before a
 * conversion.
 */
#include "motion/camera.h"

#include "core/exceptionmsg.h"
#include "core/logmgr.h"
#include "core/paramdecl.h"
#include "objects/globaldrawmgr.h"
#include "objects/sequentialpoint.h"

#include <cmath>
#include <cstdio>

namespace {

const char* kCatchFailed = "定位抓取失败";

// Formats exactly two doubles into one log line at level 0; snprintf cuts text longer than 255
// characters.
void LogPair(const char* format, double x, double y)
{
    char buf[256];
    std::snprintf(buf, sizeof buf, format, x, y);
    GetLog().Log(buf, 0);
}

}  // namespace

// Common settings come first, then the kind-specific ones, so the "Camera" section always precedes
// the subclass section.
void CCamera::DeclareParams(CParamDecls& decls)
{
    DeclareCommonParams(decls);
    DeclareSpecialParams(decls);
}

void CCamera::DeclareCommonParams(CParamDecls& decls)
{
    decls.Section("Camera");
    decls.Add("m_bUse", m_bUse, "是否使用", "是否使用camera", 3);
    decls.Add("m_bCatch", m_bCatch, "是否抓取", "FALSE 的时候返回0,但是不报错", 3);
    decls.Add("m_CatchFrontDelay", m_CatchFrontDelay, "抓取前延时", "相机抓取前的延时ms", 3);
    decls.Add("m_CatchWaitDelay", m_CatchWaitDelay, "抓取等待延时", "识别触发后等待数据传到ocx 的延时ms", 3);
    decls.Add("m_bRotatoPtByAngle", m_bRotatoPtByAngle, "角度修正", "是否根据相机的安装角度修正抓取结果", 3);
    decls.Add("m_Angle", m_Angle, "安装角度", "CCD X 方向相对于电机X 轴的角度", 3);
    decls.Add("m_bLeftTop", m_bLeftTop, "左上角基准", "基准点是否为左上角(false 为左下角)", 3);
    decls.Add("m_bPixCoord", m_bPixCoord, "像素坐标", "相机抓取的是否为像素坐标", 3);
    decls.Add("m_OnePixDis", m_OnePixDis, "像素尺寸", "一个像素对应的实际尺寸单位是(mm/像素)", 3)
        .Report("像素尺寸(mm/pix) ")
        .ReportAt(1);
    const std::string coordDesc = "CCD 的视场基准点相对于平台原点的坐标(单位:mm)";
    decls.Add("m_Coord_x", m_Coord.x, "视场基准坐标x", coordDesc, 3).Report("CCD 坐标x", "m_Coord.x");
    decls.Add("m_Coord_y", m_Coord.y, "视场基准坐标y", coordDesc, 3).Report("CCD 坐标y", "m_Coord.y");
    decls.Add("m_Size_w", m_Size.w, "视场宽度", "CCD 视场的实际宽度(单位:mm)", 3);
    decls.Add("m_Size_h", m_Size.h, "视场高度", "CCD 视场的实际高度(单位:mm)", 3);
}

// A new declaration list bound to this camera on each call, so values are read at the time of use.
CParamDecls CCamera::CommonParams()
{
    CParamDecls decls(this);
    DeclareCommonParams(decls);
    return decls;
}

CParamDecls CCamera::SpecialParams()
{
    CParamDecls decls(this);
    DeclareSpecialParams(decls);
    return decls;
}

CPropertyGridProperty* CCamera::CreatePropertyGroup()
{
    // The caller receives the new group and adds it to its page.
    auto* pGroup = new CPropertyGridProperty("共通设定");
    AddDeclaredParams(pGroup, g_DevicePropertieMap, CommonParams());
    return pGroup;
}

CPropertyGridProperty* CCamera::CreateCameraGroup()
{
    auto* pGroup = new CPropertyGridProperty("CCD ");
    // Qualified call: subclasses override CreatePropertyGroup to return CreateCameraGroup, so a
    // virtual call here would recurse without end.
    pGroup->AddSubItem(CCamera::CreatePropertyGroup());
    auto* pSpecial = new CPropertyGridProperty("特殊设定");
    AddDeclaredParams(pSpecial, g_DevicePropertieMap, SpecialParams());
    pGroup->AddSubItem(pSpecial);
    return pGroup;
}

// Only the common settings; subclasses append their own section after calling this.
void CCamera::WriteSettingsReport(std::ostream& os) { WriteDeclaredReport(os, "Camera", CommonParams()); }

void CCamera::DrawOverlay(CDrawContext* pDC)
{
    // Drawn only while the platform position display is on.
    if (!g_pGlobalDrawMgr->IsShowPlatformPos())
        return;
    // A square of the marker size centred on the field reference corner.
    const DbRect box = DbRect::InitByCenter(m_Coord.x, m_Coord.y, g_pGlobalDrawMgr->GetMarkerSize());
    DrawDiagonalCross(pDC, g_pGlobalDrawMgr->GetMarkPtPen(), box);
}

// The base finds nothing and leaves pt untouched.
bool CCamera::Catch(Dbxy& pt)
{
    (void)pt;
    return false;
}

Dbxy CCamera::FovOffsetToCoord(double x, double y)
{
    // Y grows downward from a top-left corner. Example: m_Coord (10,20) and offset (3,4) give
    // (13,16) with m_bLeftTop, else (13,24).
    return {m_Coord.x + x, m_bLeftTop ? m_Coord.y - y : m_Coord.y + y};
}

// Half the field size as the offset: an 8 x 6 mm field gives the offset (4,3).
Dbxy CCamera::GetFovCenter() { return FovOffsetToCoord(m_Size.w / 2, m_Size.h / 2); }

void CCamera::SetCoord(Dbxy coord)
{
    m_Coord = coord;
    // Saves every device property so the new corner survives a restart.
    g_DevicePropertieMap.SaveAll();
}

bool CCamera::CatchMarkPt(Dbxy& pt)
{
    if (!m_bCatch) {
        // The field centre is already in mm, so it skips the pixel scaling and the range check.
        pt = FovMmToPlatform(m_Size.w / 2, m_Size.h / 2);
        return true;
    }
    Dbxy found;
    // A zero point counts as nothing found; pt keeps its old value.
    if (!Catch(found) || IsZeroPt(found.x, found.y))
        return false;
    pt = CCDcoord2Platformcoord(found.x, found.y);
    return true;
}

Dbxy CCamera::CCDcoord2Platformcoord(double x, double y)
{
    LogPair("CCDcoord2Platformcoord : CCD 返回值[x] = [%0.3f] ,[y] = [%0.3f]", x, y);
    if (m_bPixCoord) {
        // Example: 400 px at 0.01 mm per pixel gives 4 mm.
        x *= m_OnePixDis;
        y *= m_OnePixDis;
    }
    // Written so that NaN fails too.
    if (!(x >= 0 && x <= m_Size.w && y >= 0 && y <= m_Size.h))
        throw CExceptionMsg(kCatchFailed);
    LogPair("[MM_Coordx] = [%0.3f] ,[MM_Coordy] = [%0.3f]", x, y);
    return FovMmToPlatform(x, y);
}

Dbxy CCamera::FovMmToPlatform(double x, double y)
{
    // Without a platform no position can be read: logged at level 1 and thrown.
    if (!m_pPlatform) {
        GetLog().Log("相机没有平台", 1);
        throw CExceptionMsg(kCatchFailed);
    }
    const Dbxy c = m_Coord;
    LogPair("[CameraCoord.x] = [%0.3f] ,[CameraCoord.y] = [%0.3f]", c.x, c.y);
    const Dbxy q = m_pPlatform->GetCurPos();
    // A non-finite position means the card could not be read; converting it would yield a
    // meaningless point.
    if (!std::isfinite(q.x) || !std::isfinite(q.y)) {
        GetLog().Log("CCDcoord2Platformcoord: 平台位置无法读取", 1);
        throw CExceptionMsg(kCatchFailed);
    }
    LogPair("[PlatformCoord.x] = [%0.3f] ,[PlatformCoord.y] = [%0.3f]", q.x, q.y);
    // The platform offset is subtracted in x and added in y. Example: c (100,50) and q (10,5) give
    // n (90,55).
    const Dbxy n(c.x - q.x, c.y + q.y);
    LogPair("[CameraCoord_Now.x] = [%0.3f] ,[CameraCoord_Now.y] = [%0.3f]", n.x, n.y);
    // Continuing the example with x 4 and y 3 and m_bLeftTop gives (94,52).
    const Dbxy result(n.x + x, m_bLeftTop ? n.y - y : n.y + y);
    if (!std::isfinite(result.x) || !std::isfinite(result.y))
        throw CExceptionMsg(kCatchFailed);
    LogPair("[CatchPt.x] = [%0.3f] ,[CatchPt.y] = [%0.3f]", result.x, result.y);
    return result;
}
