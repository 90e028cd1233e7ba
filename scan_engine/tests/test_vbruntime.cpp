/*
 * Checks the VB-style numeric helpers and the bounds-checked SAFEARRAY view: half-to-even
 * rounding, range-checked conversions that raise CVbError number 6, division by zero as number 11
 * and bad subscripts as number 9. Failures are caught as CVbError and read back through Number(),
 * what(), Result() and Source().
 */
#include "scan_engine/vbruntime.h"

#include "platform/com/safearray.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// Exact halves go to the even neighbour, 2.5 to 2 and 3.5 to 4, and other fractions go to the
// nearest, -0.6 to -1. 4503599627370495.5 still holds a half and goes to 4503599627370496, while
// 1e17 has no fraction and comes back as it is.
TEST(VbRuntime, RoundsHalvesToEven)
{
    struct {
        double in, out;
    } cases[] = {{2.5, 2}, {3.5, 4}, {-2.5, -2}, {-3.5, -4}, {0.5, 0}, {1.5, 2}, {16383.5, 16384},
                 {2.4999, 2}, {-0.6, -1}, {35.714, 36}, {0.49999999999999994, 0},
                 {4503599627370494.5, 4503599627370494}, {4503599627370495.5, 4503599627370496},
                 {-4503599627370495.5, -4503599627370496}, {9007199254740993.0, 9007199254740993.0}, {1e17, 1e17}};
    for (const auto& c : cases)
        EXPECT_EQ(c.out, VbRoundHalfEven(c.in)) << c.in;
    // -0.5 rounds to zero but keeps its minus sign.
    EXPECT_TRUE(std::signbit(VbRoundHalfEven(-0.5)));
    EXPECT_THROW(VbRoundHalfEven(std::numeric_limits<double>::infinity()), CVbError);
    // A finite -9.3e18 is refused, unlike 1e17.
    EXPECT_THROW(VbRoundHalfEven(-9.3e18), CVbError);
}

TEST(VbRuntime, CheckedConversionsRaiseOverflow)
{
    EXPECT_EQ(32767, VbCInt(32767.4));
    EXPECT_EQ(-32768, VbCInt(-32768.5));  // half to even stays in range
    EXPECT_EQ(255, VbCByte(255.2));
    struct {
        double value;
        // Picks the conversion: 0 is VbCInt, 1 is VbCLng, 2 is VbCByte and any other value is
        // VbCSng.
        int which;
    } overflows[] = {{32767.5, 0}, {-32769, 0}, {2147483647.5, 1}, {-1, 2}, {256, 2}, {1e39, 3},
                     {std::numeric_limits<double>::quiet_NaN(), 1}};
    // 32767.5 rounds half to even up to 32768, one past the VbCInt range, so rounding comes before
    // the range check.
    for (const auto& c : overflows) {
        try {
            switch (c.which) {
            case 0: VbCInt(c.value); break;
            case 1: VbCLng(c.value); break;
            case 2: VbCByte(c.value); break;
            default: VbCSng(c.value); break;
            }
            ADD_FAILURE() << "no overflow for " << c.value;
        } catch (const CVbError& e) {
            EXPECT_EQ(6, e.Number());
            EXPECT_STREQ("Overflow", e.what());
            EXPECT_EQ(static_cast<HRESULT>(0x800A0006), e.Result());
        }
    }
}

TEST(VbRuntime, DivisionByZeroIsError11)
{
    EXPECT_DOUBLE_EQ(2.5, VbDivide(5, 2));
    try {
        VbDivide(1, 0);
        ADD_FAILURE();
    } catch (const CVbError& e) {
        EXPECT_EQ(11, e.Number());
        EXPECT_STREQ("Division by zero", e.what());
        EXPECT_EQ("vorkel", e.Source());
    }
}

TEST(VbRuntime, ArrayIndexIsCheckedAgainstBounds)
{
    SAFEARRAY* psa = SafeArrayCreateVector(VT_R8, 0, 2);
    static_cast<double*>(psa->pvData)[1] = 7.0;
    CVbArrayView<double> view(psa);
    EXPECT_EQ(7.0, view.At(1));
    // End() is one past the last index, 2 for two elements.
    EXPECT_EQ(2, view.End());
    for (int64_t bad : {-1, 2, 1000}) {
        try {
            view.At(bad);
            ADD_FAILURE() << bad;
        } catch (const CVbError& e) {
            EXPECT_EQ(9, e.Number());
            EXPECT_STREQ("Subscript out of range", e.what());
        }
    }
    // A null array raises CVbError when it is read.
    EXPECT_THROW(CVbArrayView<double>(nullptr).At(0), CVbError);
    SAFEARRAY* bytes = SafeArrayCreateVector(VT_UI1, 0, 8);
    EXPECT_THROW(CVbArrayView<double>(bytes).At(0), CVbError);  // not an array of doubles
    SafeArrayDestroy(bytes);
    SafeArrayDestroy(psa);
}

}  // namespace
