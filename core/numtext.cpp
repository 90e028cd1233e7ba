/*
 * Formats numbers through snprintf, whose "%lf" uses the current C locale's decimal mark.
 */
#include "core/numtext.h"

#include <cstdio>

std::string IntToStr(long value) { return std::to_string(value); }

std::string DoubleToStr(double value)
{
    char buf[400];  // "%lf" of the largest double fits
    std::snprintf(buf, sizeof buf, "%lf", value);
    std::string text = buf;
    // Trailing zeros are trimmed only after a point.
    if (text.find('.') != std::string::npos) {
        text.erase(text.find_last_not_of('0') + 1);
        if (text.back() == '.')
            text.pop_back();
    }
    return text.empty() ? "0" : text;
}
