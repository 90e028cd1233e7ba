#pragma once
// GUIDs in their registry text form "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" (upper-case hex on output).
#include "platform/com/comtypes.h"

#include <string>

std::string StringFromGuid(const GUID& guid);
// False for text that is not exactly one GUID in braces.
bool GuidFromString(const std::string& text, GUID& guid);
