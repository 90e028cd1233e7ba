#pragma once
// One record of a document file (mark file, object file, cutting parameters) and a view of one block of
// such records. Modules append their document data as records and read their own block back.
#include <cstdint>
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

struct TaggedValue {
    enum Kind { KIND_MARKER = 0, KIND_INT = 1, KIND_DOUBLE = 2, KIND_TEXT = 3, KIND_FLAG = 4 };

    TaggedValue() = default;
    explicit TaggedValue(int tag) : m_Tag(tag) {}
    TaggedValue(int tag, int value) : m_Kind(KIND_INT), m_Tag(tag), m_Int(value) {}
    TaggedValue(int tag, double value) : m_Kind(KIND_DOUBLE), m_Tag(tag), m_Double(value) {}
    TaggedValue(int tag, bool value) : m_Kind(KIND_FLAG), m_Tag(tag), m_bFlag(value) {}

    // Appends the stored form: kind, tag, then the value by kind (kinds outside 1-4 carry no value),
    // little-endian; text as a length-prefixed GBK string (CArchive::WriteString).
    void Write(std::vector<uint8_t>& out) const;
    // Reads one record; a short input leaves the archive failed (CArchive::IsOk).
    void Read(CArchive& ar);

    int m_Kind = KIND_MARKER;
    int m_Tag = 0;
    int m_Int = 0;
    double m_Double = 0.0;
    bool m_bFlag = false;
    std::string m_Text;  // UTF-8 in memory, GBK in the file
};

// A value list as stored in a document file: unsigned 32-bit record count, then the records.
std::vector<uint8_t> WriteTaggedValues(const std::vector<TaggedValue>& values);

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
    int GetInt(int idx) const { return (*m_pList)[idx].m_Int; }
    double GetDouble(int idx) const { return (*m_pList)[idx].m_Double; }
    const TaggedValue& GetValue(int idx) const { return (*m_pList)[idx]; }
    const std::vector<TaggedValue>& GetValueList() const { return *m_pList; }
    // Index of the first record with this tag inside the block, -1 when there is none.
    int FindTag(int tag) const;

private:
    const std::vector<TaggedValue>* m_pList;
    int m_Begin;
    int m_End;
    const std::vector<int>* m_pBlockEnds;
};
