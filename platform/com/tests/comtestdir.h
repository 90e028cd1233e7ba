#pragma once
// A fresh program folder for one test, installed as the class table's folder and removed afterwards.
#include "platform/com/combase.h"

#include <cstdlib>
#include <filesystem>
#include <string>

class CComTestDir {
public:
    CComTestDir()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "dorvicom-XXXXXX").string();
        m_Path = mkdtemp(pattern.data());
        m_Old = CoGetProgramFolder();
        CoSetProgramFolder(m_Path);
    }
    ~CComTestDir()
    {
        CoSetProgramFolder(m_Old);
        std::error_code ec;
        std::filesystem::remove_all(m_Path, ec);
    }
    const std::string& Path() const { return m_Path; }

private:
    std::string m_Path;
    std::string m_Old;
};
