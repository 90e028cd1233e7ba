#include "core/taggedvalue.h"

#include "platform/system/archive.h"

#include <bit>
#include <cstring>
#include <iterator>

namespace {

static_assert(std::endian::native == std::endian::little, "stored records are little-endian");

template <class T>
void Append(std::vector<uint8_t>& out, T v)
{
    size_t n = out.size();
    out.resize(n + sizeof(T));
    std::memcpy(out.data() + n, &v, sizeof(T));
}

// Bytes of a record without its text.
size_t FixedSize(const TaggedValue& value)
{
    switch (value.m_Kind) {
    case TaggedValue::KIND_INT: return 12;
    case TaggedValue::KIND_DOUBLE: return 16;
    case TaggedValue::KIND_FLAG: return 9;
    default: return 8;
    }
}

}  // namespace

void TaggedValue::Write(std::vector<uint8_t>& out) const
{
    Append<int32_t>(out, m_Kind);
    Append<int32_t>(out, m_Tag);
    switch (m_Kind) {
    case KIND_INT: Append<int32_t>(out, m_Int); break;
    case KIND_DOUBLE: Append<double>(out, m_Double); break;
    case KIND_FLAG: Append<uint8_t>(out, m_bFlag ? 1 : 0); break;
    case KIND_TEXT: {
        CArchive ar;
        ar.WriteString(m_Text);
        out.insert(out.end(), ar.Bytes().begin(), ar.Bytes().end());
        break;
    }
    default: break;
    }
}

void TaggedValue::Read(CArchive& ar)
{
    m_Kind = ar.ReadInt();
    m_Tag = ar.ReadInt();
    switch (m_Kind) {
    case KIND_INT: m_Int = ar.ReadInt(); break;
    case KIND_DOUBLE: m_Double = ar.ReadDouble(); break;
    case KIND_TEXT: m_Text = ar.ReadString(); break;
    case KIND_FLAG: m_bFlag = ar.ReadBool(); break;
    default: break;
    }
}

std::vector<uint8_t> WriteTaggedValues(const std::vector<TaggedValue>& values)
{
    size_t size = 4;
    for (const TaggedValue& value : values)
        size += FixedSize(value) + (value.m_Kind == TaggedValue::KIND_TEXT ? value.m_Text.size() + 9 : 0);
    std::vector<uint8_t> out;
    out.reserve(size);
    Append<uint32_t>(out, static_cast<uint32_t>(values.size()));
    for (const TaggedValue& value : values)
        value.Write(out);
    return out;
}

std::vector<int> IndexBlockEnds(const std::vector<TaggedValue>& values)
{
    static constexpr int kOpenTags[] = {TAG_MODULE_BEGIN, TAG_TEMPLATE_BEGIN, TAG_OBJ_BEGIN, TAG_PT_BEGIN};
    std::vector<int> ends(values.size(), -1);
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

int TaggedValueBlock::FindTag(int tag) const
{
    for (int i = m_Begin; i <= m_End; ++i)
        if ((*m_pList)[i].m_Tag == tag)
            return i;
    return -1;
}
