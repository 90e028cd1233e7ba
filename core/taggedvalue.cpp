/*
 * Writes and reads the stored form of tagged records: a little-endian kind and tag, then a value
 * whose width depends on the kind, with text in CArchive's string form. AppendTaggedRecords sizes
 * runs of text-free records with FixedSize, fills them in place with PutRecord, and hands each
 * text record to TaggedValue::Write. ReadTaggedValues parses fixed parts straight from the
 * archive's bytes and uses the archive only for text, keeping both positions in step.
 * IndexBlockEnds and TaggedValueBlock then find blocks in the list that was read.
 */
#include "core/taggedvalue.h"

#include "platform/system/archive.h"
#include "platform/system/memadvise.h"

#include <bit>
#include <cstring>
#include <iterator>

namespace {

// Put and ReadFixedRecord copy native bytes with memcpy, so the stored byte order holds only on a
// little-endian host.
static_assert(std::endian::native == std::endian::little, "stored records are little-endian");

template <class T>
uint8_t* Put(uint8_t* p, T v)
{
    std::memcpy(p, &v, sizeof(T));
    return p + sizeof(T);
}

// The stored text of a text record: its length prefix and GBK bytes.
std::vector<uint8_t> StoredText(const TaggedValue& value)
{
    CArchive ar;
    ar.WriteString(value.m_Text);
    return ar.Bytes();
}

// Bytes of a record without its text.
size_t FixedSize(const TaggedValue& value)
{
    // The 8 bytes of kind and tag, plus 4 for an int, 8 for a double and 1 for a flag; the text of
    // a text record is sized separately.
    switch (value.m_Kind) {
    case TaggedValue::KIND_INT: return 12;
    case TaggedValue::KIND_DOUBLE: return 16;
    case TaggedValue::KIND_FLAG: return 9;
    default: return 8;
    }
}

// Writes the record at p (its text already converted when it has one) and returns the end.
uint8_t* PutRecord(uint8_t* p, const TaggedValue& value, const std::vector<uint8_t>* pText)
{
    p = Put<int32_t>(p, value.m_Kind);
    p = Put<int32_t>(p, value.m_Tag);
    switch (value.m_Kind) {
    case TaggedValue::KIND_INT: return Put<int32_t>(p, value.m_Int);
    case TaggedValue::KIND_DOUBLE: return Put<double>(p, value.m_Double);
    case TaggedValue::KIND_FLAG: return Put<uint8_t>(p, value.m_bFlag ? 1 : 0);
    case TaggedValue::KIND_TEXT:
        if (!pText->empty())
            std::memcpy(p, pText->data(), pText->size());
        return p + pText->size();
    default: return p;
    }
}

}  // namespace

const std::string& CRecordText::Get() const
{
    static const std::string s_Empty;
    return m_pText ? *m_pText : s_Empty;
}

void TaggedValue::Write(std::vector<uint8_t>& out) const
{
    std::vector<uint8_t> text;
    if (m_Kind == KIND_TEXT)
        text = StoredText(*this);
    size_t n = out.size();
    out.resize(n + FixedSize(*this) + text.size());
    PutRecord(out.data() + n, *this, &text);
}

void TaggedValue::Read(CArchive& ar)
{
    m_Kind = ar.ReadInt();
    m_Tag = ar.ReadInt();
    // Zeroing the double clears the whole union, so an int or flag read leaves no stale bytes and
    // an unknown kind ends with a zero value.
    m_Double = 0.0;
    m_Text = std::string();
    switch (m_Kind) {
    case KIND_INT: m_Int = ar.ReadInt(); break;
    case KIND_DOUBLE: m_Double = ar.ReadDouble(); break;
    case KIND_TEXT: m_Text = ar.ReadString(); break;
    case KIND_FLAG: m_bFlag = ar.ReadBool(); break;
    default: break;
    }
}

void AppendTaggedCount(std::vector<uint8_t>& out, uint32_t count)
{
    out.resize(out.size() + 4);
    Put<uint32_t>(out.data() + out.size() - 4, count);
}

size_t AppendTaggedValues(const std::vector<TaggedValue>& values, size_t from, std::vector<uint8_t>& out,
                          size_t limit)
{
    // Only the first part writes the count, and it counts the whole list; later parts resume from
    // the returned index.
    if (from == 0)
        AppendTaggedCount(out, static_cast<uint32_t>(values.size()));
    return AppendTaggedRecords(values, from, out, limit);
}

size_t AppendTaggedRecords(const std::vector<TaggedValue>& values, size_t from, std::vector<uint8_t>& out,
                           size_t limit)
{
    size_t i = from;
    while (i < values.size() && out.size() < limit) {
        // A run of records without text is sized first and then written in place.
        size_t runEnd = i;
        size_t runBytes = 0;
        // The limit is checked before each record, so a part may overshoot it: with limit 20 and
        // an empty out, three int records stop after the second, at 24 bytes, and 2 is returned.
        while (runEnd < values.size() && values[runEnd].m_Kind != TaggedValue::KIND_TEXT &&
               out.size() + runBytes < limit)
            runBytes += FixedSize(values[runEnd++]);
        const size_t n = out.size();
        out.resize(n + runBytes);
        uint8_t* p = out.data() + n;
        for (; i < runEnd; ++i)
            p = PutRecord(p, values[i], nullptr);
        if (i < values.size() && values[i].m_Kind == TaggedValue::KIND_TEXT && out.size() < limit)
            values[i++].Write(out);
    }
    return i;
}

std::vector<uint8_t> WriteTaggedValues(const std::vector<TaggedValue>& values)
{
    std::vector<uint8_t> out;
    AppendTaggedValues(values, 0, out, SIZE_MAX);
    return out;
}

bool ReadTaggedValues(CArchive& ar, std::vector<TaggedValue>& values)
{
    const uint32_t count = ar.ReadUInt32();
    // Every record holds at least its kind and tag: a count beyond that is damage, not a reason to allocate.
    if (!ar.IsOk() || count > ar.Remaining() / 8)
        return false;
    values.clear();
    values.reserve(count);
    // The hint covers the reserved capacity, and the records are emplaced within it, so the list
    // does not reallocate.
    AdviseLargeBuffer(values.data(), count * sizeof(TaggedValue));
    const std::vector<uint8_t>& bytes = ar.Bytes();
    const uint8_t* const pEnd = bytes.data() + bytes.size();
    const uint8_t* p = bytes.data() + ar.GetPos();
    for (uint32_t i = 0; i < count; ++i) {
        TaggedValue& value = values.emplace_back();
        const size_t taken = ReadFixedRecord(p, static_cast<size_t>(pEnd - p), value);
        if (taken == 0)
            return false;
        p += taken;
        if (value.m_Kind == TaggedValue::KIND_TEXT) {
            // The archive is moved to just past the kind and tag, reads the length-prefixed string
            // itself, and p resumes where the archive stopped.
            ar.SetPos(static_cast<size_t>(p - bytes.data()));
            value.m_Text = ar.ReadString();
            if (!ar.IsOk())
                return false;
            p = bytes.data() + ar.GetPos();
        }
    }
    // This leaves the archive just past the last record, so a caller can read what follows the
    // list.
    ar.SetPos(static_cast<size_t>(p - bytes.data()));
    return true;
}

std::vector<int> IndexBlockEnds(const std::vector<TaggedValue>& values)
{
    static constexpr int kOpenTags[] = {TAG_MODULE_BEGIN, TAG_TEMPLATE_BEGIN, TAG_OBJ_BEGIN, TAG_PT_BEGIN};
    std::vector<int> ends;
    ends.reserve(values.size());
    AdviseLargeBuffer(ends.data(), values.size() * sizeof(int));
    ends.assign(values.size(), -1);
    // There is one stack per opening tag, so different kinds of blocks close independently. For
    // tags 6, 10, 11 and 7 at indices 0 to 3, ends[1] is 2 and ends[0] is 3.
    std::vector<int> open[std::size(kOpenTags)];
    for (size_t i = 0; i < values.size(); ++i) {
        const int tag = values[i].m_Tag;
        for (size_t k = 0; k < std::size(kOpenTags); ++k) {
            if (tag == kOpenTags[k]) {
                open[k].push_back(static_cast<int>(i));
            } else if (tag == kOpenTags[k] + 1 && !open[k].empty()) {
                ends[open[k].back()] = static_cast<int>(i);
                open[k].pop_back();
            }
        }
    }
    return ends;
}

bool TaggedValueBlock::HasKindsAt(int idx, std::span<const TaggedValue::Kind> kinds) const
{
    // The last index checked is idx + size - 1: with block [5, 9], three kinds fit at 7 but not at
    // 8.
    if (idx < m_Begin || idx + static_cast<int>(kinds.size()) - 1 > m_End)
        return false;
    for (size_t i = 0; i < kinds.size(); ++i)
        if ((*m_pList)[idx + i].m_Kind != kinds[i])
            return false;
    return true;
}

int TaggedValueBlock::FindTag(int tag) const
{
    for (int i = m_Begin; i <= m_End; ++i)
        if ((*m_pList)[i].m_Tag == tag)
            return i;
    return -1;
}
