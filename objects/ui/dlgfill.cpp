/*
 * Builds the fill dialog and turns its buttons into one undoable fill command. OK reads the gap
 * and angle and turns the fill on; "删除填充" turns the fill off. Both paths then build a
 * CCommandModifiFill that holds the record the dialog opened with and the edited record. They
 * close the dialog whether or not a command was made.
 */
#include "objects/ui/dlgfill.h"

#include "objects/commandmodifi.h"
#include "objects/commandstack.h"
#include "objects/objcontainer.h"
#include "objects/ui/dlgfontset.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

CDlgFill::CDlgFill(const CFillPar& par, QWidget* pParent) : QDialog(pParent), m_OldPar(par), m_Par(par)
{
    setWindowTitle("填充");
    auto* pForm = new QFormLayout;
    // Values are shown with six decimals.
    m_pGap = new QLineEdit(QString::number(par.m_LineGap, 'f', 6));
    m_pGap->setObjectName("edit1085");
    m_pAngle = new QLineEdit(QString::number(par.m_Angle, 'f', 6));
    m_pAngle->setObjectName("edit1088");
    m_pOutline = new QCheckBox("轮廓线");
    m_pOutline->setObjectName("check1086");
    m_pIndent = new QLineEdit("0");
    m_pIndent->setObjectName("edit1087");
    pForm->addRow("填充间隔(mm)", m_pGap);
    pForm->addRow("角度(0~90)", m_pAngle);
    pForm->addRow(m_pOutline);
    pForm->addRow("缩进量(mm)", m_pIndent);

    auto* pOk = new QPushButton("确定");
    pOk->setObjectName("button1");
    auto* pDel = new QPushButton("删除填充");
    pDel->setObjectName("button1048");
    auto* pCancel = new QPushButton("取消");
    pCancel->setObjectName("button2");
    auto* pButtons = new QHBoxLayout;
    pButtons->addWidget(pDel);
    pButtons->addStretch();
    pButtons->addWidget(pOk);
    pButtons->addWidget(pCancel);
    auto* pMain = new QVBoxLayout(this);
    pMain->addLayout(pForm);
    pMain->addLayout(pButtons);

    connect(pOk, &QPushButton::clicked, this, &CDlgFill::OnOK);
    connect(pDel, &QPushButton::clicked, this, &CDlgFill::OnDelFill);
    connect(pCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void CDlgFill::OnOK()
{
    // An entry that is not a number keeps the value the record already had.
    m_Par.m_LineGap = ReadEditDouble(m_pGap, m_Par.m_LineGap);
    m_Par.m_Angle = ReadEditDouble(m_pAngle, m_Par.m_Angle);
    m_Par.m_bFill = true;
    CreatCommand();
    accept();
}

void CDlgFill::OnDelFill()
{
    m_Par.m_bFill = false;
    CreatCommand();
    accept();
}

void CDlgFill::CreatCommand()
{
    // With nothing selected no command is made, but OK and delete still close the dialog.
    if (!GetObjContainer().HasSelObj())
        return;
    auto* pCmd = new CCommandModifiFill;
    Sptr<CCommandBase> cmd(pCmd);
    // The flag chooses the slot: true stores the record the dialog opened with, for undo, and
    // false stores the new one.
    pCmd->SetFillPar(m_OldPar, true);
    pCmd->SetFillPar(m_Par, false);
    // The command runs only once the stack has accepted it; if AddCommand fails, nothing is
    // changed.
    if (g_CommandStack.AddCommand(cmd))
        cmd->Execute();
}
