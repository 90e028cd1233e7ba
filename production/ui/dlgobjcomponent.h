#pragma once
// The component list dialog "元件管理" (resource 330), modal: the template list, the edited template's fields
// and shape, and the commands of CObjComponentDlgModel. Each control carries its id in its object name
// ("list1116", "edit1073", "radio1071", "button1114", "label1161").
// Before it empties a changed drawing it asks the program's save question (the UI services'
// ConfirmCloseDrawing); a cancelled question keeps the dialog from opening (exec returns Rejected at once).
#include "production/objcomponentdlgmodels.h"

#include <QDialog>

#include <functional>
#include <map>

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTableWidget;

class CDlgObjComponent : public QDialog {
    Q_OBJECT
public:
    // confirm: the save question (null: GetUiServices().ConfirmCloseDrawing).
    explicit CDlgObjComponent(CObjComponentMgr* pMgr, QWidget* pParent = nullptr,
                              CObjComponentDlgModel::ConfirmDiscard confirm = nullptr);

    CObjComponentDlgModel& GetModel() { return m_Model; }
    int exec() override;
    void accept() override;
    void reject() override;

private:
    QPushButton* AddButton(int id, const char* text);
    void Bind(int id, std::function<void()> command, bool bReadFields);
    void OnSelChanged();
    void OnShape(bool bCircle);
    void OnArray();
    void RefreshList();
    void UpdateShapeCtrls();
    void ShowFields();
    bool ReadFields();

    CObjComponentDlgModel m_Model;
    QTableWidget* m_pList = nullptr;
    QRadioButton* m_pCircle = nullptr;
    QRadioButton* m_pRect = nullptr;
    QLabel* m_pWidthLabel = nullptr;
    QLabel* m_pHeightLabel = nullptr;
    std::map<int, QLineEdit*> m_Edits;
    std::map<int, QPushButton*> m_Buttons;
};
