/*
 * Reads the diagnostic folder from the environment on each call; DebugLine prints only while that
 * value is non-empty.
 */
#include "debugout.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace lvx {

std::string DebugDir()
{
    const char* dir = std::getenv("LUMIVEX_DEBUG_DIR");
    return dir ? std::string(dir) : std::string();
}

void DebugLine(const char* format, ...)
{
    // A variable that is set but empty counts as off.
    if (DebugDir().empty())
        return;
    va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
}

}  // namespace lvx
