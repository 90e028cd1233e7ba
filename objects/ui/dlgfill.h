#pragma once
// The fill dialog (resource 218, "填充"): edits a copy of the shown object's fill settings; OK fills the
// selected objects with them, "删除填充" removes their fill, each as one undo step.
#include "objects/objbase.h"

#include <QDialog>

class QCheckBox;
class QLineEdit;

class CDlgFill : public QDialog {
    Q_OBJECT
public:
    explicit CDlgFill(const CFillPar& par, QWidget* pParent = nullptr);

    const CFillPar& GetPar() const { return m_Par; }
    void OnOK();
    void OnDelFill();

private:
    // The fill command on the drawing's selected objects; nothing when none is selected.
    void CreatCommand();

    const CFillPar m_OldPar;
    CFillPar m_Par;
    QLineEdit* m_pGap = nullptr;
    QLineEdit* m_pAngle = nullptr;
    QCheckBox* m_pOutline = nullptr;
    QLineEdit* m_pIndent = nullptr;
};
