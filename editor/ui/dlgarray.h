#pragma once
// The array dialog (resource 199): the mode and the numbers of an array. OK generates the array from the
// selected objects of the drawing and closes; a refused entry keeps the dialog open and generates nothing.
// Each control carries its resource id in its object name ("radio1121", "edit1002", "label1125").
#include "editor/arraymgr.h"

#include <QDialog>

#include <initializer_list>
#include <map>

class QLabel;
class QLineEdit;
class QRadioButton;

class CDlgArray : public QDialog {
    Q_OBJECT
public:
    explicit CDlgArray(QWidget* pParent = nullptr);

    // The record as the dialog last took it from its controls (the defaults until OK).
    const CArrayPar& GetPar() const { return m_Par; }

    void OnRectMode();
    void OnCircleMode();
    void OnOffsetMode();
    void OnOK();

private:
    void OnInitDialog();
    // Shows the labels and edits of the given ids, hides those of the others.
    void ShowFields(std::initializer_list<int> editIds);
    void SetModes(bool bRect, bool bCircle, bool bOffset);
    // bSaveAndValidate: the controls into the record (ControlsToValues), otherwise the record into the controls.
    bool DoDataExchange(bool bSaveAndValidate);
    void ValuesToControls();
    // False, with the framework's message shown and the focus on the edit, when an entry is not a number.
    bool ControlsToValues();
    bool ReadInt(int editId, int& value);
    bool ReadDouble(int editId, double& value);

    CArrayPar m_Par;
    std::map<int, QRadioButton*> m_Radios;
    std::map<int, QLineEdit*> m_Edits;
    std::map<int, QLabel*> m_Labels;  // by the id of the edit they name
};
