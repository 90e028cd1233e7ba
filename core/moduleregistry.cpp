// The two registries and their registration order. This file links every subsystem's modules, so it is
// built apart from the core library (target core_registry).
#include "core/apppriority.h"
#include "core/authoritymgr.h"
#include "core/logmgr.h"
#include "core/modulemgr.h"
#include "editor/easyoperationmgr.h"
#include "editor/globaldrawmgr.h"
#include "editor/ruler.h"
#include "editor/simulatetrace.h"
#include "objects/markobjpropertiemgr.h"
#include "objects/pltreader.h"
#include "objects/templatemgr.h"

// Defined together, device manager first: at process end the drawing manager is destroyed first.
CModuleDeviceMgr g_ModuleDeviceMgr;
CModuleDrawMgr g_ModuleDrawMgr;

void CModuleDeviceMgr::RegisterModules()
{
    g_pLogMgr = new CLogMgr;
    AddModule(g_pLogMgr);
    AddModule(g_pAuthorityMgr);
    AddModule(g_pAppPriorityMgr);
    AddModule(g_pPltReader);
}

void CModuleDrawMgr::RegisterModules()
{
    AddModule(g_pTemplateMgr);
    AddModule(g_pGlobalDrawMgr);
    AddModule(g_pRuler);
    AddModule(g_pMarkObjPropertieMgr);
    AddModule(g_pSimulateTrace);
    AddModule(g_pEasyOperationMgr);
}
