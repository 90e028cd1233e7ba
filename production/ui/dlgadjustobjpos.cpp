/*
 * Builds a modal nudge dialog with a step edit in the centre of a 3×3 grid and four arrow buttons
 * around it. The model's current step is shown in the edit when the dialog is built. Each arrow
 * press first reads the edit back into the model's step and asks the model to move in that
 * button's direction only if the read succeeds.
 */
#include "production/ui/dlgadjustobjpos.h"

#include "marking/ui/editfield.h"

#include <QGridLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>

CDlgAdjustObjPos::CDlgAdjustObjPos(CObjComponentMgr* pMgr, QWidget* pParent) : QDialog(pParent), m_Model(pMgr)
{
    setObjectName("dlg349");
    setWindowTitle("调整对象位置");
    setModal(true);
    auto* pGrid = new QGridLayout(this);
    m_pStep = new QLineEdit(this);
    m_pStep->setObjectName("edit1132");
    pGrid->addWidget(m_pStep, 1, 1);
    // Each row gives a button's object-name number, tooltip, standard arrow icon, grid cell and
    // direction. For example, UP sits at row 0, column 1, directly above the step edit at row 1,
    // column 1.
    const struct {
        int m_Id;
        const char* m_pText;
        QStyle::StandardPixmap m_Icon;
        int m_Row, m_Col;
        CAdjustObjPosDlgModel::Dir m_Dir;
    } buttons[] = {
        {1034, "UP", QStyle::SP_ArrowUp, 0, 1, CAdjustObjPosDlgModel::DIR_UP},
        {1035, "DOWN", QStyle::SP_ArrowDown, 2, 1, CAdjustObjPosDlgModel::DIR_DOWN},
        {1036, "LEFT", QStyle::SP_ArrowLeft, 1, 0, CAdjustObjPosDlgModel::DIR_LEFT},
        {1037, "RIGHT", QStyle::SP_ArrowRight, 1, 2, CAdjustObjPosDlgModel::DIR_RIGHT},
    };
    for (const auto& b : buttons) {
        auto* pButton = new QPushButton(style()->standardIcon(b.m_Icon), "", this);
        pButton->setObjectName(QString("button%1").arg(b.m_Id));
        pButton->setToolTip(b.m_pText);
        // Not auto-default, so pressing Enter in the step edit does not click an arrow button.
        pButton->setAutoDefault(false);
        pGrid->addWidget(pButton, b.m_Row, b.m_Col);
        // The direction is copied out of the local table so the lambda holds its own value after
        // the table goes out of scope.
        const CAdjustObjPosDlgModel::Dir dir = b.m_Dir;
        connect(pButton, &QPushButton::clicked, this, [this, dir] { OnPress(dir); });
    }
    ShowDoubleEdit(m_pStep, m_Model.m_Step);
}

void CDlgAdjustObjPos::OnPress(CAdjustObjPosDlgModel::Dir dir)
{
    // A step that does not parse leaves the model's step unchanged and makes no move.
    if (!ReadDoubleEdit(m_pStep, m_Model.m_Step))
        return;
    m_Model.OnPress(dir);
}
