/*
 * Implements little-endian reading from a byte range and appending to a byte vector, plus
 * whole-file reading and replacement on POSIX. Every CLeReader read goes through Take, which
 * latches a failure flag so later reads return 0; Seek sets the same flag. CLeWriter appends bytes
 * low byte first, and floats travel as their bit patterns. ReadWholeFile reads regular files of up
 * to 2^31 bytes through CReadOnlyFile; WriteFileReplacing writes and syncs a temporary file, then
 * renames it over the target.
 */
#include "lestream.h"

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

bool CLeReader::Take(size_t count)
{
    // Comparing count with m_Size - m_Pos instead of m_Pos + count with m_Size keeps a huge count
    // from wrapping around; m_Pos never exceeds m_Size, so the subtraction cannot underflow.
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
    // Byte 0 is the low byte: bytes 0x34 0x12 give 0x1234.
    uint16_t v = static_cast<uint16_t>(m_pData[m_Pos] | (m_pData[m_Pos + 1] << 8));
    m_Pos += 2;
    return v;
}

uint32_t CLeReader::ReadU32()
{
    if (!Take(4))
        return 0;
    uint32_t v = 0;
    // Starts at byte 3 and shifts it upward, so byte 0 ends in the low eight bits.
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | m_pData[m_Pos + i];
    m_Pos += 4;
    return v;
}

void CLeReader::ReadBytes(void* target, size_t count)
{
    if (!Take(count))
        return;
    // Skips memcpy for zero bytes, where target or the data pointer may be null.
    if (count > 0)
        std::memcpy(target, m_pData + m_Pos, count);
    m_Pos += count;
}

void CLeReader::Seek(size_t pos)
{
    // A failed reader stays failed; seeking to m_Size itself is allowed and leaves Left() at 0.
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

// O_CLOEXEC keeps the descriptor from passing into programs started with exec.
CReadOnlyFile::CReadOnlyFile(const char* path) : m_Fd(open(path, O_RDONLY | O_CLOEXEC))
{
    struct stat info {};
    // Only regular files are kept open, so directories and devices leave the object closed with
    // size 0.
    if (m_Fd >= 0 && fstat(m_Fd, &info) == 0 && S_ISREG(info.st_mode)) {
        m_Size = static_cast<uint64_t>(info.st_size);
        return;
    }
    if (m_Fd >= 0)
        close(m_Fd);
    m_Fd = -1;
}

CReadOnlyFile::~CReadOnlyFile()
{
    if (m_Fd >= 0)
        close(m_Fd);
}

bool CReadOnlyFile::ReadAt(uint64_t offset, void* target, size_t count) const
{
    // Refuses ranges past the size seen at open, checked without computing offset + count.
    if (m_Fd < 0 || offset > m_Size || count > m_Size - offset)
        return false;
    auto* p = static_cast<unsigned char*>(target);
    while (count > 0) {
        // pread may return fewer bytes than asked; the loop goes on from where it stopped, and 0
        // or an error ends it with false.
        const ssize_t n = pread(m_Fd, p, count, static_cast<off_t>(offset));
        if (n <= 0)
            return false;
        p += n;
        offset += static_cast<uint64_t>(n);
        count -= static_cast<size_t>(n);
    }
    return true;
}

bool WriteFileReplacing(const char* path, const std::vector<unsigned char>& bytes)
{
    // mkstemp replaces the six X characters in place, so tmp must be writable; the temporary sits
    // in path's directory for the rename.
    std::string tmp = std::string(path) + ".XXXXXX";
    const int fd = mkstemp(tmp.data());
    if (fd < 0)
        return false;
    // mkstemp creates the file with mode 0600; this gives it 0644 before it replaces path.
    bool ok = fchmod(fd, 0644) == 0;
    size_t done = 0;
    while (ok && done < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0)
            ok = false;
        else
            done += static_cast<size_t>(n);
    }
    // fsync and close run even after a failed write, so the descriptor is always closed; the &&
    // keeps an earlier failure.
    ok = fsync(fd) == 0 && ok;
    ok = close(fd) == 0 && ok;
    if (ok)
        ok = std::rename(tmp.c_str(), path) == 0;
    // On any failure the temporary is removed and path keeps its old contents.
    if (!ok)
        unlink(tmp.c_str());
    return ok;
}

float CLeReader::ReadF32()
{
    const uint32_t bits = ReadU32();
    float v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

double CLeReader::ReadF64()
{
    // Low word first, the order WriteF64 writes.
    const uint64_t low = ReadU32();
    const uint64_t high = ReadU32();
    const uint64_t bits = low | (high << 32);
    double v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

void CLeWriter::WriteF32(float v)
{
    uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    WriteU32(bits);
}

void CLeWriter::WriteF64(double v)
{
    uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    WriteU32(static_cast<uint32_t>(bits));
    WriteU32(static_cast<uint32_t>(bits >> 32));
}

bool ReadWholeFile(const char* path, std::vector<unsigned char>& bytes)
{
    if (!path)
        return false;
    CReadOnlyFile file(path);
    // Files over 2^31 bytes are refused, which bounds the vector's size.
    if (!file.IsOpen() || file.Size() > (uint64_t{1} << 31))
        return false;
    bytes.resize(static_cast<size_t>(file.Size()));
    // An empty file succeeds without a read, since bytes.data() may be null.
    return bytes.empty() || file.ReadAt(0, bytes.data(), bytes.size());
}
