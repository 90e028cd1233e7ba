#pragma once
// The nudge dialog "调整对象位置" (resource 349), modal: the step (edit 1132) and the buttons UP, DOWN, LEFT and
// RIGHT (1034 to 1037) that move the selected placed workpieces (CAdjustObjPosDlgModel).
#include "production/objcomponentdlgmodels.h"

#include <QDialog>

class QLineEdit;

class CDlgAdjustObjPos : public QDialog {
    Q_OBJECT
public:
    explicit CDlgAdjustObjPos(CObjComponentMgr* pMgr, QWidget* pParent = nullptr);

    CAdjustObjPosDlgModel& GetModel() { return m_Model; }

private:
    void OnPress(CAdjustObjPosDlgModel::Dir dir);

    CAdjustObjPosDlgModel m_Model;
    QLineEdit* m_pStep = nullptr;
};
