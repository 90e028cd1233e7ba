#pragma once
// A parameter in the program's device save list (g_DevicePropertieMap), collected once for the test process (the
// list keeps its items): the file kSaveListTestVar of the program folder, which a test can block to make the
// list's SaveAll fail.
#include "core/propertie.h"
#include "core/tests/tempdir.h"

#include <filesystem>
#include <string>

inline const char* const kSaveListTestVar = "Parameter/SaveListTest/m_Value.var";

inline void CollectSaveListTestParameter()
{
    static int value = 0;
    static const bool bCollected = [] {
        const bool bPrev = g_DevicePropertieMap.IsCollectMode();
        g_DevicePropertieMap.SetCollectMode(true);
        CPropertyGridProperty group("g");
        AddParam(&group, g_DevicePropertieMap, nullptr, "SaveListTest", "m_Value", value, "值", "", 0);
        g_DevicePropertieMap.SetCollectMode(bPrev);
        return true;
    }();
    (void)bCollected;
}

// A folder takes the place of the parameter's file: its save fails.
inline void BlockSaveListTestParameter(const CTempDir& dir)
{
    std::filesystem::remove(dir.File(kSaveListTestVar));
    dir.WriteBytes(std::string(kSaveListTestVar) + "/keep", {1});
}
