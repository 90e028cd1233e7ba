#include "app/moduleregistry.h"

#include "core/apppriority.h"
#include "core/appstart.h"
#include "core/authoritymgr.h"
#include "core/modulemgr.h"
#include "editor/ruler.h"
#include "editor/simulatetrace.h"
#include "marking/laser.h"
#include "marking/laserdevicemgr.h"
#include "marking/markareamgr.h"
#include "marking/markparmgr.h"
#include "marking/mirror.h"
#include "marking/optowavelasermgr.h"
#include "marking/singlechipcardmgr.h"
#include "marking/socketmgr.h"
#include "marking/workareamgr.h"
#include "objects/easyoperationmgr.h"
#include "objects/fonttype.h"
#include "objects/globaldrawmgr.h"
#include "objects/markobjpropertiemgr.h"
#include "objects/objfill.h"
#include "objects/pltreader.h"
#include "objects/templatemgr.h"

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
        [] { return g_pLaser; },
        [] { return g_pSocketMgr; },
        [] { return g_pMarkParMgr; },
        [] { return g_pMarkAreaMgr; },
        [] { return g_pLaserDeviceMgr; },
        // Last: its default port is the one the line's second track opens first.
        [] { return g_pOptoWaveLaserMgr; },
    });
    g_ModuleDrawMgr.SetModuleList({
        [] { return g_pTemplateMgr; },
        [] { return g_pGlobalDrawMgr; },
        [] { return g_pRuler; },
        [] { return g_pMarkObjPropertieMgr; },
        [] { return g_pSimulateTrace; },
        [] { return g_pEasyOperationMgr; },
    });
    SetFillGenerator(ObjFillGenerator);
    SetStartDoneHook([] { GetFontTypeMgr().CreatFontTypes(); });
}
