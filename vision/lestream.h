// Little-endian byte reading and writing for the BMP files and region buffers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Reads little-endian values from a byte range. The first read past the end marks the reader as failed; from then
// on every read returns 0, so a caller reads a whole header and checks Failed() once.
class CLeReader {
public:
    CLeReader(const unsigned char* data, size_t size) : m_pData(data), m_Size(size) {}

    uint8_t ReadU8();
    uint16_t ReadU16();
    uint32_t ReadU32();
    int16_t ReadI16() { return static_cast<int16_t>(ReadU16()); }
    int32_t ReadI32() { return static_cast<int32_t>(ReadU32()); }
    float ReadF32();
    double ReadF64();
    size_t Left() const { return m_Pos <= m_Size ? m_Size - m_Pos : 0; }
    // Copies count bytes into target; fails (target untouched) when fewer are left.
    void ReadBytes(void* target, size_t count);
    void Seek(size_t pos);
    size_t Pos() const { return m_Pos; }
    bool Failed() const { return m_bFailed; }

private:
    bool Take(size_t count);

    const unsigned char* m_pData;
    size_t m_Size;
    size_t m_Pos = 0;
    bool m_bFailed = false;
};

// Appends little-endian values to a byte vector.
class CLeWriter {
public:
    explicit CLeWriter(std::vector<unsigned char>& out) : m_Out(out) {}

    void WriteU8(uint8_t v) { m_Out.push_back(v); }
    void WriteU16(uint16_t v);
    void WriteU32(uint32_t v);
    void WriteI16(int16_t v) { WriteU16(static_cast<uint16_t>(v)); }
    void WriteI32(int32_t v) { WriteU32(static_cast<uint32_t>(v)); }
    void WriteF32(float v);
    void WriteF64(double v);
    void WriteBytes(const void* data, size_t count);

private:
    std::vector<unsigned char>& m_Out;
};

// Reads a whole file opened read-only; false when it cannot be opened or read.
bool ReadWholeFile(const char* path, std::vector<unsigned char>& bytes);

// A file opened read-only, read at given offsets.
class CReadOnlyFile {
public:
    explicit CReadOnlyFile(const char* path);
    ~CReadOnlyFile();
    CReadOnlyFile(const CReadOnlyFile&) = delete;
    CReadOnlyFile& operator=(const CReadOnlyFile&) = delete;

    bool IsOpen() const { return m_Fd >= 0; }
    uint64_t Size() const { return m_Size; }
    // Reads exactly count bytes at offset; false when the file holds fewer or reading fails.
    bool ReadAt(uint64_t offset, void* target, size_t count) const;

private:
    int m_Fd = -1;
    uint64_t m_Size = 0;
};
// Writes bytes to a temporary file beside path and renames it over path. Returns false (path untouched) when any
// step fails.
bool WriteFileReplacing(const char* path, const std::vector<unsigned char>& bytes);
