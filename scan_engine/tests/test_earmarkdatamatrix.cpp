// A 16 x 16 Data Matrix made by libdmtx, handed to the matrix marking as the tag's 32 bytes, drawn from the
// recorded laser-on segments into an image and read back by libdmtx.
#include "scan_engine/earmark.h"
#include "scan_engine/tests/recordingoutput.h"

#include "platform/com/hostservices.h"

#include <dmtx.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {
// Ten pixels per millimetre, so a 1 mm module is 10 pixels wide.
constexpr int kPixelsPerMm = 10;
// A blank margin of 4 mm on every side, giving the decoder the quiet zone it needs to find the
// code's edge.
constexpr int kQuietMm = 4;

// The code's modules as the tag bytes: row r (0 on top) in bytes 2r, 2r + 1, most significant bit left.
std::vector<uint8_t> EncodeTagBytes(const std::string& text)
{
    DmtxEncode* enc = dmtxEncodeCreate();
    // A 16 by 16 symbol is requested so that its modules fill the 32 tag bytes exactly.
    dmtxEncodeSetProp(enc, DmtxPropSizeRequest, DmtxSymbol16x16);
    std::string data = text;
    // A failed encode is recorded by EXPECT_EQ, but the helper still returns the bytes; data is a
    // copy because the encoder takes a non-const pointer.
    EXPECT_EQ(dmtxEncodeDataMatrix(enc, static_cast<int>(data.size()), reinterpret_cast<unsigned char*>(data.data())),
              DmtxPass);
    std::vector<uint8_t> bytes(32, 0);
    // libdmtx counts symbol rows from the bottom, hence 15 - r; column 9 of row 0 sets bit 0x80 >>
    // 1 = 0x40 of byte 1.
    for (int r = 0; r < 16; ++r)
        for (int c = 0; c < 16; ++c)
            if (dmtxSymbolModuleStatus(enc->message, DmtxSymbol16x16, 15 - r, c) & DmtxModuleOnRGB)
                bytes[2 * r + c / 8] |= static_cast<uint8_t>(0x80 >> (c % 8));
    dmtxEncodeDestroy(&enc);
    return bytes;
}

// White image with every laser-on segment drawn black; y up in millimetres, rows down in the image.
class CTraceImage {
public:
    // With the margins, a 16 mm code gives (16 + 8) × 10 = 240 pixels a side, 3 bytes each, all
    // 255 for white.
    CTraceImage(float widthMm, float heightMm)
        : m_W(static_cast<int>((widthMm + 2 * kQuietMm) * kPixelsPerMm)),
          m_H(static_cast<int>((heightMm + 2 * kQuietMm) * kPixelsPerMm)), m_Pixels(static_cast<size_t>(m_W * m_H) * 3, 255)
    {
    }
    void Draw(const CRecordedOp& op, float x0, float y0)
    {
        float length = std::hypot(op.x2 - op.x1, op.y2 - op.y1);
        // Four samples per pixel of length and at least one step, so a zero-length segment such as
        // a ring's centre point still blackens its pixel.
        int steps = std::max(1, static_cast<int>(length * kPixelsPerMm * 4));
        for (int i = 0; i <= steps; ++i) {
            float t = static_cast<float>(i) / static_cast<float>(steps);
            int px = static_cast<int>((op.x1 + (op.x2 - op.x1) * t - x0 + kQuietMm) * kPixelsPerMm);
            // y is flipped: the point (x0, y0) lands 4 mm in from the left and bottom, at pixel
            // (40, m_H - 41).
            int py = m_H - 1 - static_cast<int>((op.y1 + (op.y2 - op.y1) * t - y0 + kQuietMm) * kPixelsPerMm);
            if (px >= 0 && px < m_W && py >= 0 && py < m_H)
                std::fill_n(&m_Pixels[static_cast<size_t>(py * m_W + px) * 3], 3, 0);
        }
    }
    std::string Decode()
    {
        DmtxImage* img = dmtxImageCreate(m_Pixels.data(), m_W, m_H, DmtxPack24bppRGB);
        // Rows are already stored top first, so no flip is asked for.
        dmtxImageSetProp(img, DmtxPropImageFlip, DmtxFlipNone);
        DmtxDecode* dec = dmtxDecodeCreate(img, 1);
        // The search gives up 5000 ms from now.
        DmtxTime timeout = dmtxTimeAdd(dmtxTimeNow(), 5000);
        std::string text;
        // Only the first region found is decoded; an empty string means no region was found or
        // none could be read.
        if (DmtxRegion* reg = dmtxRegionFindNext(dec, &timeout)) {
            if (DmtxMessage* msg = dmtxDecodeMatrixRegion(dec, reg, DmtxUndefined)) {
                text.assign(reinterpret_cast<char*>(msg->output), msg->outputIdx);
                dmtxMessageDestroy(&msg);
            }
            dmtxRegionDestroy(&reg);
        }
        dmtxDecodeDestroy(&dec);
        dmtxImageDestroy(&img);
        return text;
    }

private:
    int m_W, m_H;
    std::vector<unsigned char> m_Pixels;
};
}  // namespace

TEST(EarMarkDataMatrixTest, MarkedCodeReadsBack)
{
    CScriptedHostServices host;
    SetHostServices(&host);
    CEngineState engine;
    engine.m_Clock.SetTickRate(CEngineClock::InitTimer());
    CContentState content;
    CRecordingOutput out(100.0f);
    CEarMark earMark(engine, content, out, nullptr);

    const float x = 5, y = 7, size = 16;
    // The matrix geometry goes straight into row 1 of the matrix column, with no template, and 0.1
    // is set as the element's hatch spacing.
    content.m_PrintGeometry[1][0][COLUMN_MATRIX] = x;
    content.m_PrintGeometry[1][1][COLUMN_MATRIX] = y;
    content.m_PrintGeometry[1][2][COLUMN_MATRIX] = size;
    content.m_PrintGeometry[1][3][COLUMN_MATRIX] = size;
    content.m_Element.m_HatchSpacing = 0.1f;
    std::vector<uint8_t> bytes = EncodeTagBytes("DV123456");
    std::copy(bytes.begin(), bytes.end(), content.m_EarMarkBytes[0].begin());
    earMark.MarkEarTagMatrix(1);
    SetHostServices(nullptr);

    CTraceImage image(size, size);
    for (const CRecordedOp& op : out.Segments(true))
        image.Draw(op, x, y);
    EXPECT_EQ(image.Decode(), "DV123456");
}
