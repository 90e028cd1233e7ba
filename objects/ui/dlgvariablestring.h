#pragma once
// The variable-text pane (resource 184): the text and font of the string object it shows, its variable
// items, and the buttons of the object's layout and fill dialogs. Every apply is one undo step on that
// object. It holds the object shared, so a deleted object stays valid while shown.
#include "core/sptr.h"
#include "core/ui/dlgpane.h"
#include "objects/objbase.h"
#include "objects/variablestring.h"

#include <string>

class CObjString;
class QCheckBox;
class QComboBox;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;

class CDlgVariableString : public CDlgPane {
    Q_OBJECT
public:
    explicit CDlgVariableString(QWidget* pParent = nullptr);
    int GetIDD() const override { return 184; }

    // Shows a string object (text or barcode); any other object, or none, clears the pane.
    void SetObj(const Sptr<CObjBase>& obj);
    // No object, no row, fixed, empty text.
    void Clear();
    // Shows the drawing's only selected object when it is a string object, else clears.
    void ShowSelection();
    const Sptr<CObjBase>& GetObj() const { return m_Obj; }
    // The pane into the object as one undo step; nothing without an object.
    void Apply();

    void OnVariableChecked();
    void OnTypeCombo(int idx);
    void OnFontCombo(int idx);
    void OnListClick();
    void OnAdd();
    void OnModify();
    void OnDelete();
    void OnMoveUp() { MoveSelItem(-1); }
    void OnMoveDown() { MoveSelItem(1); }
    void OnFont();
    void OnFill();

protected:
    // Runs a modal dialog and returns its result (tests answer it instead).
    virtual int ExecDialog(QDialog& dlg);
    void showEvent(QShowEvent* pEvent) override;

private:
    CObjString* StringObj() const;
    void Refresh();
    void FillList();
    void StoreToObj();
    // Opens the item dialog of the type (add, or edit the selected row); true on OK.
    bool RunItemDialog(int type, bool bAdd);
    void MoveSelItem(int delta);
    // The view repainted and the object-property page rebuilt.
    void AfterChange();

    Sptr<CObjBase> m_Obj;
    CVariableString m_Vs;  // the edited copy of the object's set
    int m_SelIdx = -1;

    QComboBox* m_pTypeCombo = nullptr;
    QComboBox* m_pFontCombo = nullptr;
    QPlainTextEdit* m_pText = nullptr;
    QCheckBox* m_pVariable = nullptr;
    QTableWidget* m_pList = nullptr;
    QComboBox* m_pItemType = nullptr;
    QPushButton* m_pAdd = nullptr;
    QPushButton* m_pModify = nullptr;
    QPushButton* m_pDelete = nullptr;
    QPushButton* m_pUp = nullptr;
    QPushButton* m_pDown = nullptr;
};
