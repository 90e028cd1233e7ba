/*
 * Answers the mark areas' questions by forwarding each one to the global common-flow manager,
 * which g_pCommonFlowMgr must point to before any call.
 */
#include "flows/flowmarkworkservices.h"

#include "flows/commonflowmgr.h"

Dbxy CFlowMarkWorkServices::GetAdjustOffset() { return g_pCommonFlowMgr->GetAdjustOffset(); }

Dbxy CFlowMarkWorkServices::GetOffsetWorkPt() { return g_pCommonFlowMgr->GetOffsetWorkPt(); }

bool CFlowMarkWorkServices::IsStretchDataToRealSize() { return g_pCommonFlowMgr->IsStretchDataToRealSize(); }

void CFlowMarkWorkServices::SetCollectSpecialObj(bool b) { g_pCommonFlowMgr->SetSpecialMode(b); }
