#pragma once
// The program's profile in place of the registry: a small typed key-value file in the program folder, and
// the recent-file list kept in it. One value a line, "<key>=dword:<decimal>" or "<key>=sz:<text>" (also
// "<key>=expand_sz:<text>" and "<key>=hex:<byte>,<byte>,..." in two-digit hexadecimal), keys in sorted order,
// GBK, CR LF. Keys may name a section with '\' ("Recent File List\File1").
#include <cstdint>
#include <map>
#include <string>
#include <variant>
#include <vector>

class CRegSettings {
public:
    // Reads the file at `path`; a missing file gives an empty profile, lines it cannot read are dropped.
    explicit CRegSettings(std::string path);

    enum class EType { None, Dword, String, ExpandString, Binary };
    EType GetType(const std::string& key) const;
    // Every key held, in sorted order.
    std::vector<std::string> Keys() const;

    // The stored value, or the default when the key is absent or holds another type.
    int GetInt(const std::string& key, int defaultValue) const;
    std::string GetString(const std::string& key, const std::string& defaultValue = "") const;
    std::string GetExpandString(const std::string& key) const;
    std::vector<uint8_t> GetBinary(const std::string& key) const;
    // Store the value and rewrite the file at once. False when the file cannot be written (the value is kept
    // in memory), or, storing nothing, for a key that is empty or holds '=' or a line break, or a text with a
    // line break.
    bool SetInt(const std::string& key, int value);
    bool SetString(const std::string& key, const std::string& value);
    bool SetExpandString(const std::string& key, const std::string& value);
    bool SetBinary(const std::string& key, const std::vector<uint8_t>& value);
    // Removes the key and every key below it ("<key>\\...") and rewrites the file; false when it cannot be
    // written. Removing an absent key succeeds without writing.
    bool RemoveKey(const std::string& key);

    const std::string& GetPath() const { return m_Path; }

private:
    struct CExpandString {
        std::string text;
    };
    using CValue = std::variant<int, std::string, CExpandString, std::vector<uint8_t>>;
    bool Store(const std::string& key, CValue value);
    void Read();
    bool Write() const;

    std::string m_Path;
    std::map<std::string, CValue> m_Values;
};

// The recent-file list: entries "Recent File List\File1" (most recent) to "FileN" of the profile.
class CRecentFileList {
public:
    explicit CRecentFileList(int size) : m_Size(size) {}
    // Takes the entries 1..size that hold a name; the list stops at the first missing entry.
    void ReadList(const CRegSettings& settings);
    const std::vector<std::string>& GetFiles() const { return m_Files; }
    int GetSize() const { return m_Size; }

private:
    int m_Size;
    std::vector<std::string> m_Files;
};
