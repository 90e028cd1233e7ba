/*
 * Helpers for fields, bytes, paths and file names.
 */
#include "scan_engine/enginehelpers.h"

#include <sys/stat.h>

namespace {
const std::string kFieldSeparator = "\xEF\xA3\xB5";  // U+F8F5 in UTF-8
}  // namespace

std::array<uint8_t, 4> LongToBytes(int32_t v)
{
    uint32_t u = static_cast<uint32_t>(v);
    return {static_cast<uint8_t>(u), static_cast<uint8_t>(u >> 8), static_cast<uint8_t>(u >> 16),
            static_cast<uint8_t>(u >> 24)};
}

std::string GetField(const std::string& text, int16_t n)
{
    std::string rest = text;
    std::string field;
    // Each pass cuts one field off: n = 1 on "a", "b", "c" yields "b"; a negative n skips the loop
    // and yields an empty text.
    for (int k = 0; k <= n; ++k) {
        size_t p = rest.find(kFieldSeparator);
        if (p == std::string::npos) {
            field = rest;
            break;
        }
        field = rest.substr(0, p);
        rest = rest.substr(p + kFieldSeparator.size());
    }
    return field;
}

bool PathExists(const std::string& path)
{
    struct stat st {};
    return !path.empty() && stat(path.c_str(), &st) == 0;
}

std::string RemoveFileExt(const std::string& name)
{
    size_t dot = name.find_last_of('.');
    size_t separator = name.find_last_of("/\\");
    // "dir.v1/name" has its last '.' before the last separator, so it stays whole.
    if (dot == std::string::npos || (separator != std::string::npos && dot < separator))
        return name;
    return name.substr(0, dot);
}
