#pragma once
// The mark-area dialog "加工区域管理" (resource 325), modal: the area list, the edited area's fields, the
// arrows, the file and array commands. The commands live in CMarkAreaDlgModel; this class maps the controls
// to it and shows it again after each command. Each control carries its id in its object name
// ("button1114", "edit1073", "check1099", "list1116").
#include "marking/markareadlgmodel.h"

#include <QDialog>

#include <functional>
#include <map>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QTableWidget;

class CDlgMarkArea : public QDialog {
    Q_OBJECT
public:
    explicit CDlgMarkArea(CMarkAreaMgr* pMgr, QWidget* pParent = nullptr);

    CMarkAreaDlgModel& GetModel() { return m_Model; }
    QTableWidget* GetList() const { return m_pList; }
    // A click on a row (-1: beside the rows): the fields are read, then the row becomes the current one.
    void OnListClick(int row);

    void accept() override;
    void reject() override;

private:
    QPushButton* AddButton(int id, const char* text, int x, int y, int w, int h);
    QLineEdit* AddEdit(int id, int x, int y, int w, int h);
    void AddLabel(const char* text, int x, int y);
    // Connects a button to a command; bReadFields: the fields are read first (a refused field stops it).
    void Bind(int id, std::function<void()> command, bool bReadFields);
    // The model's fields into the controls, and back (false, with a message, when a field is no number).
    void ShowFields();
    bool ReadFields();
    // List, current row and fields as the model has them.
    void UpdateControls();

    CMarkAreaDlgModel m_Model;
    QTableWidget* m_pList = nullptr;
    QCheckBox* m_pShowBox = nullptr;
    QCheckBox* m_pAllAreaBox = nullptr;
    std::map<int, QPushButton*> m_Buttons;
    std::map<int, QLineEdit*> m_Edits;
};
