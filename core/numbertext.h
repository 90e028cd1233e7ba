#pragma once
// Numbers to and from text, always with a decimal point: the GUI takes the user's locale, whose decimal mark
// may be a comma, while files, logs and the status bar always use a point.
#include <string>

// The leading number of a text as strtod reads it in the "C" locale; 0 when there is none.
double TextToDouble(const std::string& text);
// The "%lf" form: fixed, six decimals ("1.500000").
std::string FormatLf(double value);
// Decimal ("%ld").
std::string IntToStr(long value);
// Two digits for 0 to 9 ("07"), otherwise IntToStr: 12 gives "12", 2024 "2024", -3 "-3".
std::string IntToTwoDigitStr(long value);
// "%lf" with trailing zeros after the point removed, then the point when nothing follows it: 2.500000 gives
// 2.5, 3.000000 gives 3; an empty result gives "0".
std::string DoubleToStr(double value);
// The closed range a number field or parameter may take.
struct CNumberRange {
    double m_Min;
    double m_Max;

    bool Contains(double value) const { return value >= m_Min && value <= m_Max; }
    // The refusal of a value outside: "请输入一个介于 1 和 4000 之间的整数。" (bInt) or "...之间的数字。".
    std::string GetRangeMsg(bool bInt) const;
    // The bounds as log lines give them: "1~4000".
    std::string GetBoundsText() const;
};

// A field's text as a number: the whole text (blanks around it allowed) must be a finite decimal number in plain
// notation ("1.5", "-2", "3e2"; no hexadecimal, "inf" or "nan"). False, value unchanged, otherwise.
bool ParsePanelNumber(const std::string& text, double& value);
// The same for an int field: a finite whole number within the range of int.
bool ParsePanelInt(const std::string& text, int& value);
