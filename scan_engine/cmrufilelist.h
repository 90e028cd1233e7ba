#pragma once
// A recent-file list stored through a cRegistry object: "MaxCount" and "Count" (numbers) and "File1".."FileN"
// (texts) in the key that the registry object selects. Entry 1 is the most recent file.
#include "scan_engine/cregistry.h"

#include <cstdint>
#include <string>
#include <vector>

class cMRUFileList {
public:
    int32_t GetMaxFileCount() const { return static_cast<int32_t>(m_Files.size()); }
    // Resizes the list, keeping the entries that fit; a count above the new maximum comes down to it.
    void SetMaxFileCount(int32_t maxCount);
    int32_t FileCount() const { return m_FileCount; }
    // Entry 1..maximum; another index is error 9.
    std::string file(int32_t index) const;
    bool FileExists(int32_t index) const { return !file(index).empty(); }
    // "&" + index + ")  " + the name, shortened to "..." and its last folders when longer than 32 characters.
    std::string MenuCaption(int32_t index) const;
    // Puts a file that exists on disk first (a name already listed, in any letter case, moves up).
    void AddFile(const std::string& name);
    bool Save(cRegistry& reg) const;
    bool Load(cRegistry& reg);

private:
    std::string& Entry(int32_t index);

    std::vector<std::string> m_Files;  // entry k at [k - 1]
    int32_t m_FileCount = 0;
};
