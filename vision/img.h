// CImg: the exported image interface. Its only implementation (CBMPImg, not exported) keeps the pixels like the
// pixel part of a BMP file: an information header, for 8-bit images a grey colour table, then bottom-up rows padded
// to a stride of a multiple of four bytes. Images come from create_image / create_gray_image (imageops.h) and are
// released through the virtual destructor.
#pragma once

#include "lvxdefs.h"

// The 40-byte BMP information header, little-endian on disk and in memory.
struct BmpInfoHeader {
    uint32_t biSize;          // 40 for every image this library makes or reads
    int32_t biWidth;          // pixels
    int32_t biHeight;         // pixels, positive: rows are stored bottom-up
    uint16_t biPlanes;        // 1
    uint16_t biBitCount;      // 1 (read only), 8 or 24
    uint32_t biCompression;   // 0: uncompressed
    uint32_t biSizeImage;     // height x stride bytes
    int32_t biXPelsPerMeter;
    int32_t biYPelsPerMeter;
    uint32_t biClrUsed;       // 1 << bit count for images made here
    uint32_t biClrImportant;
};
static_assert(sizeof(BmpInfoHeader) == 40, "BMP information header is 40 bytes");

// Image interface. Row y = 0 is the top row; GetRowPtr(y) points at its first byte. Pixels outside the image
// read as 0. The domain is a list of runs that restricts some operators; it is independent of the pixels.
class LVX_API CImg {
public:
    CImg();
    CImg(const CImg& other);             // copies nothing: the interface holds no data
    CImg& operator=(const CImg& other);  // does nothing
    virtual ~CImg();

    // Creation: each drops everything (domain included) and makes a new image.
    // 8-bit image; image row i takes the first width bytes of rows[i].
    virtual void CreateFromRows(unsigned char** rows, const int& height, const int& width) = 0;
    // 8-bit image; image row i takes bytes i x width .. (i + 1) x width - 1 of buffer.
    virtual void CreateFromGrayBuffer(const unsigned char* buffer, const int& height, const int& width) = 0;
    // 24-bit image; image row i takes 3 x width bytes from 3 x i x width on, unchanged.
    virtual void CreateFromRgbBuffer(const unsigned char* buffer, const int& height, const int& width) = 0;
    // 8-bit grey image of a 24-bit source: trunc(0.30 b0 + 0.59 b1 + 0.11 b2) of the bytes in memory order.
    // Sources of other depths are converted with GetGrayPixel. Returns 0 for a source without pixels.
    virtual int CreateGrayFrom(const CImg* source) = 0;

    // Pixel access. GetPixelRgb: 8-bit v gives v x 0x010101; 24-bit bytes b0 b1 b2 give b0 << 16 | b1 << 8 | b2;
    // 1-bit gives 0xFFFFFF for a set bit. Throws the const char* "not support now" for other bit counts.
    virtual unsigned int GetPixelRgb(int x, int y) const = 0;
    // Grey value: the common value of a grey colour, else trunc(0.59 mid + 0.30 lo + 0.11 hi) of GetPixelRgb.
    virtual unsigned char GetGrayPixel(int x, int y) const = 0;
    // First byte of image row y, or null when y is outside the image.
    virtual unsigned char* GetRowPtr(const int& y) const = 0;

    virtual int GetStride() const = 0;     // bytes per stored row, a multiple of 4
    virtual int GetWidth() const = 0;
    virtual int GetHeight() const = 0;
    virtual int GetBitCount() const = 0;
    // The information header, with the colour table (4 bytes an entry) behind it for 8-bit images; null for an
    // image without pixels.
    virtual BmpInfoHeader* GetInfoHeader() const = 0;
    virtual unsigned char* GetPixels() const = 0;  // the pixel block, bottom row first

    // Reads a BMP file (1, 8 or 24 bit, uncompressed, bottom-up or top-down). Returns 0 and keeps the image when
    // the file cannot be read or is not such a BMP file. The domain is kept.
    virtual int ReadBmp(const char* path) = 0;
    // Writes the image as a BMP file through a temporary file renamed over path. Returns 0 when the image has no
    // pixels or the file could not be written completely (path is then untouched).
    virtual int WriteBmp(const char* path) const = 0;

    // Sets the domain to the runs clipped to the image (runs outside are dropped). count 0 returns 0 and keeps
    // the current domain; otherwise returns 1, even when no run is kept (an empty domain).
    virtual int SetDomain(const RegionRun* runs, int count) = 0;
    virtual void ClearDomain() = 0;
    // *runs receives the image's own domain array (null when the image has no domain), *count its run count.
    virtual void GetDomain(RegionRun** runs, int* count) const = 0;
};
