#pragma once
// The array dialog "阵列信息" (resource 324), modal: the array settings of a placed-workpiece manager, applied
// on "确定" only (CObjComponentArrDlgModel). Each control carries its id in its object name ("edit1077",
// "radio1123", "check1099", "button1048").
#include "production/objcomponentdlgmodels.h"

#include <QDialog>

#include <map>

class QCheckBox;
class QGridLayout;
class QLineEdit;
class QPushButton;
class QRadioButton;

class CDlgObjComponentArr : public QDialog {
    Q_OBJECT
public:
    explicit CDlgObjComponentArr(CObjComponentMgr* pMgr, QWidget* pParent = nullptr);

    CObjComponentArrDlgModel& GetModel() { return m_Model; }
    void accept() override;
    void reject() override;

private:
    QLineEdit* AddEdit(int id, const char* label, int row, int col);
    QRadioButton* AddRadio(int id, const char* text);
    void UpdateEnabling();
    void ShowFields();
    bool ReadFields();

    CObjComponentArrDlgModel m_Model;
    std::map<int, QLineEdit*> m_Edits;
    std::map<int, QRadioButton*> m_Radios;
    QCheckBox* m_pUseRange = nullptr;
    QGridLayout* m_pGrid = nullptr;
};
