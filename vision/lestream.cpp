#include "lestream.h"

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

bool CLeReader::Take(size_t count)
{
    if (m_bFailed || count > m_Size - m_Pos) {
        m_bFailed = true;
        return false;
    }
    return true;
}

uint8_t CLeReader::ReadU8()
{
    if (!Take(1))
        return 0;
    return m_pData[m_Pos++];
}

uint16_t CLeReader::ReadU16()
{
    if (!Take(2))
        return 0;
    uint16_t v = static_cast<uint16_t>(m_pData[m_Pos] | (m_pData[m_Pos + 1] << 8));
    m_Pos += 2;
    return v;
}

uint32_t CLeReader::ReadU32()
{
    if (!Take(4))
        return 0;
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | m_pData[m_Pos + i];
    m_Pos += 4;
    return v;
}

void CLeReader::ReadBytes(void* target, size_t count)
{
    if (!Take(count))
        return;
    if (count > 0)
        std::memcpy(target, m_pData + m_Pos, count);
    m_Pos += count;
}

void CLeReader::Seek(size_t pos)
{
    if (m_bFailed || pos > m_Size) {
        m_bFailed = true;
        return;
    }
    m_Pos = pos;
}

void CLeWriter::WriteU16(uint16_t v)
{
    m_Out.push_back(static_cast<unsigned char>(v & 0xFF));
    m_Out.push_back(static_cast<unsigned char>(v >> 8));
}

void CLeWriter::WriteU32(uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        m_Out.push_back(static_cast<unsigned char>((v >> (8 * i)) & 0xFF));
}

void CLeWriter::WriteBytes(const void* data, size_t count)
{
    const auto* p = static_cast<const unsigned char*>(data);
    m_Out.insert(m_Out.end(), p, p + count);
}

bool ReadWholeFile(const char* path, std::vector<unsigned char>& out)
{
    FILE* f = std::fopen(path, "rb");
    if (!f)
        return false;
    std::vector<unsigned char> bytes;
    unsigned char chunk[65536];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0)
        bytes.insert(bytes.end(), chunk, chunk + n);
    const bool ok = !std::ferror(f);
    std::fclose(f);
    if (ok)
        out.swap(bytes);
    return ok;
}

bool WriteFileReplacing(const char* path, const std::vector<unsigned char>& bytes)
{
    std::string tmp = std::string(path) + ".XXXXXX";
    const int fd = mkstemp(tmp.data());
    if (fd < 0)
        return false;
    bool ok = fchmod(fd, 0644) == 0;
    size_t done = 0;
    while (ok && done < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0)
            ok = false;
        else
            done += static_cast<size_t>(n);
    }
    ok = fsync(fd) == 0 && ok;
    ok = close(fd) == 0 && ok;
    if (ok)
        ok = std::rename(tmp.c_str(), path) == 0;
    if (!ok)
        unlink(tmp.c_str());
    return ok;
}
