/*
 * Each test gets its own folder under the system temp directory, made by mkdtemp from a six-X
 * pattern, and the program folder points there until destruction. The destructor resets the
 * program folder to empty and removes the tree. File joins relative paths onto the folder, and
 * WriteBytes makes missing parent folders first.
 */
#pragma once
// A fresh program folder for one test: made in /tmp, installed with SetProgramDir, removed afterwards.
#include "core/filemgr.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

class CTempDir {
public:
    CTempDir()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "dorvi-XXXXXX").string();
        m_Path = mkdtemp(pattern.data());
        SetProgramDir(m_Path);
    }
    ~CTempDir()
    {
        // The program folder is cleared before the tree is removed, so it never points at a
        // deleted path.
        SetProgramDir("");
        std::error_code ec;
        std::filesystem::remove_all(m_Path, ec);
    }
    const std::string& Path() const { return m_Path; }
    std::string File(const std::string& rel) const { return m_Path + "/" + rel; }

    std::vector<uint8_t> ReadBytes(const std::string& rel) const
    {
        std::ifstream in(File(rel), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    void WriteBytes(const std::string& rel, const std::vector<uint8_t>& bytes) const
    {
        std::filesystem::create_directories(std::filesystem::path(File(rel)).parent_path());
        std::ofstream out(File(rel), std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    }

private:
    std::string m_Path;
};
