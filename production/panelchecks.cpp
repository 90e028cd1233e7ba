/*
 * Gives the panel's position adjustment three checks in order: the user's level, then the machine
 * gate, then the operator's confirmation.
 */
#include "production/panelchecks.h"

#include "core/authoritymgr.h"
#include "core/tipmsg.h"
#include "motion/devicestate.h"
#include "production/productmgr.h"
#include "production/programcutmgr.h"

bool PanelHasRight(int level) { return g_pAuthorityMgr && g_pAuthorityMgr->HasRight(level, true); }

void PanelAdjustProductPos()
{
    if (!PanelHasRight(1))
        return;
    const CWorkRunGuard work(EMachineAction::ChangeWork);
    if (!work || !CTipMsg().AskOkCancel("调整抓取偏移位置?"))
        return;
    g_pProductMgr->AdjustProductPos();
    g_pProgramCutMgr->WriteWorkParFile();
}
