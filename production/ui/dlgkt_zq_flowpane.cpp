#include "production/ui/dlgkt_zq_flowpane.h"

#include "core/ui/dlgauthoritymgr.h"
#include "core/ui/mybttom.h"

#include <QHBoxLayout>

CDlgKT_ZQ_FlowPane::CDlgKT_ZQ_FlowPane(QWidget* pParent) : CDlgPane(pParent)
{
    setWindowTitle("流程控制");
    auto* pLayout = new QHBoxLayout(this);
    m_pLogin = new CMyBttom("用户登陆", this);
    m_pLogin->setObjectName(QString::number(CDlgKT_ZQ_Flow::IDC_USER_LOGIN));
    m_pLogin->setMinimumSize(96, 40);
    m_pLogin->SetFaceColor(m_Model.GetLoginColor());
    pLayout->addWidget(m_pLogin);
    pLayout->addStretch();
    m_Model.SetLoginDialog([this] { CDlgAuthorityMgr(this).exec(); });
    connect(m_pLogin, &CMyBttom::clicked, this, [this] { OnUserLogin(); });
}

void CDlgKT_ZQ_FlowPane::OnUserLogin()
{
    m_Model.OnUserLogin();
    m_pLogin->SetFaceColor(m_Model.GetLoginColor());
    m_pLogin->Refresh();
}
