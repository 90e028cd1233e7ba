#pragma once
// The text layout dialog (resource 202, "字体"): edits a copy of one text's layout record; OK records the
// change on that text as one undo step. Controls carry their resource ids in their object names.
#include "core/sptr.h"
#include "objects/objbase.h"
#include "objects/objtxt.h"

#include <QDialog>

#include <map>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QRadioButton;

class CDlgFontSet : public QDialog {
    Q_OBJECT
public:
    // obj: the text being edited; par: a copy of its layout record.
    CDlgFontSet(const Sptr<CObjBase>& obj, const CFontPar& par, QWidget* pParent = nullptr);

    const CFontPar& GetPar() const { return m_Par; }
    void OnArcText();
    void OnGapType(int gapType);
    void OnOK();

private:
    void ValuesToControls();
    // An entry that is not a number keeps the value it had.
    void ControlsToValues();
    void EnableArcEdits();

    Sptr<CObjBase> m_Obj;
    const CFontPar m_OldPar;
    CFontPar m_Par;
    std::map<int, QLineEdit*> m_Edits;
    std::map<int, QComboBox*> m_Combos;
    QCheckBox* m_pArc = nullptr;
    QRadioButton* m_pGap0 = nullptr;
    QRadioButton* m_pGap1 = nullptr;
};

// The number in the edit, or fallback when it holds none.
double ReadEditDouble(const QLineEdit* pEdit, double fallback);
int ReadEditInt(const QLineEdit* pEdit, int fallback);
