// Diagnostic output of the library, written only when the environment variable LUMIVEX_DEBUG_DIR names a folder:
// timing lines go to standard error and diagnostic images into that folder. Without it nothing is written.
#pragma once

#include <string>

namespace lvx {

// The diagnostic folder, or an empty text when diagnostics are off.
std::string DebugDir();
// printf-style line to standard error when diagnostics are on.
void DebugLine(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace lvx
