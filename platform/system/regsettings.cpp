#include "platform/system/regsettings.h"

#include "platform/system/fileio.h"
#include "platform/system/gbkcodec.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

namespace {

const std::string kDword = "dword:";
const std::string kText = "sz:";

bool StartsWith(const std::string& s, const std::string& prefix) { return s.compare(0, prefix.size(), prefix) == 0; }

// A whole decimal int, nothing before or after it.
bool ParseInt(const std::string& text, int& value)
{
    if (text.empty())
        return false;
    errno = 0;
    char* pEnd = nullptr;
    long v = std::strtol(text.c_str(), &pEnd, 10);
    if (*pEnd != '\0' || errno == ERANGE || v < INT_MIN || v > INT_MAX)
        return false;
    value = static_cast<int>(v);
    return true;
}

}  // namespace

CRegSettings::CRegSettings(std::string path) : m_Path(std::move(path)) { Read(); }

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
        if (StartsWith(typed, kDword) && ParseInt(typed.substr(kDword.size()), value))
            m_Values[key] = value;
        else if (StartsWith(typed, kText))
            m_Values[key] = typed.substr(kText.size());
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

bool CRegSettings::SetInt(const std::string& key, int value) { return Store(key, value); }

bool CRegSettings::SetString(const std::string& key, const std::string& value) { return Store(key, value); }

bool CRegSettings::RemoveKey(const std::string& key)
{
    std::string below = key + "\\";
    size_t before = m_Values.size();
    std::erase_if(m_Values, [&](const auto& item) { return item.first == key || StartsWith(item.first, below); });
    return m_Values.size() == before || Write();
}

bool CRegSettings::Store(const std::string& key, CValue value)
{
    const std::string* pText = std::get_if<std::string>(&value);
    if (key.empty() || key.find_first_of("=\r\n") != std::string::npos ||
        (pText && pText->find_first_of("\r\n") != std::string::npos))
        return false;
    m_Values[key] = std::move(value);
    return Write();
}

bool CRegSettings::Write() const
{
    std::string text;
    for (const auto& [key, value] : m_Values) {
        if (const int* pInt = std::get_if<int>(&value))
            text += key + "=" + kDword + std::to_string(*pInt) + "\r\n";
        else
            text += key + "=" + kText + std::get<std::string>(value) + "\r\n";
    }
    std::string bytes = Utf8ToGbk(text);
    return WriteFileAtomic(m_Path, std::vector<uint8_t>(bytes.begin(), bytes.end()));
}

void CRecentFileList::ReadList(const CRegSettings& settings)
{
    m_Files.clear();
    for (int i = 1; i <= m_Size; ++i) {
        std::string file = settings.GetString("Recent File List\\File" + std::to_string(i));
        if (file.empty())
            break;
        m_Files.push_back(file);
    }
}
