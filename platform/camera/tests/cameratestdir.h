/*
 * Gives each camera test its own empty program folder under the system temporary directory and
 * restores the previous program folder afterwards, so template and image files of one test never
 * meet another's.
 */
#pragma once
// A fresh program folder for one camera test, removed afterwards.
#include "platform/system/fileio.h"

#include <cstdlib>
#include <filesystem>
#include <string>

class CCameraTestDir {
public:
    CCameraTestDir()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "dorvicam-XXXXXX").string();
        m_Path = mkdtemp(pattern.data());
        m_Old = GetProgramDir();
        SetProgramDir(m_Path);
    }
    ~CCameraTestDir()
    {
        // The old program folder comes back before the removal, and the error code keeps a failed
        // removal from throwing out of the destructor.
        SetProgramDir(m_Old);
        std::error_code ec;
        std::filesystem::remove_all(m_Path, ec);
    }
    const std::string& Path() const { return m_Path; }
    std::string File(const std::string& name) const { return m_Path + "/" + name; }

private:
    std::string m_Path;
    std::string m_Old;
};
