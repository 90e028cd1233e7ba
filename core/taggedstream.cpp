/*
 * Opens a record file, checks its record count against the file's size, and then serves records
 * from one reused buffer. Refill tops the buffer up by sliding the unparsed tail to the front
 * before each read. Next and Peek both draw on that buffer, and Peek refills only once fewer than
 * its wanted bytes remain.
 */
#include "core/taggedstream.h"

#include <algorithm>
#include <cstring>
#include <filesystem>

CTaggedRecordStream::CTaggedRecordStream(const std::string& path)
{
    // A folder opens as a stream too.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec))
        return;
    const uintmax_t size = std::filesystem::file_size(path, ec);
    if (ec || size < sizeof(uint32_t))
        return;
    m_pFile = std::fopen(path.c_str(), "rb");
    if (!m_pFile)
        return;
    // The parts go straight into the buffer, without a second copy through the stream's own.
    std::setvbuf(m_pFile, nullptr, _IONBF, 0);
    m_Buffer.resize(kPartBytes);
    m_Pos = m_End = m_Buffer.data();
    uint32_t count = 0;
    if (Refill() && m_End - m_Pos >= static_cast<ptrdiff_t>(sizeof(count))) {
        std::memcpy(&count, m_Pos, sizeof(count));
        // A 100-byte file leaves 96 bytes after the count, which is room for at most 12 records of
        // 8 bytes, so a count of 13 closes the file.
        if (count <= (size - sizeof(count)) / 8) {
            m_Pos += sizeof(count);
            m_Left = count;
            return;
        }
    }
    std::fclose(m_pFile);
    m_pFile = nullptr;
}

CTaggedRecordStream::~CTaggedRecordStream()
{
    if (m_pFile)
        std::fclose(m_pFile);
}

bool CTaggedRecordStream::Refill()
{
    if (!m_pFile)
        return false;
    const size_t kept = static_cast<size_t>(m_End - m_Pos);
    std::memmove(m_Buffer.data(), m_Pos, kept);
    const size_t read = std::fread(m_Buffer.data() + kept, 1, m_Buffer.size() - kept, m_pFile);
    m_Pos = m_Buffer.data();
    m_End = m_Pos + kept + read;
    return m_End > m_Pos;
}

const uint8_t* CTaggedRecordStream::Peek(size_t want, size_t& avail)
{
    if (static_cast<size_t>(m_End - m_Pos) < std::min(want, kPartBytes / 2))
        Refill();
    avail = static_cast<size_t>(m_End - m_Pos);
    return m_Pos;
}
