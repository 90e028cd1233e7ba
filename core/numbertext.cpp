/*
 * Converts numbers to and from text with charconv, which ignores the locale, so the decimal mark
 * is always a point. The formatters build on FormatLf's fixed six-decimal form. TextToDouble takes
 * a leading number leniently, while ParsePanelNumber demands the whole field and ParsePanelInt
 * narrows its result.
 */
#include "core/numbertext.h"

#include <charconv>
#include <climits>
#include <cmath>
#include <string_view>
#include <system_error>

double TextToDouble(const std::string& text)
{
    const char* p = text.data();
    const char* end = p + text.size();
    while (p < end && (*p == ' ' || (*p >= '\t' && *p <= '\r')))
        ++p;
    // from_chars takes no leading '+', so one is dropped, but "+-5" keeps it and fails. Trailing
    // text is ignored, so "12.5mm" gives 12.5; no number, or one out of range, gives 0.
    if (p < end && *p == '+' && !(p + 1 < end && p[1] == '-'))
        ++p;
    double v = 0.0;
    const auto res = std::from_chars(p, end, v, std::chars_format::general);
    return res.ec == std::errc() ? v : 0.0;
}

std::string FormatLf(double value)
{
    // NaN is spelled out here; other values go to to_chars with six fixed decimals, 1.5 giving
    // "1.500000".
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

std::string CNumberRange::GetRangeMsg(bool bInt) const
{
    return "请输入一个介于 " + DoubleToStr(m_Min) + " 和 " + DoubleToStr(m_Max) + " 之间的" + (bInt ? "整数。" : "数字。");
}

std::string CNumberRange::GetBoundsText() const { return DoubleToStr(m_Min) + "~" + DoubleToStr(m_Max); }

bool ParsePanelNumber(const std::string& text, double& value)
{
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return false;
    const size_t last = text.find_last_not_of(" \t");
    std::string_view body(text.data() + first, last - first + 1);
    // The character filter rejects "inf", "nan" and hex before parsing; a partial parse such as
    // "1.5.2" fails the end check.
    if (body.find_first_not_of("+-.0123456789eE") != std::string_view::npos)
        return false;
    if (body.size() > 1 && body.front() == '+' && body[1] != '-')
        body.remove_prefix(1);
    double v = 0.0;
    const auto res = std::from_chars(body.data(), body.data() + body.size(), v, std::chars_format::general);
    if (res.ec != std::errc() || res.ptr != body.data() + body.size() || !std::isfinite(v))
        return false;
    value = v;
    return true;
}

bool ParsePanelInt(const std::string& text, int& value)
{
    double v = 0;
    // "3e2" passes as 300 and "2.5" fails the whole-number test; the range test comes before the
    // cast.
    if (!ParsePanelNumber(text, v) || v != std::floor(v) || v < INT_MIN || v > INT_MAX)
        return false;
    value = static_cast<int>(v);
    return true;
}
