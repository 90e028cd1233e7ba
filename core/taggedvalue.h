#pragma once
// One record of a document file (mark file, object file, cutting parameters) and a view of one block of
// such records. Modules append their document data as records and read their own block back.
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <vector>

class CArchive;

// Tags of mark and object files. Tag numbers are global: a tag means the same thing at every depth.
enum TaggedFileTag {
    TAG_MODULE_BEGIN = 1,
    TAG_MODULE_END = 2,
    TAG_MODULE_ID = 3,
    TAG_TEMPLATE_BEGIN = 4,
    TAG_TEMPLATE_END = 5,
    TAG_OBJ_BEGIN = 6,
    TAG_OBJ_END = 7,
    TAG_OBJ_TYPE = 8,
    TAG_OBJ_PEN = 9,
    TAG_PT_BEGIN = 10,
    TAG_PT_END = 11,
    TAG_PT_X = 12,
    TAG_PT_Y = 13,
    TAG_PT_NODE = 14,
    TAG_CIRCLE_RADIUS = 24,
    TAG_CIRCLE_DIAMETER = 25,
    TAG_CIRCLE_EDGE_CNT = 26,
    TAG_CUT_OFFSET_X = 62,
    TAG_CUT_OFFSET_Y = 63,
    TAG_RECT_OBJ = 64,
};

// The text of a text record, held out of line so that the records of other kinds stay small (a file holds
// millions of number records and few texts). Reads as an empty string when unset.
class CRecordText {
public:
    CRecordText() = default;
    CRecordText(const CRecordText& other) : m_pText(other.m_pText ? new std::string(*other.m_pText) : nullptr) {}
    CRecordText(CRecordText&&) noexcept = default;
    CRecordText& operator=(const CRecordText& other)
    {
        if (this != &other)
            *this = other.Get();
        return *this;
    }
    CRecordText& operator=(CRecordText&&) noexcept = default;
    CRecordText& operator=(std::string text)
    {
        m_pText = text.empty() ? nullptr : std::make_unique<std::string>(std::move(text));
        return *this;
    }
    const std::string& Get() const;
    operator const std::string&() const { return Get(); }
    size_t size() const { return Get().size(); }
    friend bool operator==(const CRecordText& a, const std::string& b) { return a.Get() == b; }
    friend bool operator==(const CRecordText& a, const char* b) { return a.Get() == b; }

private:
    std::unique_ptr<std::string> m_pText;
};

struct TaggedValue {
    enum Kind { KIND_MARKER = 0, KIND_INT = 1, KIND_DOUBLE = 2, KIND_TEXT = 3, KIND_FLAG = 4 };

    TaggedValue() = default;
    explicit TaggedValue(int tag) : m_Tag(tag) {}
    TaggedValue(int tag, int value) : m_Kind(KIND_INT), m_Tag(tag) { m_Int = value; }
    TaggedValue(int tag, double value) : m_Kind(KIND_DOUBLE), m_Tag(tag) { m_Double = value; }
    TaggedValue(int tag, bool value) : m_Kind(KIND_FLAG), m_Tag(tag) { m_bFlag = value; }

    // Appends the stored form: kind, tag, then the value by kind (kinds outside 1-4 carry no value),
    // little-endian; text as a length-prefixed GBK string (CArchive::WriteString).
    void Write(std::vector<uint8_t>& out) const;
    // Reads one record; a short input leaves the archive failed (CArchive::IsOk).
    void Read(CArchive& ar);

    // The value when the record is of that kind, otherwise 0 / false.
    int GetInt() const { return m_Kind == KIND_INT ? m_Int : 0; }
    double GetDouble() const { return m_Kind == KIND_DOUBLE ? m_Double : 0.0; }
    bool GetFlag() const { return m_Kind == KIND_FLAG && m_bFlag; }

    int m_Kind = KIND_MARKER;
    int m_Tag = 0;
    // One value, by kind: read it through the member of the record's kind (or the getters above).
    union {
        double m_Double = 0.0;
        int m_Int;
        bool m_bFlag;
    };
    CRecordText m_Text;  // UTF-8 in memory, GBK in the file
};

// Reads the record stored at p (`avail` bytes there) into `value`, which holds no text: kind, tag and the value
// by kind. Returns the bytes taken, or 0 when the record is cut short. NOTE: of a text record only kind and tag
// are taken (8 bytes); its length-prefixed text follows and is the caller's to read.
inline size_t ReadFixedRecord(const uint8_t* p, size_t avail, TaggedValue& value)
{
    if (avail < 8)
        return 0;
    std::memcpy(&value.m_Kind, p, 4);
    std::memcpy(&value.m_Tag, p + 4, 4);
    value.m_Double = 0.0;
    switch (value.m_Kind) {
    case TaggedValue::KIND_INT:
        if (avail < 12)
            return 0;
        std::memcpy(&value.m_Int, p + 8, 4);
        return 12;
    case TaggedValue::KIND_DOUBLE:
        if (avail < 16)
            return 0;
        std::memcpy(&value.m_Double, p + 8, 8);
        return 16;
    case TaggedValue::KIND_FLAG:
        if (avail < 9)
            return 0;
        value.m_bFlag = p[8] != 0;
        return 9;
    default: return 8;
    }
}

// A value list as stored in a document file: unsigned 32-bit record count, then the records.
std::vector<uint8_t> WriteTaggedValues(const std::vector<TaggedValue>& values);
// The same form part by part: appends the records from index `from` on (from 0, the record count first)
// until `out` holds at least `limit` bytes or the list ends; returns the index of the first record left.
size_t AppendTaggedValues(const std::vector<TaggedValue>& values, size_t from, std::vector<uint8_t>& out,
                          size_t limit);
// The parts of that form, for a list whose records are made part by part: the record count, and the records
// from index `from` on until `out` holds at least `limit` bytes (returns the index of the first record left).
void AppendTaggedCount(std::vector<uint8_t>& out, uint32_t count);
size_t AppendTaggedRecords(const std::vector<TaggedValue>& values, size_t from, std::vector<uint8_t>& out,
                           size_t limit);
// Reads a value list from the archive into `values` (replacing what it held). False on a short or damaged
// list; `values` is then unspecified.
bool ReadTaggedValues(CArchive& ar, std::vector<TaggedValue>& values);

// For every record whose tag opens a block (1, 4, 6, 10), the index of the record that closes it (the tag
// one higher, with the same-tag blocks between counted), or -1 when none does; -1 for every other record.
// Built in one pass so that nested blocks are found without scanning the records between again.
std::vector<int> IndexBlockEnds(const std::vector<TaggedValue>& values);

// Records [begin, end] of a value list (inclusive, markers of the block itself excluded); empty when
// begin > end. The list and its block-end index (IndexBlockEnds, optional) are not owned.
class TaggedValueBlock {
public:
    TaggedValueBlock(const std::vector<TaggedValue>* pList, int begin, int end,
                     const std::vector<int>* pBlockEnds = nullptr)
        : m_pList(pList), m_Begin(begin), m_End(end), m_pBlockEnds(pBlockEnds)
    {
    }
    // The records [begin, end] of the same list, with the same index.
    TaggedValueBlock SubBlock(int begin, int end) const { return TaggedValueBlock(m_pList, begin, end, m_pBlockEnds); }
    bool HasBlockEnds() const { return m_pBlockEnds != nullptr; }
    // NOTE: only with an index (HasBlockEnds).
    int GetBlockEnd(int idx) const { return (*m_pBlockEnds)[idx]; }
    int GetBeginIdx() const { return m_Begin; }
    int GetEndIdx() const { return m_End; }
    bool IsEmpty() const { return m_Begin > m_End; }
    int GetTag(int idx) const { return (*m_pList)[idx].m_Tag; }
    int GetInt(int idx) const { return (*m_pList)[idx].GetInt(); }
    double GetDouble(int idx) const { return (*m_pList)[idx].GetDouble(); }
    const TaggedValue& GetValue(int idx) const { return (*m_pList)[idx]; }
    const std::vector<TaggedValue>& GetValueList() const { return *m_pList; }
    // Index of the first record with this tag inside the block, -1 when there is none.
    int FindTag(int tag) const;
    // True when the values from idx on, inside the block, are of these kinds in this order.
    bool HasKindsAt(int idx, std::span<const TaggedValue::Kind> kinds) const;

private:
    const std::vector<TaggedValue>* m_pList;
    int m_Begin;
    int m_End;
    const std::vector<int>* m_pBlockEnds;
};
