/*
 * Unit tests for the automation value types: BSTR layout and UTF-8 conversion, safe array bounds,
 * element copy, locking and string ownership, VARIANT clearing, and GUID text parsing and
 * formatting.
 */
#include "platform/com/bstr.h"
#include "platform/com/guid.h"
#include "platform/com/safearray.h"
#include "platform/com/variant.h"

#include <gtest/gtest.h>

namespace {

TEST(Bstr, KeepsLengthPrefixAndRoundTripsUtf8)
{
    const std::string texts[] = {"", "marking system", "联接脱机端口错误", "\xF0\x9F\x98\x80"};
    for (const std::string& text : texts) {
        BSTR b = BstrFromUtf8(text);
        EXPECT_EQ(text, Utf8FromBstr(b));
        EXPECT_EQ(Utf16FromUtf8(text).size(), SysStringLen(b));
        // The 32-bit word before the first character holds the byte length, twice the character
        // count.
        EXPECT_EQ(SysStringLen(b) * 2, reinterpret_cast<uint32_t*>(b)[-1]);
        // A terminating zero follows the counted characters even though the length is stored
        // separately.
        EXPECT_EQ(0, b[SysStringLen(b)]);
        SysFreeString(b);
    }
}

TEST(Bstr, EmbeddedZeroAndNullAreKept)
{
    const char16_t raw[] = {u'a', 0, u'b'};
    BSTR b = SysAllocStringLen(raw, 3);
    EXPECT_EQ(3u, SysStringLen(b));
    // The embedded zero survives conversion, so the expected string is built with an explicit
    // length of 3.
    EXPECT_EQ(std::string("a\0b", 3), Utf8FromBstr(b));
    SysFreeString(b);
    EXPECT_EQ(0u, SysStringLen(nullptr));
    EXPECT_EQ("", Utf8FromBstr(nullptr));
}

TEST(Bstr, InvalidUtf8BecomesReplacementCharacter)
{
    // A malformed byte run yields one replacement character, and the valid bytes around it are
    // kept.
    EXPECT_EQ(u"a\uFFFDb", Utf16FromUtf8("a\xC0" "b"));
    EXPECT_EQ(u"\uFFFD", Utf16FromUtf8("\xE4\xB8"));
}

TEST(SafeArray, OneDimensionBoundsAndElements)
{
    SAFEARRAY* psa = SafeArrayCreateVector(VT_R8, 0, 3);
    ASSERT_NE(nullptr, psa);
    LONG lower = -1, upper = -1;
    EXPECT_EQ(S_OK, SafeArrayGetLBound(psa, 1, &lower));
    EXPECT_EQ(S_OK, SafeArrayGetUBound(psa, 1, &upper));
    EXPECT_EQ(0, lower);
    // Three elements from lower bound 0 give an upper bound of 0 + 3 - 1 = 2.
    EXPECT_EQ(2, upper);
    EXPECT_EQ(1u, SafeArrayGetDim(psa));
    VARTYPE vt = 0;
    SafeArrayGetVartype(psa, &vt);
    EXPECT_EQ(VT_R8, vt);
    double v = 2.5;
    LONG index = 2;
    EXPECT_EQ(S_OK, SafeArrayPutElement(psa, &index, &v));
    index = 3;
    // Index 3 is one past the upper bound.
    EXPECT_EQ(DISP_E_BADINDEX, SafeArrayPutElement(psa, &index, &v));
    void* pData = nullptr;
    SafeArrayAccessData(psa, &pData);
    EXPECT_EQ(2.5, static_cast<double*>(pData)[2]);
    // AccessData leaves a lock held, so Destroy must fail until UnaccessData releases it.
    EXPECT_EQ(DISP_E_ARRAYISLOCKED, SafeArrayDestroy(psa));
    SafeArrayUnaccessData(psa);
    EXPECT_EQ(S_OK, SafeArrayDestroy(psa));
}

TEST(SafeArray, EmptyArrayHasUpperBoundBelowLower)
{
    SAFEARRAY* psa = SafeArrayCreateVector(VT_UI1, 0, 0);
    LONG upper = 0;
    SafeArrayGetUBound(psa, 1, &upper);
    // No elements from lower bound 0 gives 0 + 0 - 1 = -1.
    EXPECT_EQ(-1, upper);
    SafeArrayDestroy(psa);
    // VT_VARIANT has no element size in this implementation, so creation returns null.
    EXPECT_EQ(nullptr, SafeArrayCreateVector(VT_VARIANT, 0, 1));
}

TEST(SafeArray, BstrElementsAreCopiedAndFreedWithTheArray)
{
    // Lower bound 1 with two elements makes 1 and 2 the valid indices.
    SAFEARRAY* psa = SafeArrayCreateVector(VT_BSTR, 1, 2);
    BSTR text = BstrFromUtf8("12");
    LONG index = 1;
    SafeArrayPutElement(psa, &index, text);
    // The caller frees its string right after Put, so the array must hold its own copy.
    SysFreeString(text);
    BSTR out = nullptr;
    SafeArrayGetElement(psa, &index, &out);
    EXPECT_EQ("12", Utf8FromBstr(out));
    // Get returned a fresh copy, which the caller frees.
    SysFreeString(out);
    EXPECT_EQ(S_OK, SafeArrayDestroy(psa));  // the sanitizer reports a leaked element
}

TEST(Variant, ClearFreesWhatItOwns)
{
    VARIANT v;
    VariantInit(&v);
    EXPECT_EQ(VT_EMPTY, v.vt);
    v.vt = VT_BSTR;
    v.bstrVal = BstrFromUtf8("x");
    VariantClear(&v);
    EXPECT_EQ(VT_EMPTY, v.vt);
    v.vt = VT_ARRAY | VT_R8;
    v.parray = SafeArrayCreateVector(VT_R8, 0, 4);
    // Clearing an array variant destroys the array through SafeArrayDestroy.
    VariantClear(&v);
    EXPECT_EQ(VT_EMPTY, v.vt);
}

TEST(Guid, RegistryTextRoundTrip)
{
    GUID g{};
    ASSERT_TRUE(GuidFromString("{1E9A1166-FFB3-4FF7-B49F-A21AACE8D452}", g));
    EXPECT_EQ(0x1E9A1166u, g.Data1);
    // Data4 bytes 6 and 7 hold the last two bytes of the final group.
    EXPECT_EQ(0xD452, g.Data4[6] << 8 | g.Data4[7]);
    EXPECT_EQ("{1E9A1166-FFB3-4FF7-B49F-A21AACE8D452}", StringFromGuid(g));
    // Lower-case hex digits are accepted as well.
    ASSERT_TRUE(GuidFromString("{1e9a1166-ffb3-4ff7-b49f-a21aace8d452}", g));
    // Rejected forms: empty text, missing braces, a non-hex digit, and a hyphen moved out of
    // place.
    const char* bad[] = {"", "1E9A1166-FFB3-4FF7-B49F-A21AACE8D452", "{1E9A1166-FFB3-4FF7-B49F-A21AACE8D45G}",
                         "{1E9A1166FFB3-4FF7-B49F-A21AACE8D4520}"};
    for (const char* text : bad)
        EXPECT_FALSE(GuidFromString(text, g)) << text;
}

}  // namespace
