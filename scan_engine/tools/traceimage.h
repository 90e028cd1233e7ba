#pragma once
// Images of the ear-mark trace tool: the modules of a 16 x 16 matrix code read from its image (as
// dmtxwrite writes it), and the laser-on runs drawn black on white with y up.
#include "scan_engine/tools/lasertrace.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// The 32 tag bytes of a 16 x 16 code: row r (0 on top) in bytes 2r and 2r + 1, the leftmost module in the
// most significant bit. The code is the box of the image's dark pixels; each module is read at its centre.
// False with `error` set when the image cannot be read or holds no 16 x 16 code (its left column and
// bottom row, the solid finder edges, must be dark).
bool ReadCodeModules(const std::string& path, std::array<uint8_t, 32>& bytes, std::string& error);

// The part of the card an image shows, in millimetres.
struct CTraceWindow {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

struct CTraceImageSettings {
    double m_DacPerMm = 280;   // DAC codes per millimetre on the card
    double m_PixelsPerMm = 10;
    double m_SpotMm = 0.15;    // drawn line width
};

// The box of the runs in millimetres, widened by `marginMm` on each side.
CTraceWindow TraceBounds(const std::vector<CLaserRun>& runs, double dacPerMm, double marginMm);

// Draws the runs inside `window` and writes the PNG; false with `error` set when it cannot be written.
bool WriteTracePng(const std::vector<CLaserRun>& runs, const CTraceWindow& window, const CTraceImageSettings& settings,
                   const std::string& path, std::string& error);
