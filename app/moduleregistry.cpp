/*
 * Fills the two module registries, device modules in one and drawing modules in the other, each as
 * a list of getters in the order given. Each getter is a lambda that reads its global when the
 * registry calls it, not when this function runs. A few getters also wire modules together on the
 * way: the platform is built from its motors and watched by the platform panel, and the cameras
 * receive the platform's position access. Called once, after InstallProgramServices and before the
 * modules start.
 */
#include "app/moduleregistry.h"

#include "core/apppriority.h"
#include "core/authoritymgr.h"
#include "core/modulemgr.h"
#include "editor/ruler.h"
#include "editor/simulatetrace.h"
#include "flows/commonflowmgr.h"
#include "marking/laser.h"
#include "marking/laserdevicemgr.h"
#include "marking/markareamgr.h"
#include "marking/markparmgr.h"
#include "marking/mirror.h"
#include "marking/optowavelasermgr.h"
#include "marking/singlechipcardmgr.h"
#include "marking/socketmgr.h"
#include "marking/workareamgr.h"
#include "motion/dlgplatformctrl.h"
#include "motion/motioncard_pci1245.h"
#include "motion/motor.h"
#include "motion/pcich365mgr.h"
#include "motion/pciportmgr.h"
#include "motion/platformxy.h"
#include "motion/platformxyaccess.h"
#include "motion/camerakeyence.h"
#include "motion/cameralumivex.h"
#include "motion/gratingruler.h"
#include "motion/plciomgr.h"
#include "objects/easyoperationmgr.h"
#include "objects/globaldrawmgr.h"
#include "objects/markobjpropertiemgr.h"
#include "objects/pltreader.h"
#include "objects/templatemgr.h"
#include "production/objcomponentmgr.h"
#include "production/productmgr.h"
#include "production/program_qm_zq.h"
#include "production/programcutmgr.h"
#include "production/workrecordmgr.h"

void InstallModuleLists()
{
    // The log module comes first in the device registry; the registry creates it itself.
    g_ModuleDeviceMgr.SetModuleList({
        [] { return g_pAuthorityMgr; },
        [] { return g_pAppPriorityMgr; },
        [] { return g_pWorkAreaMgr; },
        [] { return g_pPltReader; },
        [] { return g_pSinglechipCardMgr; },
        [] { return g_pMirror; },
        [] { return g_pPciPortMgr; },
        [] { return g_pPciCh365Mgr; },
        [] { return GetMotorByName("X"); },
        [] { return GetMotorByName("X2"); },
        [] { return GetMotorByName("Y"); },
        [] { return GetMotorByName("Z"); },
        [] {
            // The platform is made here, once, from its motors; the platform panel watches it and motor Z.
            if (!g_pPlatformXY) {
                // Built only on the first call of this getter, while g_pPlatformXY is still null;
                // later calls return the same platform, so the panel is attached to it and to
                // motor Z just once.
                g_pPlatformXY = new CPlatformXY(GetMotorByName("X"), GetMotorByName("Y"));
                g_pPlatformXY->Attach(GetPlatformCtrl());
                GetMotorByName("Z")->Attach(GetPlatformCtrl());
            }
            return g_pPlatformXY;
        },
        [] { return g_pLaser; },
        [] { return g_pGratingRuler; },
        [] { return g_pSocketMgr; },
        [] { return g_pMarkParMgr; },
        [] { return g_pProductMgr; },
        [] { return g_pMarkAreaMgr; },
        [] { return g_pCommonFlowMgr; },
        [] { return g_pWorkRecordMgr; },
        [] { return g_pProgramCutMgr; },
        [] {
            // The cameras convert their marks with the platform's position.
            g_pCameraLumivex->SetPlatform(&GetPlatformXYAccess());
            // Both cameras receive the platform access here, but only g_pCameraLumivex is returned
            // as this entry's module.
            g_pCameraKeyence->SetPlatform(&GetPlatformXYAccess());
            return g_pCameraLumivex;
        },
        [] { return g_pLaserDeviceMgr; },
        [] { return g_pPlcIOMgr; },
        [] { return g_pMotionCard; },
        // The line's second track and the green laser both default to COM 2: the track opens it first.
        [] { return g_pProgram_QM_ZQ; },
        [] { return g_pOptoWaveLaserMgr; },
    });
    // The drawing registry gets its own list, filled the same way with getters read at call time.
    g_ModuleDrawMgr.SetModuleList({
        [] { return g_pTemplateMgr; },
        [] { return g_pGlobalDrawMgr; },
        [] { return g_pRuler; },
        [] { return g_pMarkObjPropertieMgr; },
        [] { return g_pSimulateTrace; },
        [] { return g_pObjComponentMgr; },
        [] { return g_pEasyOperationMgr; },
    });
}
