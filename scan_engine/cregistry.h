#pragma once
// One registry value: root key, key path, value name and value type, then `Value` read or written. The
// registry is the file vorkel.reg in the program folder, one value a line
// ("HKEY_CURRENT_USER\Software\vorkel\用户注册\Skin=sz:2"; a key's default value sits under the key's path).
// Failed writes and deletes raise error 26001 with source "vorkel.cRegistry".
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

// The values a VARIANT carries through the class: empty, 16/32-bit integers, double, text, bytes.
using CRegValue = std::variant<std::monostate, int16_t, int32_t, double, std::string, std::vector<uint8_t>>;

enum ERegRoot : uint32_t {
    HKEY_CLASSES_ROOT = 0x80000000,
    HKEY_CURRENT_USER = 0x80000001,
    HKEY_LOCAL_MACHINE = 0x80000002,
    HKEY_USERS = 0x80000003,
};

enum ERegType : int32_t {
    REG_SZ = 1,
    REG_EXPAND_SZ = 2,
    REG_BINARY = 3,
    REG_DWORD = 4,
    REG_DWORD_BIG_ENDIAN = 5,
    REG_MULTI_SZ = 7,
};

class cRegistry {
public:
    uint32_t ClassKey = 0;
    std::string SectionKey;
    std::string ValueKey;
    int32_t ValueType = 0;
    CRegValue Default;

    bool KeyExists() const;
    // Keys exist through their values here: creating one only checks that the root key is known.
    bool CreateKey();
    bool DeleteKey();
    bool DeleteValue();
    // The stored value (ValueType takes the stored type), or `Default` when there is none.
    CRegValue GetValue();
    void SetValue(const CRegValue& value);
    // Names of the values / the subkeys of SectionKey, from index 1 (names[0] stays empty).
    bool EnumerateValues(std::vector<std::string>& names, int32_t& count) const;
    bool EnumerateSections(std::vector<std::string>& names, int32_t& count) const;
    void CreateEXEAssociation(const std::string& exePath, const std::string& className,
                              const std::string& classDescription, const std::string& extension, int32_t iconIndex = -1);

    const CRegValue& LastWritten() const { return m_LastWritten; }

    static std::string RegistryFilePath();

private:
    std::string RootName() const;
    std::string KeyPath() const;
    std::string ValuePath() const;
    [[noreturn]] void Raise(const std::string& description) const;
    std::vector<std::string> KeysBelow() const;

    CRegValue m_LastWritten;
};

// A value as text (an empty value gives an empty text).
std::string RegValueText(const CRegValue& value);
