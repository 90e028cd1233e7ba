#pragma once
// Number edits of the marking dialogs: the value shown, and the value read back with the framework's
// message (and the focus on the edit) when the text is not a number.
#include "core/numbertext.h"

#include <QLineEdit>

void ShowDoubleEdit(QLineEdit* pEdit, double value);
void ShowIntEdit(QLineEdit* pEdit, int value);
// False, with "请输入一个数字。" shown, for a text that is not a finite number, and with the range message for
// a number outside *pRange (when given); value unchanged then.
bool ReadDoubleEdit(QLineEdit* pEdit, double& value, const CNumberRange* pRange = nullptr);
// False, with "请输入一个整数。" shown, for a text that is not a whole number.
bool ReadIntEdit(QLineEdit* pEdit, int& value);
// The refusal of the field by its caption as the panes give it ("参数无效: <caption>, 参数未应用", logged),
// with the focus on the edit; false.
bool RefuseEdit(QLineEdit* pEdit, const std::string& caption);
