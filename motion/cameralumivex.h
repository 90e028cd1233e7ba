#pragma once
// The camera of every flow: a camera and vision control that grabs an image and finds the taught template.
// The control belongs to the camera panel; the composition root hands the same one to this module. Without
// one (no window) the module makes its own simulated control when it starts.
#include "motion/camera.h"
#include "platform/camera/cameractrl.h"

#include <memory>

class CCameraLumivex : public CCamera {
public:
    void Init() override;
    CPropertyGridProperty* CreatePropertyGroup() override;
    int GetModuleId() override { return 44; }
    void WriteSettingsReport(std::ostream& os) override;

    // Grab, wait m_CatchWaitDelay, find the template: column and row of the best match. Throws CExceptionMsg
    // when the grab or the search fails; false when off or when nothing was found.
    bool Catch(Dbxy& pt) override;
    // Closes and opens the camera, loads the template and sets the exposure; true at once in debug mode.
    bool OpenCam();
    void LoadCatchTemp();

    void SetCtrl(ICameraCtrl* pCtrl) { m_pCtrl = pCtrl; }
    ICameraCtrl* GetCtrl() const { return m_pCtrl; }

    int m_nExpore = 80000;
    bool m_bRotate180 = true;
    bool m_bMirrorH = false;
    bool m_bMirrorV = false;

private:
    void DeclareSpecialParams(CParamDecls& decls) override;
    ICameraCtrl* m_pCtrl = nullptr;
    std::unique_ptr<ICameraCtrl> m_pOwnCtrl;
};

extern CCameraLumivex* g_pCameraLumivex;
