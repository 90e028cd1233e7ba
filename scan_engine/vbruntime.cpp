/*
 * Implements the error type and the checked conversions. Each integer conversion rounds halves to
 * even through VbRoundHalfEven, then throws CVbError with error 6 when the result leaves the
 * target type; division throws error 11 on a zero denominator.
 */
#include "scan_engine/vbruntime.h"

#include <cmath>
#include <limits>

CVbError::CVbError(int32_t number, const std::string& description, const std::string& source)
    : std::runtime_error(description.empty() ? VbErrorText(number) : description), m_Number(number), m_Source(source)
{
}

std::string VbErrorText(int32_t number)
{
    switch (number) {
    case VBERR_INVALID_CALL: return "Invalid procedure call or argument";
    case VBERR_OVERFLOW: return "Overflow";
    case VBERR_OUT_OF_MEMORY: return "Out of memory";
    case VBERR_SUBSCRIPT: return "Subscript out of range";
    case VBERR_DIVISION_BY_ZERO: return "Division by zero";
    case VBERR_DLL_NOT_LOADED: return "Error in loading DLL";
    case VBERR_DEVICE_UNAVAILABLE: return "Device unavailable";
    // Any number not listed, 75 included, gets this generic text.
    default: return "Application-defined or object-defined error";
    }
}

void ThrowVbOverflow() { throw CVbError(VBERR_OVERFLOW); }

namespace {
template <class T> T CheckedRound(double v)
{
    double r = VbRoundHalfEven(v);
    // The bounds are checked on the rounded value: 32767.4 passes VbCInt, but 32767.5 rounds to
    // 32768 and fails.
    if (r < static_cast<double>(std::numeric_limits<T>::min()) || r > static_cast<double>(std::numeric_limits<T>::max()))
        throw CVbError(VBERR_OVERFLOW);
    return static_cast<T>(r);
}
}  // namespace

int16_t VbCInt(double v) { return CheckedRound<int16_t>(v); }

int32_t VbCLng(double v) { return CheckedRound<int32_t>(v); }

uint8_t VbCByte(double v) { return CheckedRound<uint8_t>(v); }

float VbCSng(double v)
{
    // NaN passes through as NaN. Infinities exceed the float maximum and throw.
    if (std::isnan(v))
        return std::numeric_limits<float>::quiet_NaN();
    if (std::fabs(v) > static_cast<double>(std::numeric_limits<float>::max()))
        throw CVbError(VBERR_OVERFLOW);
    return static_cast<float>(v);
}

double VbDivide(double numerator, double denominator)
{
    if (denominator == 0.0)
        throw CVbError(VBERR_DIVISION_BY_ZERO);
    return numerator / denominator;
}
