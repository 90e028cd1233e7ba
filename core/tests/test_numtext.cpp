/*
 * Tests DoubleToStr and IntToStr from numtext.h with the same cases as the NumberText tests.
 * Trailing zeros and a bare point are dropped, tiny values print as "0" or "-0", and INT_MIN
 * prints in full.
 */
#include "core/numtext.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

TEST(NumText, DoubleToStrDropsTrailingZerosAndABarePoint)
{
    struct Case {
        double value;
        const char* text;
    } cases[] = {{2.5, "2.5"},     {3.0, "3"},       {0.0, "0"},           {3.9000000000000004, "3.9"},
                 {0.546, "0.546"}, {-1.25, "-1.25"}, {100.0, "100"},       {1e-7, "0"},
                 {10.0101, "10.0101"}, {-0.0000001, "-0"}};
    for (const Case& c : cases)
        EXPECT_EQ(DoubleToStr(c.value), c.text) << c.value;
}

TEST(NumText, IntToStrIsDecimal)
{
    EXPECT_EQ(IntToStr(0), "0");
    EXPECT_EQ(IntToStr(-42), "-42");
    EXPECT_EQ(IntToStr(40000), "40000");
    EXPECT_EQ(IntToStr(INT_MIN), "-2147483648");
}

}  // namespace
