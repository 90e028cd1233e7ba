/*
 * Writes and reads the work-parameter text. FormatWorkPar emits one value per CR LF line, and
 * ParseWorkPar reads such lines back over the current values, checking the product count first.
 * Both walk the values in the same order, so a text written for N products holds 2N + 6 lines and
 * reads back value for value. Reading works on a copy and commits it only when every line present
 * has parsed.
 */
#include "production/workparfile.h"

#include "core/numberrange.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

std::string FormatG(double value)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%g", value);
    return buf;
}

// The number at the start of the line (white space skipped), as strtod reads it; false when there is none
// or it is not finite.
bool LeadingNumber(const std::string& line, double& out)
{
    const char* begin = line.c_str();
    char* end = nullptr;
    errno = 0;
    const double v = std::strtod(begin, &end);
    // Without digits, end stays at begin; inf and nan parse but are refused as not finite.
    if (end == begin || !std::isfinite(v))
        return false;
    out = v;
    return true;
}

bool LeadingInt(const std::string& line, int& out)
{
    double v = 0.0;
    if (!LeadingNumber(line, v))
        return false;
    // strtol takes only the integer part of the same text: "12.7" gives 12 and "1e3" gives 1.
    const long n = std::strtol(line.c_str(), nullptr, 10);
    if (n < INT_MIN || n > INT_MAX)
        return false;
    out = static_cast<int>(n);
    return true;
}

}  // namespace

std::string FormatWorkPar(const CWorkParValues& values)
{
    std::string text = std::to_string(values.m_BasePts.size()) + "\r\n";
    for (const Dbxy& pt : values.m_BasePts)
        text += FormatG(pt.x) + "\r\n" + FormatG(pt.y) + "\r\n";
    text += FormatG(values.m_Current) + "\r\n";
    text += std::to_string(values.m_Frequency) + "\r\n";
    text += FormatG(values.m_Speed) + "\r\n";
    text += std::to_string(values.m_CutCnt) + "\r\n";
    text += std::to_string(values.m_CycleCnt) + "\r\n";
    return text;
}

EWorkParRead ParseWorkPar(const std::vector<std::string>& lines, CWorkParValues& values, int& readCnt)
{
    readCnt = 0;
    // No lines at all changes nothing and still counts as success.
    if (lines.empty())
        return EWorkParRead::OK;
    int cnt = 0;
    if (!LeadingInt(lines[0], cnt))
        return EWorkParRead::NOT_A_NUMBER;
    if (cnt < 0 || static_cast<size_t>(cnt) != values.m_BasePts.size())
        return EWorkParRead::COUNT_MISMATCH;
    // Works on a copy so that any failure leaves values untouched.
    CWorkParValues read = values;
    // Two products give 4 coordinates and 5 device values, 9 lines after the count; fewer lines
    // end the loop early.
    const size_t valueCnt = 2 * read.m_BasePts.size() + 5;
    for (size_t i = 0; i < valueCnt && i + 1 < lines.size(); ++i, ++readCnt) {
        const std::string& line = lines[i + 1];
        double v = 0.0;
        int n = 0;
        // For base-point lines i is below 2N and k wraps around, but it is used only in the other
        // branches; there k from 0 to 4 stands for current, frequency, speed, cut count and cycle
        // count.
        const size_t k = i - 2 * read.m_BasePts.size();  // index among the device values
        if (i < 2 * read.m_BasePts.size()) {
            if (!LeadingNumber(line, v))
                return EWorkParRead::NOT_A_NUMBER;
            (i % 2 == 0 ? read.m_BasePts[i / 2].x : read.m_BasePts[i / 2].y) = v;
        } else if (k == 0 || k == 2) {
            // The speed must also fit a float, since it is stored in one.
            if (!LeadingNumber(line, v) || (k == 2 && !FitsFloat(v)))
                return EWorkParRead::NOT_A_NUMBER;
            if (k == 0)
                read.m_Current = v;
            else
                read.m_Speed = static_cast<float>(v);
        } else {
            if (!LeadingInt(line, n))
                return EWorkParRead::NOT_A_NUMBER;
            (k == 1 ? read.m_Frequency : k == 3 ? read.m_CutCnt : read.m_CycleCnt) = n;
        }
    }
    values = read;
    return EWorkParRead::OK;
}
