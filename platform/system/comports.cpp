/*
 * Turns a port number from the settings into a device path. The first line of ComPorts.txt whose
 * key is COM<n> for that number decides the result, and a port that no line names gets the serial
 * device numbered from zero. A missing file adds no lines, so every port then gets that fallback.
 */
#include "platform/system/comports.h"

#include "platform/system/fileio.h"

#include <cctype>
#include <charconv>
#include <vector>

namespace {

std::string Trim(const std::string& text)
{
    // Only spaces and tabs are trimmed; ReadTextFileLines has already removed a trailing '\r'.
    size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return "";
    size_t last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

// The port number of a "COM<n>" key (any case); 0 when the key is not one.
int ParseComKey(const std::string& key)
{
    // At least "COM" and one digit.
    if (key.size() < 4)
        return 0;
    for (size_t i = 0; i < 3; ++i) {
        if (std::toupper(static_cast<unsigned char>(key[i])) != "COM"[i])
            return 0;
    }
    int port = 0;
    const char* end = key.data() + key.size();
    auto res = std::from_chars(key.data() + 3, end, port);
    // The whole rest must be a number: "COM1x" gives 0. Neither 0 nor a negative number such as
    // "COM-3" can match a port, which is at least 1.
    return res.ec == std::errc() && res.ptr == end ? port : 0;
}

}  // namespace

std::string GetComDevicePath(int port)
{
    if (port < 1)
        return "";
    std::vector<std::string> lines;
    ReadTextFileLines(GetProgramDir() + "/ComPorts.txt", lines);
    for (const std::string& line : lines) {
        size_t eq = line.find('=');
        if (eq == std::string::npos || ParseComKey(Trim(line.substr(0, eq))) != port)
            continue;
        std::string path = Trim(line.substr(eq + 1));
        // A matching line with a path that is not absolute gives an empty result, not the
        // fallback: "COM3=ttyUSB0" opens nothing.
        return !path.empty() && path[0] == '/' ? path : "";
    }
    // Port 1 is /dev/ttyS0.
    return "/dev/ttyS" + std::to_string(port - 1);
}
