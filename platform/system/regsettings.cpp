/*
 * Keeps the profile in a sorted map from key to typed value and mirrors the map to a text file.
 * The constructor parses every readable line into the map. Each setter and RemoveKey changes the
 * map first and then rewrites the whole file from it, so the file lists keys in map order, in GBK
 * with CR LF. Getters only read the map and fall back to a default when the key is absent or holds
 * another type.
 */
#include "platform/system/regsettings.h"

#include "platform/system/fileio.h"
#include "platform/system/gbkcodec.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>

namespace {

const std::string kDword = "dword:";
const std::string kText = "sz:";
const std::string kExpandText = "expand_sz:";
const std::string kHex = "hex:";

bool StartsWith(const std::string& s, const std::string& prefix) { return s.compare(0, prefix.size(), prefix) == 0; }

// A whole decimal int, nothing before or after it.
bool ParseInt(const std::string& text, int& value)
{
    if (text.empty())
        return false;
    // errno is cleared so an ERANGE left by an earlier call is not mistaken for an overflow here.
    errno = 0;
    char* pEnd = nullptr;
    long v = std::strtol(text.c_str(), &pEnd, 10);
    // The end pointer must reach the terminator, so "12x" fails; values outside the int range fail
    // through ERANGE or the bounds check.
    if (*pEnd != '\0' || errno == ERANGE || v < INT_MIN || v > INT_MAX)
        return false;
    value = static_cast<int>(v);
    return true;
}

// "01,ab,FF" to bytes; false for anything else (an empty text is no bytes).
bool ParseHex(const std::string& text, std::vector<uint8_t>& bytes)
{
    bytes.clear();
    // Each byte takes three characters: two digits and a comma. "01,ab" reads 0x01 at index 0 and
    // 0xab at index 3. A lone "1" fails the length test.
    for (size_t i = 0; i < text.size(); i += 3) {
        if (i + 2 > text.size() || !std::isxdigit(static_cast<unsigned char>(text[i])) ||
            !std::isxdigit(static_cast<unsigned char>(text[i + 1])) || (i + 2 < text.size() && text[i + 2] != ','))
            return false;
        bytes.push_back(static_cast<uint8_t>(std::stoul(text.substr(i, 2), nullptr, 16)));
    }
    // "01," gets through the loop but fails here because of its trailing comma.
    return text.empty() || text.back() != ',';
}

std::string FormatHex(const std::vector<uint8_t>& bytes)
{
    // Lowercase digits joined by commas, the form that ParseHex reads back.
    static const char kDigits[] = "0123456789abcdef";
    std::string text;
    for (uint8_t b : bytes) {
        if (!text.empty())
            text += ',';
        text += kDigits[b >> 4];
        text += kDigits[b & 15];
    }
    return text;
}

}  // namespace

CRegSettings::CRegSettings(std::string path) : m_Path(std::move(path)) { Read(); }

// A line needs a non-empty key before its first '=', so keys never hold '='. A value with an
// unknown prefix, or with a bad number or byte list, is dropped. A later line for the same key
// replaces an earlier one.
void CRegSettings::Read()
{
    std::vector<std::string> lines;
    ReadTextFileLines(m_Path, lines);
    for (const std::string& line : lines) {
        size_t eq = line.find('=');
        if (eq == std::string::npos || eq == 0)
            continue;
        std::string key = line.substr(0, eq);
        std::string typed = line.substr(eq + 1);
        int value = 0;
        std::vector<uint8_t> bytes;
        if (StartsWith(typed, kDword) && ParseInt(typed.substr(kDword.size()), value))
            m_Values[key] = value;
        else if (StartsWith(typed, kText))
            m_Values[key] = typed.substr(kText.size());
        else if (StartsWith(typed, kExpandText))
            m_Values[key] = CExpandString{typed.substr(kExpandText.size())};
        else if (StartsWith(typed, kHex) && ParseHex(typed.substr(kHex.size()), bytes))
            m_Values[key] = std::move(bytes);
    }
}

int CRegSettings::GetInt(const std::string& key, int defaultValue) const
{
    auto it = m_Values.find(key);
    if (it == m_Values.end())
        return defaultValue;
    const int* pValue = std::get_if<int>(&it->second);
    return pValue ? *pValue : defaultValue;
}

std::string CRegSettings::GetString(const std::string& key, const std::string& defaultValue) const
{
    auto it = m_Values.find(key);
    if (it == m_Values.end())
        return defaultValue;
    const std::string* pValue = std::get_if<std::string>(&it->second);
    return pValue ? *pValue : defaultValue;
}

CRegSettings::EType CRegSettings::GetType(const std::string& key) const
{
    auto it = m_Values.find(key);
    if (it == m_Values.end())
        return EType::None;
    // Indexed in the order of the variant's alternatives (int, string, CExpandString, bytes), so
    // it must follow CValue.
    static const EType kTypes[] = {EType::Dword, EType::String, EType::ExpandString, EType::Binary};
    return kTypes[it->second.index()];
}

std::vector<std::string> CRegSettings::Keys() const
{
    std::vector<std::string> keys;
    for (const auto& item : m_Values)
        keys.push_back(item.first);
    return keys;
}

std::string CRegSettings::GetExpandString(const std::string& key) const
{
    auto it = m_Values.find(key);
    const CExpandString* pValue = it == m_Values.end() ? nullptr : std::get_if<CExpandString>(&it->second);
    return pValue ? pValue->text : std::string();
}

std::vector<uint8_t> CRegSettings::GetBinary(const std::string& key) const
{
    auto it = m_Values.find(key);
    const std::vector<uint8_t>* pValue = it == m_Values.end() ? nullptr : std::get_if<std::vector<uint8_t>>(&it->second);
    return pValue ? *pValue : std::vector<uint8_t>();
}

bool CRegSettings::SetExpandString(const std::string& key, const std::string& value)
{
    // Store checks line breaks only in plain strings, so expand text is checked here.
    if (value.find_first_of("\r\n") != std::string::npos)
        return false;
    return Store(key, CExpandString{value});
}

bool CRegSettings::SetBinary(const std::string& key, const std::vector<uint8_t>& value) { return Store(key, value); }

bool CRegSettings::SetInt(const std::string& key, int value) { return Store(key, value); }

bool CRegSettings::SetString(const std::string& key, const std::string& value) { return Store(key, value); }

bool CRegSettings::RemoveKey(const std::string& key)
{
    // The trailing backslash spares siblings that share a prefix: removing "Recent" leaves "Recent
    // File List\File1".
    std::string below = key + "\\";
    size_t before = m_Values.size();
    std::erase_if(m_Values, [&](const auto& item) { return item.first == key || StartsWith(item.first, below); });
    // When nothing was removed there is nothing to write, and that counts as success.
    return m_Values.size() == before || Write();
}

bool CRegSettings::Store(const std::string& key, CValue value)
{
    const std::string* pText = std::get_if<std::string>(&value);
    if (key.empty() || key.find_first_of("=\r\n") != std::string::npos ||
        (pText && pText->find_first_of("\r\n") != std::string::npos))
        return false;
    // The map changes before the write, so after a failed write the value stays in memory and goes
    // into the next write that succeeds.
    m_Values[key] = std::move(value);
    return Write();
}

bool CRegSettings::Write() const
{
    std::string text;
    for (const auto& [key, value] : m_Values) {
        if (const int* pInt = std::get_if<int>(&value))
            text += key + "=" + kDword + std::to_string(*pInt) + "\r\n";
        else if (const std::string* pText = std::get_if<std::string>(&value))
            text += key + "=" + kText + *pText + "\r\n";
        else if (const CExpandString* pExpand = std::get_if<CExpandString>(&value))
            text += key + "=" + kExpandText + pExpand->text + "\r\n";
        else
            text += key + "=" + kHex + FormatHex(std::get<std::vector<uint8_t>>(value)) + "\r\n";
    }
    // Characters GBK cannot hold are written as '?', so such a value reads back differently from
    // the file.
    std::string bytes = Utf8ToGbk(text);
    return WriteFileAtomic(m_Path, std::vector<uint8_t>(bytes.begin(), bytes.end()));
}

void CRecentFileList::ReadList(const CRegSettings& settings)
{
    m_Files.clear();
    // Entries are numbered from 1. An empty or absent entry ends the list, so entries after it are
    // ignored.
    for (int i = 1; i <= m_Size; ++i) {
        std::string file = settings.GetString("Recent File List\\File" + std::to_string(i));
        if (file.empty())
            break;
        m_Files.push_back(file);
    }
}
