// CBMPImg: the library's image, an in-memory bitmap laid out like the pixel part of a BMP file.
// Internal to the library; callers see it as CImg.
#pragma once

#include "img.h"

#include <memory>
#include <vector>

class CBMPImg : public CImg {
public:
    CBMPImg() = default;
    ~CBMPImg() override;

    // Drops everything (domain included) and makes a zero-filled image with the normalised header: size 40,
    // planes 1, no compression, image size height x stride, colours used 1 << bit count, the grey colour table for
    // 8 bits. Negative sizes count as 0. Throws std::bad_alloc when the pixels would not fit in 2^31 bytes.
    int Allocate(int height, int width, int bitCount);
    // Drops header, pixels, rows and domain.
    void Release();
    // Becomes a copy of source's pixels with a normalised header; the domain is dropped and not copied.
    void CopyFrom(const CImg& source);

    void CreateFromRows(unsigned char** rows, const int& height, const int& width) override;
    void CreateFromGrayBuffer(const unsigned char* buffer, const int& height, const int& width) override;
    void CreateFromRgbBuffer(const unsigned char* buffer, const int& height, const int& width) override;
    int CreateGrayFrom(const CImg* source) override;

    unsigned int GetPixelRgb(int x, int y) const override;
    unsigned char GetGrayPixel(int x, int y) const override;
    unsigned char* GetRowPtr(const int& y) const override;

    int GetStride() const override { return m_Stride; }
    int GetWidth() const override;
    int GetHeight() const override;
    int GetBitCount() const override;
    BmpInfoHeader* GetInfoHeader() const override;
    unsigned char* GetPixels() const override { return m_Pixels.get(); }

    int ReadBmp(const char* path) override;
    int WriteBmp(const char* path) const override;

    int SetDomain(const RegionRun* runs, int count) override;
    void ClearDomain() override;
    void GetDomain(RegionRun** runs, int* count) const override;

    static int StrideOf(int bitCount, int width);

private:
    void ReleasePixels();
    // Takes over a complete set of pixel buffers (the domain is left as it is).
    void Adopt(std::unique_ptr<unsigned char[]> header, std::unique_ptr<unsigned char[]> pixels, int stride);

    std::unique_ptr<unsigned char[]> m_Header;  // information header, colour table behind it for 8 bits
    std::unique_ptr<unsigned char[]> m_Pixels;  // height x stride bytes, storage row 0 (bottom) first
    std::vector<unsigned char*> m_Rows;         // m_Rows[i] = pixels + i x stride
    int m_Stride = 0;
    int m_PaletteCount = 0;                     // 256 for 8-bit images, else 0
    unsigned char* m_pPalette = nullptr;        // inside m_Header for 8-bit images
    int m_DomainCount = 0;
    std::unique_ptr<RegionRun[]> m_Domain;      // null: no domain; non-null with count 0: empty domain
};
