/*
 * Implements length-prefixed UTF-16 strings and UTF-8/UTF-16 conversion. SysAllocStringLen mallocs
 * one block holding a 32-bit byte count, the characters and a terminating zero, and returns a
 * pointer just past the count. PrefixOf steps back to that count, so SysStringLen and
 * SysFreeString must be given pointers made by SysAllocStringLen. DecodeUtf8 and AppendUtf8 handle
 * one code point each, and the conversion functions loop over them, turning bad input into U+FFFD.
 */
#include "platform/com/bstr.h"

#include <cstdlib>
#include <cstring>

namespace {

constexpr char16_t kReplacement = 0xFFFD;

// Decodes one UTF-8 sequence at s[i]; returns the code point and advances i (invalid bytes give U+FFFD).
char32_t DecodeUtf8(const std::string& s, size_t& i)
{
    unsigned char c = static_cast<unsigned char>(s[i++]);
    if (c < 0x80)
        return c;
    // Lead bytes F0..F4 take three continuation bytes and C2..DF take one; C0, C1 and stray
    // continuation bytes 80..BF give U+FFFD at once.
    int extra = c >= 0xF0 && c < 0xF5 ? 3 : c >= 0xE0 ? 2 : c >= 0xC2 && c < 0xE0 ? 1 : -1;
    if (extra < 0)
        return kReplacement;
    // 0x3F >> extra keeps only the payload bits of the lead byte (0x1F, 0x0F, 0x07). Example: E2
    // 82 AC gives 2, then (2<<6)|0x02 = 0x82, then (0x82<<6)|0x2C = 0x20AC.
    char32_t cp = c & (0x3F >> extra);
    for (int k = 0; k < extra; ++k) {
        // A missing or non-continuation byte is not consumed, so the next call decodes it as the
        // start of a new sequence.
        if (i >= s.size() || (static_cast<unsigned char>(s[i]) & 0xC0) != 0x80)
            return kReplacement;
        cp = (cp << 6) | (static_cast<unsigned char>(s[i++]) & 0x3F);
    }
    // Two-byte overlongs are already excluded by refusing C0 and C1; longer forms are checked by
    // value, and surrogates or values above 0x10FFFF also become U+FFFD.
    bool overlong = (extra == 2 && cp < 0x800) || (extra == 3 && cp < 0x10000);
    if (overlong || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return kReplacement;
    return cp;
}

void AppendUtf8(std::string& out, char32_t cp)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

uint32_t* PrefixOf(BSTR bstr) { return reinterpret_cast<uint32_t*>(bstr) - 1; }

}  // namespace

BSTR SysAllocStringLen(const OLECHAR* pch, uint32_t cch)
{
    // The +1 is the terminating zero; cch is widened before the add so it cannot wrap in 32 bits.
    void* block = std::malloc(sizeof(uint32_t) + (static_cast<size_t>(cch) + 1) * sizeof(OLECHAR));
    if (!block)
        return nullptr;
    auto* pPrefix = static_cast<uint32_t*>(block);
    *pPrefix = cch * sizeof(OLECHAR);
    BSTR text = reinterpret_cast<BSTR>(pPrefix + 1);
    // A null source yields cch zero characters instead of a copy.
    if (pch)
        std::memcpy(text, pch, cch * sizeof(OLECHAR));
    else
        std::memset(text, 0, cch * sizeof(OLECHAR));
    text[cch] = 0;
    return text;
}

BSTR SysAllocString(const OLECHAR* psz)
{
    if (!psz)
        return nullptr;
    return SysAllocStringLen(psz, static_cast<uint32_t>(std::char_traits<char16_t>::length(psz)));
}

void SysFreeString(BSTR bstr)
{
    if (bstr)
        std::free(PrefixOf(bstr));
}

uint32_t SysStringLen(BSTR bstr) { return bstr ? *PrefixOf(bstr) / sizeof(OLECHAR) : 0; }

std::u16string Utf16FromUtf8(const std::string& utf8)
{
    std::u16string out;
    for (size_t i = 0; i < utf8.size();) {
        char32_t cp = DecodeUtf8(utf8, i);
        // Code points above the BMP become a surrogate pair: U+1F600 minus 0x10000 is 0xF600,
        // giving 0xD800+0x3D = 0xD83D and 0xDC00+0x200 = 0xDE00.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (cp >> 10));
            out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
        } else {
            out += static_cast<char16_t>(cp);
        }
    }
    return out;
}

std::string Utf8FromUtf16(const std::u16string& utf16)
{
    std::string out;
    for (size_t i = 0; i < utf16.size(); ++i) {
        char32_t cp = utf16[i];
        // Only a high surrogate directly followed by a low one combines; any unpaired surrogate
        // becomes U+FFFD.
        if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 && utf16[i + 1] < 0xE000)
            cp = 0x10000 + ((cp - 0xD800) << 10) + (utf16[++i] - 0xDC00);
        else if (cp >= 0xD800 && cp < 0xE000)
            cp = kReplacement;
        AppendUtf8(out, cp);
    }
    return out;
}

BSTR BstrFromUtf8(const std::string& utf8)
{
    std::u16string text = Utf16FromUtf8(utf8);
    return SysAllocStringLen(text.data(), static_cast<uint32_t>(text.size()));
}

std::string Utf8FromBstr(BSTR bstr)
{
    if (!bstr)
        return {};
    // The length comes from the prefix, not the terminator, so embedded zero characters are kept.
    return Utf8FromUtf16(std::u16string(bstr, SysStringLen(bstr)));
}
