#pragma once
// Program folders for the tests that start the built program as its own process.
#include "core/tests/tempdir.h"

#include <filesystem>

// The program and its class table of the scan engine in `dir`.
inline void CopyProgramInto(const CTempDir& dir)
{
    namespace fs = std::filesystem;
    fs::copy_file(DORVI_PROGRAM, dir.File("DorviLaser"));
    fs::copy_file(fs::path(DORVI_PROGRAM).parent_path() / "ComClasses.reg", dir.File("ComClasses.reg"));
}

// The sample machine with the program in `dir`.
inline void MakeSampleMachineFolder(const CTempDir& dir)
{
    std::filesystem::copy(DORVI_SAMPLE_MACHINE, dir.Path(), std::filesystem::copy_options::recursive);
    CopyProgramInto(dir);
}
