/*
 * Forwards each set-point click and each reset to the current strategy, which starts as a
 * CSetPointMoveToCcd and can be replaced through SetTool.
 */
#include "editor/setpointmgr.h"

CSetPointMgr* g_pSetPointMgr = new CSetPointMgr;

CSetPointMgr::CSetPointMgr() : m_pTool(std::make_unique<CSetPointMoveToCcd>()) {}

void CSetPointMgr::OnSetPoint(const Dbxy& pt) { m_pTool->OnSetPoint(pt); }

void CSetPointMgr::SetTool(CSetPointTool* pTool)
{
    if (pTool)
        m_pTool.reset(pTool);
}

void CSetPointMgr::OnReset() { m_pTool->OnReset(); }
