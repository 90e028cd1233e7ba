/*
 * Writes numbers into QLineEdits and reads them back. A text that does not parse, or a double
 * outside its range, is refused with a message, and the edit gets the focus with its text selected
 * so the user can retype it at once.
 */
#include "marking/ui/editfield.h"

#include "core/tipmsg.h"
#include "platform/system/uiservices.h"

#include <cmath>

namespace {

void FocusEdit(QLineEdit* pEdit)
{
    pEdit->setFocus();
    pEdit->selectAll();
}

bool Refuse(QLineEdit* pEdit, const std::string& text)
{
    GetUiServices().ShowMsg(text);
    FocusEdit(pEdit);
    return false;
}

}  // namespace

// Up to 15 significant digits: 250.5 shows as "250.5", and 100 as "100".
void ShowDoubleEdit(QLineEdit* pEdit, double value) { pEdit->setText(QString::number(value, 'g', 15)); }

void ShowIntEdit(QLineEdit* pEdit, int value) { pEdit->setText(QString::number(value)); }

bool ReadDoubleEdit(QLineEdit* pEdit, double& value, const CNumberRange* pRange)
{
    bool bOk = false;
    // Surrounding spaces are trimmed before parsing; the isfinite check also refuses a parse that
    // yields infinity or NaN.
    const double parsed = pEdit->text().trimmed().toDouble(&bOk);
    if (!bOk || !std::isfinite(parsed))
        return Refuse(pEdit, "请输入一个数字。");
    if (pRange && !pRange->Contains(parsed))
        return Refuse(pEdit, pRange->GetRangeMsg(false));
    value = parsed;
    return true;
}

bool ReadIntEdit(QLineEdit* pEdit, int& value)
{
    bool bOk = false;
    const int parsed = pEdit->text().trimmed().toInt(&bOk);
    if (!bOk)
        return Refuse(pEdit, "请输入一个整数。");
    value = parsed;
    return true;
}

bool RefuseEdit(QLineEdit* pEdit, const std::string& caption)
{
    ShowInvalidParMsg(caption);
    FocusEdit(pEdit);
    return false;
}
