#pragma once
// One-pixel lines and spans written straight into a 32-bit image, the way the classic device context draws
// them: a line covers its first point and stops one pixel short of its last, so the segments of a polyline
// meet without overlapping and a drawing made twice in XOR mode leaves the image as it was. Lines are clipped
// in double precision first, so any coordinate (however far outside, or not a number) is safe.
#include <cstdint>

class CPixelRaster {
public:
    enum Op { OP_COPY, OP_XOR, OP_NOT, OP_NOP };

    // `bits` holds `height` rows of `stride` bytes of 0xAARRGGBB pixels.
    CPixelRaster(uint32_t* bits, int width, int height, int stride);

    void SetOp(Op op, uint32_t rgb);
    // Dash pattern as `count` alternating on/off lengths in pixels (the array must outlive its use);
    // count 0: solid.
    void SetPattern(const int* pattern, int count);
    // Restarts the dash pattern (a new polyline begins).
    void ResetPattern() { m_PatternPos = 0; }

    // The line from (x0, y0) towards (x1, y1), device pixels, last pixel left out.
    void Line(double x0, double y0, double x1, double y1);
    // Pixels x0..x1 (inclusive) of row y, clipped to the image; the dash pattern does not apply.
    void Span(int x0, int x1, int y);
    void FillRect(int left, int top, int right, int bottom);  // right and bottom exclusive

    // Cuts the segment to the box [minX, maxX] x [minY, maxY]; false when nothing of it lies inside.
    static bool ClipSegment(double& x0, double& y0, double& x1, double& y1, double minX, double minY,
                            double maxX, double maxY);

private:
    void Plot(int x, int y);
    bool PatternOn();

    uint32_t* m_pBits;
    int m_Width;
    int m_Height;
    int m_StridePx;
    Op m_Op = OP_COPY;
    uint32_t m_Rgb = 0;
    const int* m_pPattern = nullptr;
    int m_PatternCnt = 0;
    int m_PatternLen = 0;
    int m_PatternPos = 0;
};
