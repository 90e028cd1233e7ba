#pragma once
// The dialogs of one variable-text item: fixed text (186), serial number (201), date (196), time (200). Each
// works on the pane's edited set: it appends a new item (add) or changes the item at the index (edit).
#include "objects/variablestring.h"

#include <QDialog>

#include <map>

class QComboBox;
class QLineEdit;

class CDlgValStrBase : public QDialog {
    Q_OBJECT
public:
    CDlgValStrBase(CVariableString& vs, bool bAdd, int idx, QWidget* pParent);
    // Reads the controls into the set; closes unless an entry is refused.
    virtual void OnOK() = 0;

protected:
    // The edited item when it is of this type, else null.
    template <class T>
    T* EditedItem() const
    {
        return m_bAdd ? nullptr : dynamic_cast<T*>(m_Vs.GetItem(m_Idx));
    }
    // The dialog's buttons under the given content.
    void Finish(QLayout* pContent);

    CVariableString& m_Vs;
    bool m_bAdd;
    int m_Idx;
};

class CDlgValStrFixed : public CDlgValStrBase {
    Q_OBJECT
public:
    CDlgValStrFixed(CVariableString& vs, bool bAdd, int idx, QWidget* pParent = nullptr);
    void OnOK() override;

private:
    QLineEdit* m_pText = nullptr;
};

class CDlgValStrSN : public CDlgValStrBase {
    Q_OBJECT
public:
    CDlgValStrSN(CVariableString& vs, bool bAdd, int idx, QWidget* pParent = nullptr);
    // Refuses a current number outside min..max with a message; the number entered is the one shown.
    void OnOK() override;

private:
    std::map<int, QLineEdit*> m_Edits;
};

class CDlgValStrDate : public CDlgValStrBase {
    Q_OBJECT
public:
    CDlgValStrDate(CVariableString& vs, bool bAdd, int idx, QWidget* pParent = nullptr);
    void OnOK() override;

private:
    QComboBox* m_pKind = nullptr;
};

class CDlgValStrTime : public CDlgValStrBase {
    Q_OBJECT
public:
    CDlgValStrTime(CVariableString& vs, bool bAdd, int idx, QWidget* pParent = nullptr);
    void OnOK() override;

private:
    QComboBox* m_pKind = nullptr;
};
