#pragma once
// Shared by the fuzz targets: a private program folder for the process and the input written as a file there,
// for the readers that take a path (written plainly: no sync per input).
#include "core/filemgr.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

// The program folder of this process, made once in /tmp and installed with SetProgramDir.
inline const std::string& FuzzProgramDir()
{
    static const std::string s_Dir = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "dorvi-fuzz-XXXXXX").string();
        std::string dir = mkdtemp(pattern.data());
        SetProgramDir(dir);
        return dir;
    }();
    return s_Dir;
}

// Writes the input to `rel` below the program folder and returns its path.
inline std::string WriteFuzzInput(const std::string& rel, const uint8_t* data, size_t size)
{
    std::filesystem::path path = std::filesystem::path(FuzzProgramDir()) / rel;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data),
                                                                   static_cast<std::streamsize>(size));
    return path.string();
}
