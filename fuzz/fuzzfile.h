#pragma once
// Shared by every fuzz target: a private folder for the process in /tmp and the input written as a file there,
// for the readers that take a path (written plainly: no sync per input). Needs nothing of the program, so that
// the vision library's targets use it too.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

// The folder of this process, made once.
inline const std::string& FuzzTempDir()
{
    static const std::string s_Dir = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "dorvi-fuzz-XXXXXX").string();
        return std::string(mkdtemp(pattern.data()));
    }();
    return s_Dir;
}

// Writes the bytes to `rel` below the folder and returns its path.
inline std::string WriteFuzzFile(const std::string& rel, const uint8_t* data, size_t size)
{
    std::filesystem::path path = std::filesystem::path(FuzzTempDir()) / rel;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data),
                                                                   static_cast<std::streamsize>(size));
    return path.string();
}
