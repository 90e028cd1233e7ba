#pragma once
// Numbers to and from text, always with a decimal point: the GUI takes the user's locale, whose decimal mark
// may be a comma, while files, logs and the status bar always use a point.
#include <string>

// The leading number of a text as strtod reads it in the "C" locale; 0 when there is none.
double TextToDouble(const std::string& text);
// The "%lf" form: fixed, six decimals ("1.500000").
std::string FormatLf(double value);
// The "%ld" form.
std::string FormatLong(long value);
