#pragma once
// One record of a document file (mark file, object file, cutting parameters) and a view of one block of
// such records. Modules append their document data as records and read their own block back.
#include <string>
#include <vector>

struct TaggedValue {
    enum Kind { KIND_MARKER = 0, KIND_INT = 1, KIND_DOUBLE = 2, KIND_TEXT = 3, KIND_FLAG = 4 };

    TaggedValue() = default;
    explicit TaggedValue(int tag) : m_Tag(tag) {}
    TaggedValue(int tag, int value) : m_Kind(KIND_INT), m_Tag(tag), m_Int(value) {}
    TaggedValue(int tag, double value) : m_Kind(KIND_DOUBLE), m_Tag(tag), m_Double(value) {}
    TaggedValue(int tag, bool value) : m_Kind(KIND_FLAG), m_Tag(tag), m_bFlag(value) {}

    int m_Kind = KIND_MARKER;
    int m_Tag = 0;
    int m_Int = 0;
    double m_Double = 0.0;
    bool m_bFlag = false;
    std::string m_Text;  // UTF-8 in memory, GBK in the file
};

// Records [begin, end] of a value list (inclusive, markers of the block itself excluded); empty when
// begin > end. The list is not owned.
class TaggedValueBlock {
public:
    TaggedValueBlock(const std::vector<TaggedValue>* pList, int begin, int end)
        : m_pList(pList), m_Begin(begin), m_End(end)
    {
    }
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
};
