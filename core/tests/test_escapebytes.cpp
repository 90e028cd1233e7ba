/*
 * Checks that EscapeBytes turns arbitrary bytes into one printable line: CR, LF and tab become
 * backslash letters, a backslash is doubled, and other control or high bytes become uppercase \xNN
 * escapes.
 */
#include "core/escapebytes.h"

#include <gtest/gtest.h>

namespace {

TEST(EscapeBytes, PeerBytesBecomeOnePlainLine)
{
    using namespace std::string_literals;
    struct Case {
        std::string bytes;
        const char* text;
    } cases[] = {
        {"@00SC0050*", "@00SC0050*"},
        {"", ""},
        {"$(KQ3\r\nD1)#", "$(KQ3\\r\\nD1)#"},
        {"a\tb", "a\\tb"},
        {"\x02\x1B\x7F"s, "\\x02\\x1B\\x7F"},
        {"\0*"s, "\\x00*"},
        {"\xFF\x80 ~"s, "\\xFF\\x80 ~"},
        {"C:\\dir", "C:\\\\dir"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(EscapeBytes(c.bytes), c.text) << c.text;
}

}  // namespace
