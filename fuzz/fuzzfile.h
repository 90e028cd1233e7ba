#pragma once
// Shared by every fuzz target: a private folder for the process in the temporary folder and the input written
// as a file there, for the readers that take a path (written plainly: no sync per input). Needs nothing of the
// program, so that the vision library's targets use it too.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

// A folder made in the temporary folder, removed with all it holds when the object goes.
class CFuzzTempDir {
public:
    CFuzzTempDir()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "dorvi-fuzz-XXXXXX").string();
        m_Path = mkdtemp(pattern.data());
    }
    ~CFuzzTempDir()
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_Path, ignored);
    }
    CFuzzTempDir(const CFuzzTempDir&) = delete;
    CFuzzTempDir& operator=(const CFuzzTempDir&) = delete;

    const std::string& GetPath() const { return m_Path; }

private:
    std::string m_Path;
};

// The folder of this process, made once and removed as the process exits. NOTE: a process ended without its exit
// handlers (libFuzzer ends one so on a finding) leaves it; scripts/fuzz.sh removes what its runs leave.
inline const std::string& FuzzTempDir()
{
    static const CFuzzTempDir s_Dir;
    return s_Dir.GetPath();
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
