#pragma once
// The records of a document file read from disk a part at a time, in file order, for readers that take a
// large file straight into their objects: no buffer of the file's size, no list of all its records. Such a
// reader stops at anything it does not expect and leaves the file to the whole-list reader
// (ReadTaggedValues), which also reports what is wrong with it.
#include "core/taggedvalue.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

class CTaggedRecordStream {
public:
    // Bytes read from the file at a time (the buffer is reused from part to part).
    static constexpr size_t kPartBytes = size_t(1) << 20;

    // Opens the file and reads its record count. Not open when the file cannot be read or when the count is
    // more than its size could hold (every record takes at least 8 bytes).
    explicit CTaggedRecordStream(const std::string& path);
    ~CTaggedRecordStream();
    CTaggedRecordStream(const CTaggedRecordStream&) = delete;
    CTaggedRecordStream& operator=(const CTaggedRecordStream&) = delete;

    bool IsOpen() const { return m_pFile != nullptr; }
    // Every record of the count has been read.
    bool IsAtEnd() const { return m_Left == 0; }
    // Reads the next record into `value` (which holds no text). False, and the stream stays where it was, at
    // the end of the count, on a record cut short by the end of the file and on a text record.
    bool Next(TaggedValue& value)
    {
        if (m_Left == 0 || (m_End - m_Pos < kLongestRecord && !Refill()))
            return false;
        const size_t taken = ReadFixedRecord(m_Pos, static_cast<size_t>(m_End - m_Pos), value);
        if (taken == 0 || value.m_Kind == TaggedValue::KIND_TEXT)
            return false;
        m_Pos += taken;
        --m_Left;
        return true;
    }

    // For readers that match several records in place: the bytes read and not yet parsed, at least
    // min(`want`, kPartBytes / 2, what the file holds after them) of them (`avail` on return); the fewer are
    // wanted, the fewer bytes a refill moves. NOTE: valid until the next call that reads.
    const uint8_t* Peek(size_t want, size_t& avail);
    // Steps over the first `bytes` bytes of Peek's, which hold `records` records (no more than are left).
    void Skip(size_t bytes, uint32_t records)
    {
        m_Pos += bytes;
        m_Left -= records;
    }
    // Records of the count not read yet.
    uint32_t GetLeftCnt() const { return m_Left; }

private:
    // The longest record without text: kind, tag and a double.
    static constexpr ptrdiff_t kLongestRecord = 16;

    // Keeps the bytes not yet parsed and reads the next part after them; false when nothing is left at all.
    bool Refill();

    std::FILE* m_pFile = nullptr;
    std::vector<uint8_t> m_Buffer;
    const uint8_t* m_Pos = nullptr;
    const uint8_t* m_End = nullptr;
    uint32_t m_Left = 0;  // records of the count not read yet
};
