#include "production/panelchecks.h"

#include "core/authoritymgr.h"
#include "core/tipmsg.h"
#include "motion/machinegate.h"
#include "production/productmgr.h"
#include "production/programcutmgr.h"

bool PanelHasRight(int level) { return g_pAuthorityMgr && g_pAuthorityMgr->HasRight(level, true); }

void PanelAdjustProductPos()
{
    if (!PanelHasRight(1) || !CMachineGate::Allow(EMachineAction::ChangeWork))
        return;
    if (!CTipMsg().AskOkCancel("调整抓取偏移位置?"))
        return;
    g_pProductMgr->AdjustProductPos();
    g_pProgramCutMgr->WriteWorkParFile();
}
