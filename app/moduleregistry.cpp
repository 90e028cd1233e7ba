#include "app/moduleregistry.h"

#include "core/apppriority.h"
#include "core/authoritymgr.h"
#include "core/modulemgr.h"
#include "editor/ruler.h"
#include "editor/simulatetrace.h"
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
