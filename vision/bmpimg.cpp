/*
 * Keeps an image as a BMP-style header block plus one pixel buffer stored bottom row first, and
 * moves it to and from BMP files. Every filled image ends up in Adopt, directly from ReadBmp and
 * CreateGrayFrom or through Allocate. Adopt takes over the header block and the pixel buffer, then
 * rebuilds the row table and palette pointer from the header's height and bit count. GetRowPtr
 * turns caller rows, counted from the top, into storage rows through that table. The domain of row
 * runs is kept apart: Release drops it, while ReleasePixels and Adopt leave it alone.
 */
#include "bmpimg.h"

#include "lestream.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>

namespace {

constexpr int kInfoHeaderSize = 40;
constexpr int kFileHeaderSize = 14;
// Entries of the 8-bit colour table, 4 bytes each, so the table adds 1024 bytes after the 40-byte
// header.
constexpr int kGreyEntries = 256;
constexpr uint16_t kBmpSignature = 0x4D42;  // "BM"

// 40 bytes for 1- and 24-bit images, 40 + 1024 = 1064 for 8-bit ones.
size_t HeaderBlockSize(int bitCount)
{
    return kInfoHeaderSize + (bitCount == 8 ? 4 * kGreyEntries : 0);
}

// Entry i gets i in all three colour bytes and 0 in the fourth, so pixel value i shows as grey
// level i.
void WriteGreyRamp(unsigned char* table)
{
    for (int i = 0; i < kGreyEntries; ++i) {
        table[4 * i] = table[4 * i + 1] = table[4 * i + 2] = static_cast<unsigned char>(i);
        table[4 * i + 3] = 0;
    }
}

BmpInfoHeader NormalisedHeader(int height, int width, int bitCount, int stride)
{
    BmpInfoHeader h{};
    h.biSize = kInfoHeaderSize;
    h.biWidth = width;
    h.biHeight = height;
    h.biPlanes = 1;
    h.biBitCount = static_cast<uint16_t>(bitCount);
    // Counts the padded stride, so height 3 with stride 12 gives 36.
    h.biSizeImage = static_cast<uint32_t>(height) * static_cast<uint32_t>(stride);
    // 2 for 1 bit, 256 for 8 bits, 16777216 for 24 bits; the shift is skipped from 32 bits on,
    // where it would be undefined.
    h.biClrUsed = h.biClrImportant = bitCount >= 32 ? 0u : (1u << bitCount);
    return h;
}

// The block size follows the header's own bit count, and the grey table starts at offset 40 only
// for 8 bits.
std::unique_ptr<unsigned char[]> NewHeaderBlock(const BmpInfoHeader& h)
{
    auto block = std::make_unique<unsigned char[]>(HeaderBlockSize(h.biBitCount));
    std::memcpy(block.get(), &h, sizeof h);
    if (h.biBitCount == 8)
        WriteGreyRamp(block.get() + kInfoHeaderSize);
    return block;
}

// Pixel block size, or -1 when it does not fit in 2^31 bytes. Tested before multiplying: a file's height and
// 24-bit stride can each be near 2^31 and 2^33, whose product leaves even 64 bits.
int64_t PixelBytes(int64_t height, int64_t stride)
{
    // Stride 0 (width 0) gives 0 bytes for any non-negative height; with stride 4 the largest
    // height allowed is 536870911.
    if (height < 0 || stride < 0 || (stride > 0 && height > INT_MAX / stride))
        return -1;
    return height * stride;
}

// Only the signature and pixel offset are kept from the 14-byte file header.
struct BmpFileHeaders {
    uint16_t signature = 0;
    uint32_t pixelOffset = 0;
    BmpInfoHeader info{};
};

// Reads the 54 header bytes in file order. A short read is not checked here, so the caller must
// test the reader's Failed flag before trusting any field.
BmpFileHeaders ReadHeaders(CLeReader& in)
{
    BmpFileHeaders h;
    h.signature = in.ReadU16();
    in.ReadU32();  // file size: not trusted
    in.ReadU32();  // reserved
    h.pixelOffset = in.ReadU32();
    h.info.biSize = in.ReadU32();
    h.info.biWidth = in.ReadI32();
    h.info.biHeight = in.ReadI32();
    h.info.biPlanes = in.ReadU16();
    h.info.biBitCount = in.ReadU16();
    h.info.biCompression = in.ReadU32();
    h.info.biSizeImage = in.ReadU32();
    h.info.biXPelsPerMeter = in.ReadI32();
    h.info.biYPelsPerMeter = in.ReadI32();
    h.info.biClrUsed = in.ReadU32();
    h.info.biClrImportant = in.ReadU32();
    return h;
}

// Swaps row top with row bottom, moving inward, to turn a top-down buffer into bottom-up order.
// The middle row of an odd height stays where it is, and heights 0 and 1 do nothing.
void FlipRows(unsigned char* pixels, int height, size_t stride)
{
    std::vector<unsigned char> swap(stride);
    for (int top = 0, bottom = height - 1; top < bottom; ++top, --bottom) {
        unsigned char* a = pixels + static_cast<size_t>(top) * stride;
        unsigned char* b = pixels + static_cast<size_t>(bottom) * stride;
        std::memcpy(swap.data(), a, stride);
        std::memcpy(a, b, stride);
        std::memcpy(b, swap.data(), stride);
    }
}

// ReadBmp accepts only these depths.
bool SupportedDepth(int bitCount)
{
    return bitCount == 1 || bitCount == 8 || bitCount == 24;
}

}  // namespace

CBMPImg::~CBMPImg()
{
    Release();
}

// Rounds each row up to whole 32-bit words. 24 bits at width 5 is 120 bits, which becomes 4 words,
// or 16 bytes; 1 bit at width 10 becomes 4 bytes.
int CBMPImg::StrideOf(int bitCount, int width)
{
    // Computed in 64 bits so a large width cannot overflow before the INT_MAX test.
    const int64_t stride = ((static_cast<int64_t>(bitCount) * width + 31) / 32) * 4;
    if (stride > INT_MAX)
        throw std::bad_alloc();
    return static_cast<int>(stride);
}

// Leaves the domain in place so that Adopt can reuse this step.
void CBMPImg::ReleasePixels()
{
    m_Header.reset();
    m_Pixels.reset();
    m_Rows.clear();
    m_Stride = 0;
    m_PaletteCount = 0;
    m_pPalette = nullptr;
}

void CBMPImg::Release()
{
    ReleasePixels();
    ClearDomain();
}

// Precondition: the header's biHeight is not negative, and pixels holds biHeight x stride bytes.
void CBMPImg::Adopt(std::unique_ptr<unsigned char[]> header, std::unique_ptr<unsigned char[]> pixels, int stride)
{
    ReleasePixels();
    m_Header = std::move(header);
    m_Pixels = std::move(pixels);
    m_Stride = stride;
    // The palette pointer points into m_Header itself, so it lives exactly as long as the header
    // block.
    const auto* h = reinterpret_cast<const BmpInfoHeader*>(m_Header.get());
    m_PaletteCount = h->biBitCount == 8 ? kGreyEntries : 0;
    m_pPalette = m_PaletteCount ? m_Header.get() + kInfoHeaderSize : nullptr;
    // Storage row i starts at i x stride, so m_Rows[0] is the bottom row.
    m_Rows.resize(static_cast<size_t>(h->biHeight));
    for (size_t i = 0; i < m_Rows.size(); ++i)
        m_Rows[i] = m_Pixels.get() + i * static_cast<size_t>(stride);
}

// Example: height 2, width 3, 8 bits gives stride 4, 8 pixel bytes and a 1064-byte header block.
int CBMPImg::Allocate(int height, int width, int bitCount)
{
    height = std::max(height, 0);
    width = std::max(width, 0);
    const int stride = StrideOf(bitCount, width);
    const int64_t bytes = PixelBytes(height, stride);
    if (bytes < 0)
        throw std::bad_alloc();
    // Both buffers are built before Release. If StrideOf, PixelBytes or the allocation throws, the
    // current image stays as it was.
    auto header = NewHeaderBlock(NormalisedHeader(height, width, bitCount, stride));
    // make_unique value-initialises the array, so the new image is zero-filled.
    auto pixels = std::make_unique<unsigned char[]>(static_cast<size_t>(bytes));
    Release();
    Adopt(std::move(header), std::move(pixels), stride);
    return 1;
}

// Copying onto itself only clears the domain. A source without a header leaves this image empty.
void CBMPImg::CopyFrom(const CImg& source)
{
    if (&source == this) {
        ClearDomain();
        return;
    }
    const BmpInfoHeader* h = source.GetInfoHeader();
    if (!h) {
        Release();
        return;
    }
    const int height = h->biHeight;
    Allocate(height, h->biWidth, h->biBitCount);
    const int sourceStride = source.GetStride();
    // Copies only as many bytes as both strides hold; source rows that come back null stay zero.
    const size_t bytes = static_cast<size_t>(std::min(m_Stride, sourceStride));
    for (int i = 0; i < height; ++i) {
        // Caller row height-1-i is storage row i of a bottom-up source, so storage order is kept.
        const unsigned char* row = source.GetRowPtr(height - 1 - i);
        if (row)
            std::memcpy(m_Rows[static_cast<size_t>(i)], row, bytes);
    }
}

// rows[y] is the caller's row y, counted from the top, and width bytes of it are copied. A null
// array or a null entry leaves that part zero.
void CBMPImg::CreateFromRows(unsigned char** rows, const int& height, const int& width)
{
    Allocate(height, width, 8);
    // Re-read after Allocate because negative sizes were turned into 0.
    const int h = GetHeight();
    for (int y = 0; rows && y < h; ++y)
        if (rows[y])
            std::memcpy(GetRowPtr(y), rows[y], static_cast<size_t>(GetWidth()));
}

// The buffer is packed with width bytes per row and no padding, so row y starts at y x width.
void CBMPImg::CreateFromGrayBuffer(const unsigned char* buffer, const int& height, const int& width)
{
    Allocate(height, width, 8);
    const size_t w = static_cast<size_t>(GetWidth());
    for (int y = 0; buffer && y < GetHeight(); ++y)
        std::memcpy(GetRowPtr(y), buffer + static_cast<size_t>(y) * w, w);
}

// Each row is 3 x width bytes, copied as given with no change of channel order.
void CBMPImg::CreateFromRgbBuffer(const unsigned char* buffer, const int& height, const int& width)
{
    Allocate(height, width, 24);
    const size_t bytes = 3 * static_cast<size_t>(GetWidth());
    for (int y = 0; buffer && y < GetHeight(); ++y)
        std::memcpy(GetRowPtr(y), buffer + static_cast<size_t>(y) * bytes, bytes);
}

// Returns 0 and changes nothing for a null source or one without a header.
int CBMPImg::CreateGrayFrom(const CImg* source)
{
    if (!source || !source->GetInfoHeader())
        return 0;
    const int height = source->GetHeight();
    const int width = source->GetWidth();
    // Built in a separate image so that source may be this object: every pixel is read before
    // Release frees it.
    CBMPImg grey;
    grey.Allocate(height, width, 8);
    const bool rgb = source->GetBitCount() == 24;
    for (int y = 0; y < height; ++y) {
        const unsigned char* in = source->GetRowPtr(y);
        unsigned char* out = grey.GetRowPtr(y);
        for (int x = 0; x < width; ++x) {
            if (!rgb) {
                out[x] = source->GetGrayPixel(x, y);
                continue;
            }
            const unsigned char* p = in + 3 * x;
            // Bytes (10, 20, 30) give 0.30 x 10 + 0.59 x 20 + 0.11 x 30 = 18.1, which is truncated
            // to 18.
            out[x] = static_cast<unsigned char>(0.59 * p[1] + 0.30 * p[0] + 0.11 * p[2]);
        }
    }
    // Release also drops the domain.
    Release();
    Adopt(std::move(grey.m_Header), std::move(grey.m_Pixels), grey.m_Stride);
    return 1;
}

unsigned int CBMPImg::GetPixelRgb(int x, int y) const
{
    // Any other depth throws a string literal before the bounds test. An image without a header
    // has bit count 0, so it throws too.
    const int bits = GetBitCount();
    if (bits != 1 && bits != 8 && bits != 24)
        throw "not support now";
    if (x < 0 || x >= GetWidth())
        return 0;
    const unsigned char* row = GetRowPtr(y);
    if (!row)
        return 0;
    // Multiplying by 0x010101 repeats the byte in all three lanes, so 0x80 becomes 0x808080.
    if (bits == 8)
        return row[x] * 0x010101u;
    if (bits == 24) {
        const unsigned char* p = row + 3 * x;
        // Byte 0 goes to bits 16-23, byte 1 to bits 8-15 and byte 2 to bits 0-7.
        return (static_cast<unsigned int>(p[0]) << 16) | (p[1] << 8) | p[2];
    }
    // 1-bit images carry no colour table here: a set bit is white.
    return (row[x / 8] >> (7 - x % 8)) & 1 ? 0xFFFFFFu : 0u;
}

unsigned char CBMPImg::GetGrayPixel(int x, int y) const
{
    const unsigned int c = GetPixelRgb(x, y);
    const unsigned int lo = c & 0xFF;
    const unsigned int mid = (c >> 8) & 0xFF;
    const unsigned int hi = (c >> 16) & 0xFF;
    // Equal lanes, as from 8- and 1-bit images, are returned as they are.
    if (lo == mid && mid == hi)
        return static_cast<unsigned char>(lo);
    // Weights 0.59 on the middle lane, 0.30 on the low lane and 0.11 on the high lane, truncated.
    return static_cast<unsigned char>(0.59 * mid + 0.30 * lo + 0.11 * hi);
}

// With height 4, y 0 maps to m_Rows[3]. Returns null outside 0 to height-1 and for an empty image.
unsigned char* CBMPImg::GetRowPtr(const int& y) const
{
    const int height = static_cast<int>(m_Rows.size());
    if (y < 0 || y >= height)
        return nullptr;
    return m_Rows[static_cast<size_t>(height - 1 - y)];
}

BmpInfoHeader* CBMPImg::GetInfoHeader() const
{
    return reinterpret_cast<BmpInfoHeader*>(m_Header.get());
}

// These three getters return 0 while no header is held.
int CBMPImg::GetWidth() const
{
    return m_Header ? GetInfoHeader()->biWidth : 0;
}

int CBMPImg::GetHeight() const
{
    return m_Header ? GetInfoHeader()->biHeight : 0;
}

int CBMPImg::GetBitCount() const
{
    return m_Header ? GetInfoHeader()->biBitCount : 0;
}

// Returns 0 and leaves the image unchanged on every failure, because Adopt runs only once all
// checks and reads have passed. The domain is not cleared.
int CBMPImg::ReadBmp(const char* path)
{
    if (!path)
        return 0;
    const CReadOnlyFile file(path);
    // 14 bytes of file header plus the 40-byte information header.
    unsigned char head[kFileHeaderSize + kInfoHeaderSize] = {};
    if (!file.IsOpen() || !file.ReadAt(0, head, sizeof head))
        return 0;
    CLeReader in(head, sizeof head);
    BmpFileHeaders h = ReadHeaders(in);
    BmpInfoHeader& info = h.info;
    // INT_MIN is refused because negating it would overflow. The pixel offset must lie past the
    // two headers.
    if (in.Failed() || h.signature != kBmpSignature || info.biSize < kInfoHeaderSize ||
        !SupportedDepth(info.biBitCount) || info.biCompression != 0 || info.biWidth <= 0 ||
        info.biHeight == 0 || info.biHeight == INT_MIN ||
        h.pixelOffset < static_cast<uint64_t>(kFileHeaderSize) + info.biSize)
        return 0;
    // A negative height marks rows stored top row first.
    const bool topDown = info.biHeight < 0;
    const int height = topDown ? -info.biHeight : info.biHeight;
    // Same rounding as StrideOf, but kept in 64 bits without throwing, so an oversized file
    // returns 0 instead.
    const int64_t stride = ((static_cast<int64_t>(info.biBitCount) * info.biWidth + 31) / 32) * 4;
    const int64_t bytes = PixelBytes(height, stride);
    // The whole pixel block must lie inside the file.
    if (bytes < 0 || h.pixelOffset + static_cast<uint64_t>(bytes) > file.Size())
        return 0;
    // Left uninitialised because ReadAt fills it completely.
    auto pixels = std::unique_ptr<unsigned char[]>(new unsigned char[static_cast<size_t>(bytes)]);
    if (!file.ReadAt(h.pixelOffset, pixels.get(), static_cast<size_t>(bytes)))
        return 0;
    // The file's colour table is not read: NewHeaderBlock gives 8-bit images the grey ramp.
    if (topDown)
        FlipRows(pixels.get(), height, static_cast<size_t>(stride));

    // Kept as read, except that extended headers are stored as the 40-byte form and rows bottom-up.
    info.biSize = kInfoHeaderSize;
    // The cast of stride to int below fits, because PixelBytes limited height x stride to INT_MAX
    // with a height of at least 1.
    info.biHeight = height;
    Adopt(NewHeaderBlock(info), std::move(pixels), static_cast<int>(stride));
    return 1;
}

// Output layout: 14-byte file header, 40-byte header, 1024-byte table for 8 bits only, then the
// pixels. For an 8-bit 2 x 3 image that is offset 1078 and file size 1086; 1- and 24-bit images
// use offset 54.
int CBMPImg::WriteBmp(const char* path) const
{
    if (!m_Header || !path)
        return 0;
    const size_t pixelBytes = m_Rows.size() * static_cast<size_t>(m_Stride);
    const uint32_t pixelOffset = static_cast<uint32_t>(kFileHeaderSize + kInfoHeaderSize + 4 * m_PaletteCount);
    std::vector<unsigned char> bytes;
    bytes.reserve(pixelOffset + pixelBytes);
    CLeWriter out(bytes);
    out.WriteU16(kBmpSignature);
    out.WriteU32(static_cast<uint32_t>(pixelOffset + pixelBytes));
    out.WriteU16(0);
    out.WriteU16(0);
    out.WriteU32(pixelOffset);
    out.WriteBytes(m_Header.get(), kInfoHeaderSize);
    if (m_pPalette)
        out.WriteBytes(m_pPalette, 4 * static_cast<size_t>(m_PaletteCount));
    out.WriteBytes(m_Pixels.get(), pixelBytes);
    return WriteFileReplacing(path, bytes) ? 1 : 0;
}

// Runs are clipped against the current size, so set the domain after the image exists. Runs on
// rows outside the image, or lying wholly left or right of it, are dropped; the rest are clamped
// to columns 0..width-1. With width 100, run -5..120 becomes 0..99.
int CBMPImg::SetDomain(const RegionRun* runs, int count)
{
    // Invalid input returns 0 and keeps the old domain.
    if (count <= 0 || !runs)
        return 0;
    const int width = GetWidth();
    const int height = GetHeight();
    auto domain = std::make_unique<RegionRun[]>(static_cast<size_t>(count));
    int kept = 0;
    for (int i = 0; i < count; ++i) {
        RegionRun r = runs[i];
        if (r.row < 0 || r.row >= height)
            continue;
        if (r.first >= width || r.last < 0)
            continue;
        r.first = static_cast<int16_t>(std::max<int>(r.first, 0));
        r.last = static_cast<int16_t>(std::min<int>(r.last, width - 1));
        domain[static_cast<size_t>(kept++)] = r;
    }
    // Returns 1 even when every run was dropped, which gives a non-null domain with count 0.
    m_Domain = std::move(domain);
    m_DomainCount = kept;
    return 1;
}

void CBMPImg::ClearDomain()
{
    m_Domain.reset();
    m_DomainCount = 0;
}

// The array stays owned by the image and is valid until SetDomain, ClearDomain, Release or
// Allocate replaces or drops it.
void CBMPImg::GetDomain(RegionRun** runs, int* count) const
{
    if (runs)
        *runs = m_Domain.get();
    if (count)
        *count = m_DomainCount;
}
