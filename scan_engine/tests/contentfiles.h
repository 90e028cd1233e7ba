/*
 * Gives each test a fresh folder under the system temp directory, made by mkdtemp and removed with
 * all its contents on destruction. It also writes files into that folder and builds `.sl` font
 * bytes whose index points at glyph bodies laid out after it in ascending slot order.
 */
#pragma once
// Small files for the content tests: a temporary folder and writers of `.sl` stroke fonts.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <unistd.h>

class CContentDir {
public:
    CContentDir()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "vorkel-content-XXXXXX").string();
        m_Dir = mkdtemp(pattern.data());
    }
    ~CContentDir()
    {
        std::error_code ec;
        // The error_code overload keeps the destructor from throwing when removal fails.
        std::filesystem::remove_all(m_Dir, ec);
    }
    const std::string& Path() const { return m_Dir; }
    std::string Write(const std::string& name, const std::string& bytes) const
    {
        std::string path = m_Dir + "/" + name;
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

private:
    std::string m_Dir;
};

// A `.sl` file: the index of `slots` entries, then each glyph's shape bytes.
inline std::string MakeSlFont(int slots, const std::map<int, std::vector<uint8_t>>& glyphs)
{
    std::string index(static_cast<size_t>(slots) * 3, '\0');
    std::string body;
    for (const auto& [slot, shapes] : glyphs) {
        // Entries are one-based offsets: with 2 slots the first glyph starts at offset 6, so p is
        // 7.
        uint32_t p = static_cast<uint32_t>(index.size() + body.size() + 1);
        index[slot * 3] = static_cast<char>(p & 0xFF);
        index[slot * 3 + 1] = static_cast<char>((p >> 8) & 0xFF);
        index[slot * 3 + 2] = static_cast<char>((p >> 16) & 0xFF);
        body.append(shapes.begin(), shapes.end());
    }
    return index + body;
}
