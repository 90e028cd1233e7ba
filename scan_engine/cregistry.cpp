/*
 * Imitates registry keys and values in one settings file, vorkel.reg in the program folder,
 * through CRegSettings, using paths made of the root name, the section and the value name joined
 * by backslashes. Each call opens the file anew. The object's ClassKey, SectionKey, ValueKey,
 * ValueType and Default choose what is read or written, and failures raise error 26001 with source
 * vorkel.cRegistry.
 */
#include "scan_engine/cregistry.h"

#include "platform/com/combase.h"
#include "platform/system/regsettings.h"
#include "scan_engine/vbruntime.h"

#include <algorithm>
#include <cstdlib>
#include <set>

namespace {

constexpr int32_t kRegistryError = 26001;
const char* const kErrorSource = "vorkel.cRegistry";

// Replaces each %NAME% with that environment variable. An unset or empty name keeps the text as
// written, and a '%' without a closing one is copied unchanged: with TEMP set to /tmp, "%TEMP%\\a"
// gives "/tmp\\a", while "%%" stays "%%".
std::string ExpandEnvironment(const std::string& text)
{
    std::string out;
    size_t i = 0;
    while (i < text.size()) {
        size_t open = text.find('%', i);
        size_t close = open == std::string::npos ? std::string::npos : text.find('%', open + 1);
        if (close == std::string::npos) {
            out += text.substr(i);
            break;
        }
        out += text.substr(i, open - i);
        std::string name = text.substr(open + 1, close - open - 1);
        const char* value = name.empty() ? nullptr : std::getenv(name.c_str());
        out += value ? std::string(value) : text.substr(open, close - open + 1);
        i = close + 1;
    }
    return out;
}

// Two '%' with at least one character between them make an expandable text.
bool IsExpandable(const std::string& text)
{
    // Starting the second search two places on means "%%" is not expandable, while "%a%" is.
    size_t first = text.find('%');
    return first != std::string::npos && text.find('%', first + 2) != std::string::npos;
}

}  // namespace

std::string RegValueText(const CRegValue& value)
{
    if (const auto* p = std::get_if<int16_t>(&value))
        return std::to_string(*p);
    if (const auto* p = std::get_if<int32_t>(&value))
        return std::to_string(*p);
    if (const auto* p = std::get_if<double>(&value)) {
        // std::to_string gives six decimals; trailing zeros and then a bare point are removed, so
        // 2.5 gives "2.500000" and then "2.5", and 3.0 gives "3".
        std::string text = std::to_string(*p);
        text.erase(text.find_last_not_of('0') + 1);
        if (!text.empty() && text.back() == '.')
            text.pop_back();
        return text;
    }
    if (const auto* p = std::get_if<std::string>(&value))
        return *p;
    if (const auto* p = std::get_if<std::vector<uint8_t>>(&value))
        return std::string(p->begin(), p->end());
    return {};
}

std::string cRegistry::RegistryFilePath() { return CoGetProgramFolder() + "/vorkel.reg"; }

std::string cRegistry::RootName() const
{
    // Any other ClassKey gives an empty name, which the path functions treat as no key.
    switch (ClassKey) {
    case HKEY_CLASSES_ROOT: return "HKEY_CLASSES_ROOT";
    case HKEY_CURRENT_USER: return "HKEY_CURRENT_USER";
    case HKEY_LOCAL_MACHINE: return "HKEY_LOCAL_MACHINE";
    case HKEY_USERS: return "HKEY_USERS";
    default: return {};
    }
}

std::string cRegistry::KeyPath() const
{
    std::string root = RootName();
    if (root.empty())
        return {};
    return SectionKey.empty() ? root : root + "\\" + SectionKey;
}

std::string cRegistry::ValuePath() const { return ValueKey.empty() ? KeyPath() : KeyPath() + "\\" + ValueKey; }

void cRegistry::Raise(const std::string& description) const
{
    throw CVbError(kRegistryError, description, kErrorSource);
}

std::vector<std::string> cRegistry::KeysBelow() const
{
    std::vector<std::string> below;
    // Every stored key that starts with the key path and a backslash counts, at any depth; the
    // result keeps only the part after that prefix.
    std::string prefix = KeyPath() + "\\";
    if (KeyPath().empty())
        return below;
    for (const std::string& key : CRegSettings(RegistryFilePath()).Keys())
        if (key.compare(0, prefix.size(), prefix) == 0)
            below.push_back(key.substr(prefix.size()));
    return below;
}

bool cRegistry::KeyExists() const
{
    if (KeyPath().empty())
        return false;
    CRegSettings settings(RegistryFilePath());
    // A key exists when it has an entry of its own or any entry below it.
    return settings.GetType(KeyPath()) != CRegSettings::EType::None || !KeysBelow().empty();
}

bool cRegistry::CreateKey()
{
    // Writes nothing to the file; it raises only when the root is unknown.
    if (KeyPath().empty())
        Raise("Failed to create registry Key: '" + SectionKey);
    return true;
}

bool cRegistry::DeleteKey()
{
    if (!KeyExists() || !CRegSettings(RegistryFilePath()).RemoveKey(KeyPath()))
        Raise("Failed to delete registry Key: '" + std::to_string(ClassKey) + "',Section: '" + SectionKey);
    return true;
}

bool cRegistry::DeleteValue()
{
    std::string where = "Key: '" + std::to_string(ClassKey) + "',Section: '" + SectionKey;
    if (!KeyExists())
        Raise("Failed to open key '" + std::to_string(ClassKey) + "',Section: '" + SectionKey + "' for delete access");
    CRegSettings settings(RegistryFilePath());
    // The value name must be non-empty and contain no backslash, and the value must have an entry;
    // otherwise the call raises.
    bool bIsValue = !ValueKey.empty() && ValueKey.find('\\') == std::string::npos;
    if (!bIsValue || settings.GetType(ValuePath()) == CRegSettings::EType::None || !settings.RemoveKey(ValuePath()))
        Raise("Failed to delete registry " + where + "',Key: '" + ValueKey);
    return true;
}

CRegValue cRegistry::GetValue()
{
    if (KeyPath().empty())
        return Default;
    CRegSettings settings(RegistryFilePath());
    std::string path = ValuePath();
    // ValueType is set to the stored kind as a side effect. An unknown root or a missing entry
    // gives Default and leaves ValueType unchanged.
    switch (settings.GetType(path)) {
    case CRegSettings::EType::String:
        ValueType = REG_SZ;
        return settings.GetString(path);
    case CRegSettings::EType::ExpandString:
        ValueType = REG_EXPAND_SZ;
        return ExpandEnvironment(settings.GetExpandString(path));
    case CRegSettings::EType::Dword:
        ValueType = REG_DWORD;
        return static_cast<int32_t>(settings.GetInt(path, 0));
    case CRegSettings::EType::Binary:
        ValueType = REG_BINARY;
        return settings.GetBinary(path);
    case CRegSettings::EType::None:
        break;
    }
    return Default;
}

void cRegistry::SetValue(const CRegValue& value)
{
    // Built before any check so the message carries the value's text whichever step fails.
    std::string failure = "Failed to set registry value Key: '" + std::to_string(ClassKey) + "',Section: '" +
                          SectionKey + "',Key: '" + ValueKey + "' to value: '" + RegValueText(value) + "'";
    if (KeyPath().empty())
        Raise(failure);
    CRegSettings settings(RegistryFilePath());
    std::string path = ValuePath();
    bool bWritten = false;
    switch (ValueType) {
    case REG_SZ:
    case REG_EXPAND_SZ: {
        std::string text = RegValueText(value);
        // The stored kind follows the text, not ValueType: "%PATH%" under REG_SZ is stored as an
        // expandable string, and text without such a pair under REG_EXPAND_SZ is stored as a plain
        // one.
        bWritten = IsExpandable(text) ? settings.SetExpandString(path, text) : settings.SetString(path, text);
        break;
    }
    case REG_BINARY:
        // Only a byte vector is written as binary; any other kind leaves bWritten false and raises
        // below.
        if (const auto* pBytes = std::get_if<std::vector<uint8_t>>(&value))
            bWritten = settings.SetBinary(path, *pBytes);
        break;
    case REG_DWORD:
    case REG_DWORD_BIG_ENDIAN:
        if (const auto* p16 = std::get_if<int16_t>(&value))
            bWritten = settings.SetInt(path, *p16);
        else if (const auto* p32 = std::get_if<int32_t>(&value))
            bWritten = settings.SetInt(path, *p32);
        else
            return;  // a value of another kind writes nothing
        break;
    default:
        // Other value types write nothing and raise.
        break;
    }
    if (!bWritten)
        Raise(failure);
    // Set only after a successful write.
    m_LastWritten = value;
}

bool cRegistry::EnumerateValues(std::vector<std::string>& names, int32_t& count) const
{
    // Element 0 is an empty entry and names start at 1, so count excludes it; only entries
    // directly below the key are listed.
    names.assign(1, std::string());
    for (const std::string& rest : KeysBelow())
        if (rest.find('\\') == std::string::npos)
            names.push_back(rest);
    count = static_cast<int32_t>(names.size() - 1);
    return true;
}

bool cRegistry::EnumerateSections(std::vector<std::string>& names, int32_t& count) const
{
    std::set<std::string> sections;
    for (const std::string& rest : KeysBelow()) {
        // Only entries with a deeper level give a section name, cut to 255 characters; the set
        // drops duplicates and sorts the names.
        size_t slash = rest.find('\\');
        if (slash != std::string::npos)
            sections.insert(rest.substr(0, std::min<size_t>(slash, 255)));
    }
    names.assign(1, std::string());
    names.insert(names.end(), sections.begin(), sections.end());
    count = static_cast<int32_t>(names.size() - 1);
    return true;
}

void cRegistry::CreateEXEAssociation(const std::string& exePath, const std::string& className,
                                     const std::string& classDescription, const std::string& extension,
                                     int32_t iconIndex)
{
    std::string command = exePath + " \"%1\"";
    // Each call writes the default entry of a key under HKEY_CLASSES_ROOT, stored at the key path
    // itself, as a plain string, and raises if the write fails.
    auto setDefault = [&](const std::string& section, const std::string& value) {
        cRegistry reg;
        reg.ClassKey = HKEY_CLASSES_ROOT;
        reg.SectionKey = section;
        reg.ValueType = REG_SZ;
        CRegSettings settings(RegistryFilePath());
        if (!settings.SetString(reg.KeyPath(), value))
            reg.Raise("Failed to set registry value Key: '" + std::to_string(reg.ClassKey) + "',Section: '" + section +
                      "',Key: '' to value: '" + value + "'");
    };
    setDefault("." + extension, className);
    setDefault("." + extension + "\\shell\\open\\command", command);
    setDefault(className, classDescription);
    setDefault(className + "\\shell\\open\\command", command);
    // The icon key is written only for an index of 0 or more: index 2 gives the executable path
    // followed by ",2".
    if (iconIndex > -1)
        setDefault(className + "\\DefaultIcon", exePath + "," + std::to_string(iconIndex));
}
