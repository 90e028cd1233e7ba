/*
 * Escapes the input byte by byte into a new string; the reserve fits input that needs no escapes,
 * and each escaped byte takes one to three extra characters.
 */
#include "core/escapebytes.h"

std::string EscapeBytes(std::string_view bytes)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(bytes.size());
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        switch (b) {
        case '\\': out += "\\\\"; break;
        case '\r': out += "\\r"; break;
        case '\n': out += "\\n"; break;
        case '\t': out += "\\t"; break;
        default:
            if (b >= 0x20 && b < 0x7F) {
                out += c;
            } else {
                out += "\\x";
                // For example, byte 0x1B gives \x1B: the high nibble selects 1 and the low nibble
                // selects B.
                out += kHex[b >> 4];
                out += kHex[b & 0xF];
            }
        }
    }
    return out;
}
