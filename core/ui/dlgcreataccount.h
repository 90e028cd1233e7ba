#pragma once
// A new user account, of at most the creator's own level. Stays open while the input or the name is refused.
#include <QDialog>

class QComboBox;
class QLineEdit;

class CDlgCreatAccount : public QDialog {
    Q_OBJECT
public:
    explicit CDlgCreatAccount(QWidget* pParent = nullptr);

private:
    void FillLevels();
    void OnOK();
    // The refusal text for the fields, empty when they are fit for an account.
    QString CheckInput() const;

    QComboBox* m_pLevel = nullptr;
    QLineEdit* m_pName = nullptr;
    QLineEdit* m_pPassword = nullptr;
    QLineEdit* m_pConfirm = nullptr;
};
