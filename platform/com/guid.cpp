/*
 * Converts GUIDs to and from their braced text form. StringFromGuid prints each field in
 * upper-case hex. GuidFromString checks the text character by character against a template,
 * collects the 32 hex digits, then cuts them into fields.
 */
#include "platform/com/guid.h"

#include <cstdio>

std::string StringFromGuid(const GUID& g)
{
    // The 38 characters and the terminator fit in 40.
    char buf[40];
    std::snprintf(buf, sizeof buf, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", g.Data1, g.Data2, g.Data3,
                  g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
    return buf;
}

bool GuidFromString(const std::string& text, GUID& guid)
{
    static const char kShape[] = "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}";
    // The size check comes first so the loop can index kShape and text at the same positions.
    if (text.size() != sizeof kShape - 1)
        return false;
    std::string hex;
    for (size_t i = 0; i < text.size(); ++i) {
        if (kShape[i] != 'X') {
            if (text[i] != kShape[i])
                return false;
            continue;
        }
        char c = text[i];
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')))
            return false;
        hex += c;
    }
    // Each piece is already checked hex of at most 8 digits, so stoul cannot throw and the value
    // fits 32 bits. Offsets in the digit string: Data1 at 0, Data2 at 8, Data3 at 12, Data4 pairs
    // from 16.
    auto field = [&](size_t pos, size_t len) { return static_cast<uint32_t>(std::stoul(hex.substr(pos, len), nullptr, 16)); };
    guid.Data1 = field(0, 8);
    guid.Data2 = static_cast<uint16_t>(field(8, 4));
    guid.Data3 = static_cast<uint16_t>(field(12, 4));
    for (int i = 0; i < 8; ++i)
        guid.Data4[i] = static_cast<uint8_t>(field(16 + 2 * i, 2));
    return true;
}
