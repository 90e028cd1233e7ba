#pragma once
// Run-time errors and the number rules that the engine's results rest on: rounding to the nearest integer
// with halves to the even neighbour, conversions that fail with Overflow (error 6) instead of wrapping,
// division by zero (error 11) and array indices checked against the bounds (error 9). A CVbError ends the
// interface call in progress; the client gets HRESULT 0x800A0000 + number and the error description.
#include "platform/com/comtypes.h"

#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <string>

enum EVbError : int32_t {
    VBERR_INVALID_CALL = 5,
    VBERR_OVERFLOW = 6,
    VBERR_OUT_OF_MEMORY = 7,
    VBERR_SUBSCRIPT = 9,
    VBERR_DIVISION_BY_ZERO = 11,
    VBERR_DLL_NOT_LOADED = 48,
    VBERR_DEVICE_UNAVAILABLE = 68,
};

class CVbError : public std::runtime_error {
public:
    // The description defaults to the run-time library's text of the number; the source to the engine.
    explicit CVbError(int32_t number, const std::string& description = "", const std::string& source = "vorkel");
    int32_t Number() const { return m_Number; }
    const std::string& Source() const { return m_Source; }
    HRESULT Result() const { return static_cast<HRESULT>(0x800A0000u + static_cast<uint32_t>(m_Number)); }

private:
    int32_t m_Number;
    std::string m_Source;
};

// The run-time library's text of an error number ("Overflow", "Subscript out of range", ...).
std::string VbErrorText(int32_t number);

[[noreturn]] void ThrowVbOverflow();

// Nearest integer, halves to even (2.5 -> 2, 3.5 -> 4, -2.5 -> -2); error 6 beyond the 64-bit range or NaN.
// Inline: the glyph paths round every point.
inline double VbRoundHalfEven(double v)
{
    const double a = std::fabs(v);
    if (!(a < 9.2e18))
        ThrowVbOverflow();
    constexpr double kTwoPow52 = 4503599627370496.0;  // from here on every double is whole
    if (a >= kTwoPow52)
        return v;
    // Adding and taking away 2^52 leaves the nearest whole number, halves to even (the default rounding).
    return std::copysign((a + kTwoPow52) - kTwoPow52, v);
}
int16_t VbCInt(double v);    // error 6 outside -32768..32767
int32_t VbCLng(double v);    // error 6 outside the 32-bit range
uint8_t VbCByte(double v);   // error 6 outside 0..255
float VbCSng(double v);      // error 6 beyond the 32-bit float range
double VbDivide(double numerator, double denominator);  // error 11 when the denominator is 0

// A one-dimension SAFEARRAY read by index; a missing array or an index outside its bounds is error 9.
template <class T> class CVbArrayView {
public:
    explicit CVbArrayView(SAFEARRAY* psa) : m_pArray(psa) {}
    T At(int64_t index) const
    {
        if (!m_pArray || m_pArray->cDims != 1 || m_pArray->cbElements != sizeof(T))
            throw CVbError(VBERR_SUBSCRIPT);
        int64_t offset = index - m_pArray->rgsabound[0].lLbound;
        if (offset < 0 || offset >= static_cast<int64_t>(m_pArray->rgsabound[0].cElements))
            throw CVbError(VBERR_SUBSCRIPT);
        return static_cast<const T*>(m_pArray->pvData)[offset];
    }
    // One past the highest index (the lower bound when empty or absent).
    int64_t End() const
    {
        if (!m_pArray)
            return 0;
        return m_pArray->rgsabound[0].lLbound + static_cast<int64_t>(m_pArray->rgsabound[0].cElements);
    }

private:
    SAFEARRAY* m_pArray;
};
