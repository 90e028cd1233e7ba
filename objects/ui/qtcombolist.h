#pragma once
// The font lists' combo box on a QComboBox.
#include "objects/fonttype.h"

class QComboBox;

class CQtComboList : public CComboList {
public:
    explicit CQtComboList(QComboBox* pCombo) : m_pCombo(pCombo) {}
    void ResetContent() override;
    void InsertString(int idx, const std::string& text) override;
    void SetCurSel(int idx) override;

private:
    QComboBox* m_pCombo;
};
