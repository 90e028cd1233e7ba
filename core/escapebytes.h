#pragma once
// Bytes that came from outside (a peer on a serial line) made fit for one log line.
#include <string>
#include <string_view>

// Printable ASCII as it is; a backslash doubled; CR, LF and tab as \r, \n and \t; every other byte (control
// bytes, bytes from 0x7F up) as \x and two upper-case hex digits. The result is one line of plain ASCII.
std::string EscapeBytes(std::string_view bytes);
