#pragma once
// Shared by the fuzz targets of the program's readers: the private folder of the process installed as the
// program folder, and the input written as a file there.
#include "core/filemgr.h"
#include "core/modulemgr.h"
#include "fuzz/fuzzfile.h"

#include <cstdint>
#include <string>

// The program folder of this process, installed with SetProgramDir once.
inline const std::string& FuzzProgramDir()
{
    static const std::string s_Dir = [] {
        SetProgramDir(FuzzTempDir());
        return FuzzTempDir();
    }();
    return s_Dir;
}

// Writes the input to `rel` below the program folder and returns its path.
inline std::string WriteFuzzInput(const std::string& rel, const uint8_t* data, size_t size)
{
    FuzzProgramDir();
    return WriteFuzzFile(rel, data, size);
}

// Registers the module with its manager, as the program does at start, once per process.
inline void RegisterFuzzModule(CModuleMgr& mgr, CModule* pModule)
{
    if (!mgr.FindModule(pModule->GetModuleId()))
        mgr.AddModule(pModule);
}
