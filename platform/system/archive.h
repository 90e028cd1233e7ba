#pragma once
// Little-endian binary archive, byte-compatible with the files the machine folders already hold.
// A store archive appends to a byte buffer; a load archive reads from one. Reads past the end do not throw:
// they return zero values and set a sticky failure flag that the loader checks once (IsOk) before it
// takes the values it read.
#include <cstdint>
#include <string>
#include <vector>

class CArchive {
public:
    CArchive() = default;                                  // store mode
    explicit CArchive(std::vector<uint8_t> bytes);         // load mode

    bool IsStoring() const { return m_bStoring; }
    bool IsLoading() const { return !m_bStoring; }

    void WriteByte(uint8_t v);
    void WriteUInt16(uint16_t v);
    void WriteInt(int32_t v);
    void WriteUInt32(uint32_t v);
    void WriteColor(uint32_t v) { WriteUInt32(v); }
    void WriteDouble(double v);
    void WriteBool(bool v) { WriteByte(v ? 1 : 0); }
    // Text in UTF-8, stored as GBK with the length prefix (1 byte; 0xFF + 16 bit; 0xFF 0xFFFF + 32 bit).
    void WriteString(const std::string& utf8);
    // GBK bytes stored as they are, with the same length prefix.
    void WriteRawString(const std::string& gbk);

    uint8_t ReadByte();
    uint16_t ReadUInt16();
    int32_t ReadInt();
    uint32_t ReadUInt32();
    uint32_t ReadColor() { return ReadUInt32(); }
    double ReadDouble();
    bool ReadBool() { return ReadByte() != 0; }
    // Reads either string form (GBK or the 0xFF 0xFFFE UTF-16 form) and returns UTF-8.
    std::string ReadString();

    bool IsOk() const { return m_bOk; }
    bool AtEnd() const { return m_Pos >= m_Bytes.size(); }
    size_t Remaining() const { return m_Bytes.size() - m_Pos; }
    const std::vector<uint8_t>& Bytes() const { return m_Bytes; }

private:
    bool Take(void* out, size_t n);
    uint32_t ReadLengthPrefix(bool& bUtf16Marker);
    uint32_t ReadStringLength(bool& bUtf16);

    std::vector<uint8_t> m_Bytes;
    size_t m_Pos = 0;
    bool m_bStoring = true;
    bool m_bOk = true;
};
