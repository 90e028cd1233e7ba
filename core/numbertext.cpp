#include "core/numbertext.h"

#include <charconv>
#include <cmath>
#include <system_error>

double TextToDouble(const std::string& text)
{
    const char* p = text.data();
    const char* end = p + text.size();
    while (p < end && (*p == ' ' || (*p >= '\t' && *p <= '\r')))
        ++p;
    if (p < end && *p == '+' && !(p + 1 < end && p[1] == '-'))
        ++p;
    double v = 0.0;
    const auto res = std::from_chars(p, end, v, std::chars_format::general);
    return res.ec == std::errc() ? v : 0.0;
}

std::string FormatLf(double value)
{
    if (std::isnan(value))
        return std::signbit(value) ? "-nan" : "nan";
    char buf[400];  // the largest double in fixed form fits
    const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, 6);
    return std::string(buf, res.ptr);
}

std::string IntToStr(long value) { return std::to_string(value); }

std::string IntToTwoDigitStr(long value) { return (value >= 0 && value < 10 ? "0" : "") + IntToStr(value); }

std::string DoubleToStr(double value)
{
    std::string text = FormatLf(value);
    if (text.find('.') != std::string::npos) {
        text.erase(text.find_last_not_of('0') + 1);
        if (text.back() == '.')
            text.pop_back();
    }
    return text.empty() ? "0" : text;
}
