/*
 * Keeps the recent-file list in m_Files, where entry k sits at index k - 1 and only the first
 * m_FileCount entries count as listed. Every read and write goes through Entry, which turns any
 * index outside 1..maximum into error 9, so the maximum must be set before entries are used.
 * AddFile shifts entries down to put a name first. Save and Load move the maximum, the count and
 * the names through the registry object, and Load packs the non-empty names to the front.
 */
#include "scan_engine/cmrufilelist.h"

#include "platform/com/bstr.h"
#include "scan_engine/enginehelpers.h"
#include "scan_engine/vbruntime.h"

#include <cwctype>

namespace {

// Names longer than this many UTF-16 units are candidates for shortening in MenuCaption.
constexpr size_t kCaptionChars = 32;

bool IsSeparator(char16_t c) { return c == u'\\' || c == u'/'; }

// Lower-cases unit by unit with towlower, so AddFile can match a name whatever its letter case.
std::u16string FoldCase(std::u16string text)
{
    for (char16_t& c : text)
        c = static_cast<char16_t>(std::towlower(c));
    return text;
}

// Registry values arrive as a variant: 16- and 32-bit numbers and numeric text are accepted, text
// through stoi (which throws on text that is not a number), and anything else is error 13.
int32_t ToCount(const CRegValue& value)
{
    if (const auto* p16 = std::get_if<int16_t>(&value))
        return *p16;
    if (const auto* p32 = std::get_if<int32_t>(&value))
        return *p32;
    if (const auto* pText = std::get_if<std::string>(&value))
        return std::stoi(*pText);
    throw CVbError(13, "Type mismatch");
}

}  // namespace

void cMRUFileList::SetMaxFileCount(int32_t maxCount)
{
    if (maxCount < 0)
        throw CVbError(VBERR_SUBSCRIPT);
    // Growing adds empty names at the end, and shrinking drops the oldest entries beyond the new
    // maximum.
    m_Files.resize(static_cast<size_t>(maxCount));
    if (m_FileCount > maxCount)
        m_FileCount = maxCount;
}

// The range is the capacity, not m_FileCount, so an index between the count and the maximum yields
// an empty string rather than an error.
std::string& cMRUFileList::Entry(int32_t index)
{
    if (index < 1 || index > GetMaxFileCount())
        throw CVbError(VBERR_SUBSCRIPT);
    return m_Files[static_cast<size_t>(index - 1)];
}

std::string cMRUFileList::file(int32_t index) const { return const_cast<cMRUFileList*>(this)->Entry(index); }

std::string cMRUFileList::MenuCaption(int32_t index) const
{
    std::u16string name = Utf16FromUtf8(file(index));
    std::u16string shown = name;
    // Each separator is checked for how many units follow it. When one has more than 32 after it,
    // the name becomes "..." plus the tail from the first separator with 32 or fewer after it, or
    // from the first separator if none fits. For example, with 50 units and separators at 2 and
    // 40, the result is "..." plus the last 10 units. A long name whose separators all have 32 or
    // fewer units after them is shown whole.
    if (name.size() > kCaptionChars) {
        size_t first = std::u16string::npos;
        size_t fitting = std::u16string::npos;
        bool bLongTail = false;
        for (size_t p = 0; p < name.size(); ++p) {
            if (!IsSeparator(name[p]))
                continue;
            size_t after = name.size() - p - 1;
            if (first == std::u16string::npos)
                first = p;
            if (after > kCaptionChars)
                bLongTail = true;
            else if (fitting == std::u16string::npos)
                fitting = p;
        }
        if (bLongTail)
            shown = u"..." + name.substr(fitting != std::u16string::npos ? fitting : first);
    }
    std::string caption = "&";
    caption += std::to_string(index);
    caption += ")  ";
    caption += Utf8FromUtf16(shown);
    return caption;
}

void cMRUFileList::AddFile(const std::string& name)
{
    // A name that does not exist on disk is ignored without an error.
    if (!PathExists(name))
        return;
    std::u16string folded = FoldCase(Utf16FromUtf8(name));
    int32_t found = 0;
    // found stays 0 for a new name.
    for (int32_t j = 1; j <= m_FileCount && j <= GetMaxFileCount(); ++j)
        if (FoldCase(Utf16FromUtf8(Entry(j))) == folded) {
            found = j;
            break;
        }
    // last is the slot overwritten by the shift: the matched name's own slot, or the next free
    // slot, or the last slot of a full list, where the oldest name falls off. For example, with a
    // maximum of 4 and 4 listed, a new name moves 1..3 to 2..4. With a maximum of 0, Entry(1)
    // throws error 9.
    int32_t last = found;
    if (found == 0) {
        if (m_FileCount < GetMaxFileCount())
            ++m_FileCount;
        last = m_FileCount;
    }
    for (int32_t k = last; k >= 2; --k)
        Entry(k) = Entry(k - 1);
    // A name matched in another letter case is replaced by the spelling given here.
    Entry(1) = name;
}

bool cMRUFileList::Save(cRegistry& reg) const
{
    try {
        // The numbers are written as DWORD before the value type switches to text for the names.
        // An empty entry is written as one space. Values written before a failure stay in the
        // registry.
        reg.ValueType = REG_DWORD;
        reg.ValueKey = "MaxCount";
        reg.SetValue(GetMaxFileCount());
        reg.ValueKey = "Count";
        reg.SetValue(m_FileCount);
        reg.ValueType = REG_SZ;
        for (int32_t k = 1; k <= m_FileCount; ++k) {
            reg.ValueKey = "File" + std::to_string(k);
            std::string entry = file(k);
            reg.SetValue(entry.empty() ? std::string(" ") : entry);
        }
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

bool cMRUFileList::Load(cRegistry& reg)
{
    // A missing key leaves the list unchanged and counts as success.
    if (!reg.KeyExists())
        return true;
    try {
        reg.ValueKey = "MaxCount";
        SetMaxFileCount(ToCount(reg.GetValue()));
        // The new maximum is already applied here. A maximum of 0 leaves an empty list and skips
        // Count and the names.
        if (GetMaxFileCount() < 1)
            return true;
        reg.ValueKey = "Count";
        int32_t count = ToCount(reg.GetValue());
        if (count < 0 || count > GetMaxFileCount())
            throw CVbError(VBERR_SUBSCRIPT);
        std::vector<std::string> kept;
        // Empty names are dropped and the rest are packed from entry 1, so m_FileCount can end
        // below the stored Count.
        for (int32_t k = 1; k <= count; ++k) {
            reg.ValueKey = "File" + std::to_string(k);
            std::string entry = RegValueText(reg.GetValue());
            if (!entry.empty())
                kept.push_back(entry);
        }
        std::fill(m_Files.begin(), m_Files.end(), std::string());
        std::copy(kept.begin(), kept.end(), m_Files.begin());
        m_FileCount = static_cast<int32_t>(kept.size());
    } catch (const std::exception&) {
        return false;
    }
    return true;
}
