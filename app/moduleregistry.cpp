#include "app/moduleregistry.h"

#include "core/apppriority.h"
#include "core/authoritymgr.h"
#include "core/modulemgr.h"
#include "editor/ruler.h"
#include "editor/simulatetrace.h"
#include "motion/dlgplatformctrl.h"
#include "motion/motioncard_pci1245.h"
#include "motion/motor.h"
#include "motion/pcich365mgr.h"
#include "motion/pciportmgr.h"
#include "motion/platformxy.h"
#include "objects/easyoperationmgr.h"
#include "objects/globaldrawmgr.h"
#include "objects/markobjpropertiemgr.h"
#include "objects/pltreader.h"
#include "objects/templatemgr.h"

void InstallModuleLists()
{
    // The log module comes first in the device registry; the registry creates it itself.
    g_ModuleDeviceMgr.SetModuleList({
        [] { return g_pAuthorityMgr; },
        [] { return g_pAppPriorityMgr; },
        [] { return g_pPltReader; },
        [] { return g_pPciPortMgr; },
        [] { return g_pPciCh365Mgr; },
        [] { return GetMotorByName("X"); },
        [] { return GetMotorByName("X2"); },
        [] { return GetMotorByName("Y"); },
        [] { return GetMotorByName("Z"); },
        [] {
            // The platform is made here from its motors; the platform panel watches it and motor Z.
            g_pPlatformXY = new CPlatformXY(GetMotorByName("X"), GetMotorByName("Y"));
            g_pPlatformXY->Attach(GetPlatformCtrl());
            GetMotorByName("Z")->Attach(GetPlatformCtrl());
            return g_pPlatformXY;
        },
        [] { return g_pMotionCard; },
    });
    g_ModuleDrawMgr.SetModuleList({
        [] { return g_pTemplateMgr; },
        [] { return g_pGlobalDrawMgr; },
        [] { return g_pRuler; },
        [] { return g_pMarkObjPropertieMgr; },
        [] { return g_pSimulateTrace; },
        [] { return g_pEasyOperationMgr; },
    });
}
