#pragma once
// Base of the camera modules: the camera's settings (section "Camera"), where its field of view lies on the
// platform, and the conversion of a mark found in its image into platform millimetres.
#include "core/geometry.h"
#include "core/module.h"
#include "motion/platformaccess.h"

class CCamera : public CModule {
public:
    void DeclareParams(CParamDecls& decls) override;
    CPropertyGridProperty* CreatePropertyGroup() override;
    void DrawOverlay(CDrawContext* pDC) override;
    void WriteSettingsReport(std::ostream& os) override;

    // Grabs an image and finds the mark: camera units (pixels when m_bPixCoord, else mm) from the field's
    // reference corner. The base finds nothing.
    virtual bool Catch(Dbxy& pt);
    virtual Dbxy GetCoord() { return m_Coord; }
    virtual Dbxy FovOffsetToCoord(double x, double y);
    virtual Dbxy GetFovCenter();

    // Catch and convert; false when nothing was found (pt unchanged). Throws CExceptionMsg "定位抓取失败"
    // for a mark outside the field of view. With m_bCatch off no image is taken and the mark counts as
    // found at the field centre.
    bool CatchMarkPt(Dbxy& pt);
    // Camera result to platform coordinate; throws CExceptionMsg "定位抓取失败".
    Dbxy CCDcoord2Platformcoord(double x, double y);
    int GetCatchFrontDelay() const { return m_CatchFrontDelay; }
    void SetCoord(Dbxy coord);

    // The platform whose position the conversion reads; installed by the composition root.
    void SetPlatform(IPlatformAccess* pPlatform) { m_pPlatform = pPlatform; }

    bool m_bUse = true;
    double m_OnePixDis = 1.0;  // mm per pixel
    bool m_bLeftTop = true;
    bool m_bPixCoord = true;
    Dbxy m_Coord;  // mm, field reference corner relative to the platform origin
    DbSize m_Size;
    bool m_bRotatoPtByAngle = false;
    double m_Angle = 0.0;
    bool m_bCatch = true;
    int m_CatchFrontDelay = 100;  // ms
    int m_CatchWaitDelay = 200;   // ms

protected:
    // The settings every camera has (section "Camera"), shown in the group "共通设定".
    void DeclareCommonParams(CParamDecls& decls);
    // The settings of one kind of camera, shown in the group "特殊设定"; the base has none.
    virtual void DeclareSpecialParams(CParamDecls& decls) { (void)decls; }
    CParamDecls CommonParams();
    CParamDecls SpecialParams();
    // The page of a kind of camera: the group "CCD " holding "共通设定" and "特殊设定".
    CPropertyGridProperty* CreateCameraGroup();

private:
    // A point in mm from the reference corner to platform millimetres.
    Dbxy FovMmToPlatform(double x, double y);

    IPlatformAccess* m_pPlatform = nullptr;
};
