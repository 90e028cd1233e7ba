#include "marking/ui/editfield.h"

#include "core/numberrange.h"
#include "platform/system/uiservices.h"

#include <cmath>

namespace {

bool Refuse(QLineEdit* pEdit, const std::string& text)
{
    GetUiServices().ShowMsg(text);
    pEdit->setFocus();
    pEdit->selectAll();
    return false;
}

}  // namespace

void ShowDoubleEdit(QLineEdit* pEdit, double value) { pEdit->setText(QString::number(value, 'g', 15)); }

void ShowIntEdit(QLineEdit* pEdit, int value) { pEdit->setText(QString::number(value)); }

bool ReadDoubleEdit(QLineEdit* pEdit, double& value, const CNumberRange* pRange)
{
    bool bOk = false;
    const double parsed = pEdit->text().trimmed().toDouble(&bOk);
    if (!bOk || !std::isfinite(parsed))
        return Refuse(pEdit, "请输入一个数字。");
    if (pRange && !pRange->Contains(parsed))
        return Refuse(pEdit, pRange->GetRangeMsg(false));
    value = parsed;
    return true;
}

bool ReadFloatEdit(QLineEdit* pEdit, float& value, const CNumberRange* pRange)
{
    double parsed = 0.0;
    if (!ReadDoubleEdit(pEdit, parsed, pRange))
        return false;
    if (!FitsFloat(parsed))
        return Refuse(pEdit, "请输入一个数字。");
    value = static_cast<float>(parsed);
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
