#include "production/dlgkt_zq_flow.h"

#include "core/authoritymgr.h"
#include "motion/motionservices.h"

void CDlgKT_ZQ_Flow::OnUserLogin()
{
    if (IsAutoRun())
        return;
    if (m_RunLoginDialog)
        m_RunLoginDialog();
    m_LoginColor = g_pAuthorityMgr && g_pAuthorityMgr->IsLogin() ? kGreen : kRed;
}
