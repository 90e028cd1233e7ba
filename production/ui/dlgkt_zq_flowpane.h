#pragma once
// The line-flow panel docked as "流程控制" (dialog 348) over its logic (production/dlgkt_zq_flow.h): the
// button "用户登陆" opens the login dialog and shows by its colour whether a user is logged in.
#include "core/ui/dlgpane.h"
#include "production/dlgkt_zq_flow.h"

class CMyBttom;

class CDlgKT_ZQ_FlowPane : public CDlgPane {
    Q_OBJECT
public:
    explicit CDlgKT_ZQ_FlowPane(QWidget* pParent = nullptr);

    int GetIDD() const override { return CDlgKT_ZQ_Flow::IDD; }
    CDlgKT_ZQ_Flow& GetModel() { return m_Model; }
    CMyBttom* GetLoginButton() const { return m_pLogin; }

private:
    void OnUserLogin();

    CDlgKT_ZQ_Flow m_Model;
    CMyBttom* m_pLogin = nullptr;
};
