/*
 * Converts text between GBK, UTF-8 and UTF-16LE through iconv. Each public function passes Convert
 * its pair of encodings, a rule for how many input bytes a bad sequence spans, and a replacement
 * text. Convert runs iconv in a loop, appending each converted chunk. On an unconvertible or
 * truncated sequence it appends the replacement, skips that unit and resets the converter, then
 * goes on.
 */
#include "platform/system/gbkcodec.h"

#include <iconv.h>

#include <cerrno>
#include <vector>

namespace {

// Length of the input sequence to drop when it cannot be converted.
using SkipFunc = size_t (*)(const char* at, size_t left);

// Skips the whole sequence that the UTF-8 lead byte announces, so one bad character gives one
// replacement. A stray continuation byte counts as one byte.
size_t SkipUtf8(const char* at, size_t)
{
    unsigned char c = static_cast<unsigned char>(*at);
    return c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
}
size_t SkipOne(const char*, size_t) { return 1; }
size_t SkipTwo(const char*, size_t) { return 2; }

// Converts with iconv, replacing what cannot be converted by `replacement`.
std::string Convert(const char* to, const char* from, const char* data, size_t size, SkipFunc skipFunc,
                    const std::string& replacement)
{
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1))
        return {};
    std::string out;
    // Four output bytes per input byte plus slack usually fits in one pass; otherwise E2BIG loops
    // again with the input already advanced.
    std::vector<char> buf(size * 4 + 16);
    char* in = const_cast<char*>(data);
    size_t inLeft = size;
    while (inLeft > 0) {
        char* dst = buf.data();
        size_t dstLeft = buf.size();
        size_t rc = iconv(cd, &in, &inLeft, &dst, &dstLeft);
        out.append(buf.data(), dst - buf.data());
        if (rc != static_cast<size_t>(-1))
            break;
        if (errno == E2BIG)
            continue;
        // EILSEQ or EINVAL (truncated sequence at the end): replace one unit and go on.
        out += replacement;
        size_t skip = skipFunc(in, inLeft);
        if (skip > inLeft)
            skip = inLeft;
        in += skip;
        inLeft -= skip;
        // Clears any partial state left by the bad sequence before converting the rest.
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    iconv_close(cd);
    return out;
}

}  // namespace

std::string Utf8ToGbk(const std::string& utf8)
{
    return Convert("GBK", "UTF-8", utf8.data(), utf8.size(), SkipUtf8, "?");
}

std::string GbkToUtf8(const std::string& gbk)
{
    return Convert("UTF-8", "GBK", gbk.data(), gbk.size(), SkipOne, "\xEF\xBF\xBD");
}

std::string Utf16ToUtf8(const std::u16string& utf16)
{
    return Convert("UTF-8", "UTF-16LE", reinterpret_cast<const char*>(utf16.data()), utf16.size() * 2, SkipTwo,
                   "\xEF\xBF\xBD");
}
