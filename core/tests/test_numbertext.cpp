/*
 * Tests the number-text helpers against the C library. FormatLf must match printf's "%lf" output
 * in the C locale, and formatting and parsing must keep the point even under a comma-decimal
 * locale. TextToDouble reads a leading number, and DoubleToStr trims zeros. IntToStr and
 * IntToTwoDigitStr produce decimal text, and the panel parsers accept only whole, finite, in-range
 * text, leaving the target unchanged otherwise. CCommaLocale switches LC_NUMERIC for the tests
 * that need it, which skip when no such locale is installed.
 */
#include "core/numbertext.h"

#include <gtest/gtest.h>

#include <climits>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <utility>

namespace {

// Switches the C library's number format to a comma-decimal locale while it lives, when the machine has one.
class CCommaLocale {
public:
    CCommaLocale()
    {
        // Tries each name in turn and keeps the first one the C library accepts. If none is
        // accepted, the object stays inactive.
        for (const char* name : {"de_DE.UTF-8", "fr_FR.UTF-8", "ru_RU.UTF-8", "de_DE", "fr_FR"}) {
            if (std::setlocale(LC_NUMERIC, name)) {
                m_bActive = true;
                return;
            }
        }
    }
    // Always restores "C", whether or not a locale was switched.
    ~CCommaLocale() { std::setlocale(LC_NUMERIC, "C"); }
    bool IsActive() const { return m_bActive; }

private:
    bool m_bActive = false;
};

std::string PrintfLf(double v)
{
    // 400 bytes holds the longest case: the largest double prints as 309 digits followed by
    // ".000000".
    char buf[400];
    std::snprintf(buf, sizeof buf, "%lf", v);
    return buf;
}

TEST(NumberText, FormatLfWritesWhatPrintfWritesInTheCLocale)
{
    // Covers signed zero, half-way rounding at the sixth decimal, large and tiny values, the
    // largest double and both infinities.
    const double values[] = {0.0, -0.0, 1.5, -2.25, 0.0000005, 0.0000015, 123456.7890125, 1e20, -1e-9,
                             std::numeric_limits<double>::max(), std::numeric_limits<double>::infinity(),
                             -std::numeric_limits<double>::infinity()};
    for (double v : values)
        EXPECT_EQ(PrintfLf(v), FormatLf(v)) << v;
    // NaN is compared with the literal text rather than with printf.
    EXPECT_EQ("nan", FormatLf(std::nan("")));
}

TEST(NumberText, PointStaysThePointInACommaLocale)
{
    CCommaLocale comma;
    if (!comma.IsActive())
        GTEST_SKIP() << "no comma-decimal locale on this machine";
    // Confirms the locale really prints a comma, so the following checks show FormatLf and
    // TextToDouble ignoring it.
    ASSERT_EQ("1,500000", PrintfLf(1.5)) << "the locale does not use a comma";
    EXPECT_EQ("1.500000", FormatLf(1.5));
    EXPECT_DOUBLE_EQ(1.25, TextToDouble("1.25"));
}

TEST(NumberText, TextToDoubleReadsTheLeadingNumber)
{
    struct Case {
        const char* text;
        double value;
    } cases[] = {
        {"1.25", 1.25}, {"  -3e2,4", -300.0}, {"+7", 7.0}, {"+-7", 0.0}, {"abc", 0.0}, {"", 0.0}, {"12mm", 12.0},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(c.value, TextToDouble(c.text)) << c.text;
}

TEST(NumberText, DoubleToStrDropsTrailingZerosAndABarePoint)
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

TEST(NumberText, IntToStrIsDecimal)
{
    EXPECT_EQ(IntToStr(0), "0");
    EXPECT_EQ(IntToStr(-42), "-42");
    EXPECT_EQ(IntToStr(40000), "40000");
    // The most negative int prints in full.
    EXPECT_EQ(IntToStr(INT_MIN), "-2147483648");
}

// Negative numbers are not padded: "-3", never "0-3".
TEST(NumberText, IntToTwoDigitStrPadsOnlyZeroToNine)
{
    // Only 0 to 9 gain a leading zero. Values of two or more digits, such as 2024, are left as
    // they are.
    const std::pair<long, const char*> cases[] = {
        {0, "00"}, {7, "07"}, {9, "09"}, {10, "10"}, {12, "12"}, {59, "59"}, {2024, "2024"}, {-3, "-3"}, {-10, "-10"},
    };
    for (const auto& [value, text] : cases)
        EXPECT_EQ(IntToTwoDigitStr(value), text) << value;
}

// A field's whole text must be a finite decimal number; anything else leaves the value as it was.
TEST(NumberText, ParsePanelNumberTakesOnlyAWholeFiniteDecimal)
{
    // Surrounding blanks, a sign, an exponent and a leading point are accepted.
    const std::pair<const char*, double> good[] = {
        {"1.5", 1.5}, {" -2 ", -2.0}, {"+7", 7.0}, {"3e2", 300.0}, {".5", 0.5}, {"\t10\t", 10.0},
    };
    for (const auto& [text, value] : good) {
        double v = -1.0;
        EXPECT_TRUE(ParsePanelNumber(text, v)) << text;
        EXPECT_DOUBLE_EQ(v, value) << text;
    }
    // Empty text, trailing text, hex, inf, nan, an overflowing exponent, a doubled sign, an inner
    // space and a decimal comma are all refused, and v stays -1.
    for (const char* text : {"", "  ", "abc", "1x", "1.5mm", "0x10", "inf", "nan", "1e999", "+-7", "1 2", "1,5"}) {
        double v = -1.0;
        EXPECT_FALSE(ParsePanelNumber(text, v)) << text;
        EXPECT_EQ(v, -1.0) << text;
    }
}

TEST(NumberText, ParsePanelIntTakesOnlyWholeNumbersOfInt)
{
    // "2.0" is accepted because its value is whole. The bounds are checked one past each end of
    // int, and a whole but huge 1e20 is refused.
    const std::pair<const char*, int> good[] = {{"3", 3}, {"-4", -4}, {"2.0", 2}, {"2147483647", INT_MAX}};
    for (const auto& [text, value] : good) {
        int v = -1;
        EXPECT_TRUE(ParsePanelInt(text, v)) << text;
        EXPECT_EQ(v, value) << text;
    }
    for (const char* text : {"2.5", "abc", "", "2147483648", "-2147483649", "1e20"}) {
        int v = -1;
        EXPECT_FALSE(ParsePanelInt(text, v)) << text;
        EXPECT_EQ(v, -1) << text;
    }
}

// The window's locale may use a decimal comma; a field still reads with the point.
TEST(NumberText, ParsePanelNumberReadsThePointInACommaLocale)
{
    CCommaLocale comma;
    if (!comma.IsActive())
        GTEST_SKIP() << "no comma-decimal locale on this machine";
    double v = 0.0;
    EXPECT_TRUE(ParsePanelNumber("1.25", v));
    EXPECT_DOUBLE_EQ(v, 1.25);
}

}  // namespace
