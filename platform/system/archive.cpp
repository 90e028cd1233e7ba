/*
 * Stores values little-endian one byte at a time, so the bytes do not depend on the host's byte
 * order. It reads them back through Take, which turns every short read into zero bytes and a
 * failure that stays set. Strings are written in GBK behind a length prefix of variable size.
 * Reading also accepts the UTF-16 form that 0xFF 0xFFFE marks, and it returns both forms as UTF-8.
 */
#include "platform/system/archive.h"

#include "platform/system/gbkcodec.h"

#include <cstring>

// This is the only constructor that sets m_bStoring to false; the default one leaves it true
// (store mode).
CArchive::CArchive(std::vector<uint8_t> bytes) : m_Bytes(std::move(bytes)), m_bStoring(false) {}

void CArchive::WriteByte(uint8_t v) { m_Bytes.push_back(v); }

void CArchive::WriteUInt16(uint16_t v)
{
    // Low byte first.
    WriteByte(static_cast<uint8_t>(v & 0xFF));
    WriteByte(static_cast<uint8_t>(v >> 8));
}

void CArchive::WriteUInt32(uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        WriteByte(static_cast<uint8_t>(v >> (8 * i)));
}

void CArchive::WriteInt(int32_t v) { WriteUInt32(static_cast<uint32_t>(v)); }

void CArchive::WriteDouble(double v)
{
    uint64_t bits;
    // memcpy takes the double's bit pattern without breaking aliasing rules; the eight bytes are
    // then stored low byte first.
    std::memcpy(&bits, &v, sizeof bits);
    for (int i = 0; i < 8; ++i)
        WriteByte(static_cast<uint8_t>(bits >> (8 * i)));
}

void CArchive::WriteString(const std::string& utf8) { WriteRawString(Utf8ToGbk(utf8)); }

void CArchive::WriteRawString(const std::string& gbk)
{
    size_t n = gbk.size();
    // The values 0xFF, 0xFFFE and 0xFFFF are reserved in the prefix: 0xFF means more follows,
    // 0xFFFE marks UTF-16, and 0xFFFF means a 32-bit length. So 254 bytes give one byte, 0xFE,
    // while 255 bytes give 0xFF followed by 0xFF 0x00.
    if (n < 0xFF) {
        WriteByte(static_cast<uint8_t>(n));
    } else if (n < 0xFFFE) {
        WriteByte(0xFF);
        WriteUInt16(static_cast<uint16_t>(n));
    } else {
        WriteByte(0xFF);
        WriteUInt16(0xFFFF);
        WriteUInt32(static_cast<uint32_t>(n));
    }
    m_Bytes.insert(m_Bytes.end(), gbk.begin(), gbk.end());
}

bool CArchive::Take(void* out, size_t n)
{
    // Once a read has failed, every later read fails too, even with bytes left. The zeroed output
    // gives callers defined zero values.
    if (!m_bOk || Remaining() < n) {
        m_bOk = false;
        std::memset(out, 0, n);
        return false;
    }
    std::memcpy(out, m_Bytes.data() + m_Pos, n);
    m_Pos += n;
    return true;
}

uint8_t CArchive::ReadByte()
{
    uint8_t v;
    Take(&v, 1);
    return v;
}

uint16_t CArchive::ReadUInt16()
{
    uint8_t b[2];
    Take(b, 2);
    return static_cast<uint16_t>(b[0] | (b[1] << 8));
}

uint32_t CArchive::ReadUInt32()
{
    uint8_t b[4];
    Take(b, 4);
    return static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) | (static_cast<uint32_t>(b[2]) << 16) |
           (static_cast<uint32_t>(b[3]) << 24);
}

int32_t CArchive::ReadInt() { return static_cast<int32_t>(ReadUInt32()); }

double CArchive::ReadDouble()
{
    uint8_t b[8];
    Take(b, 8);
    uint64_t bits = 0;
    for (int i = 0; i < 8; ++i)
        bits |= static_cast<uint64_t>(b[i]) << (8 * i);
    double v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

uint32_t CArchive::ReadLengthPrefix(bool& bUtf16Marker)
{
    bUtf16Marker = false;
    // This mirrors WriteRawString: the bytes FF FF FF 10 00 00 00 give a length of 16.
    uint8_t b = ReadByte();
    if (b < 0xFF)
        return b;
    uint16_t w = ReadUInt16();
    if (w == 0xFFFE) {
        bUtf16Marker = true;
        // A zero length is returned with the marker; ReadStringLength then reads the real length.
        return 0;
    }
    if (w < 0xFFFF)
        return w;
    return ReadUInt32();
}

// The length prefix; 0xFF 0xFFFE marks UTF-16 text, whose length follows once more in the same scheme.
// A second marker is damage: the archive fails as on a short file.
uint32_t CArchive::ReadStringLength(bool& bUtf16)
{
    uint32_t n = ReadLengthPrefix(bUtf16);
    if (!bUtf16)
        return n;
    bool bSecondMarker = false;
    n = ReadLengthPrefix(bSecondMarker);
    if (bSecondMarker)
        m_bOk = false;
    return n;
}

std::string CArchive::ReadString()
{
    bool bUtf16 = false;
    uint32_t n = ReadStringLength(bUtf16);
    // A UTF-16 length counts code units of two bytes each.
    size_t bytes = bUtf16 ? size_t(n) * 2 : n;
    // m_bOk also catches a prefix that ran short, whose reads returned zeros. The whole body is
    // checked before any of it is used.
    if (!m_bOk || Remaining() < bytes) {
        m_bOk = false;
        return {};
    }
    const char* p = reinterpret_cast<const char*>(m_Bytes.data() + m_Pos);
    m_Pos += bytes;
    if (!bUtf16)
        return GbkToUtf8(std::string(p, bytes));
    std::u16string u(n, u'\0');
    for (uint32_t i = 0; i < n; ++i)
        u[i] = static_cast<char16_t>(static_cast<uint8_t>(p[2 * i]) | (static_cast<uint8_t>(p[2 * i + 1]) << 8));
    return Utf16ToUtf8(u);
}
