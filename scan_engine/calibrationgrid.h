#pragma once
// The calibration of every output point: a dense correction grid read from the head's grid file, or, when
// none is loaded, the analytic field correction of the system parameters. Also the conversion of measured
// galvo points (vision_data.dat) into a new grid file.
//
// grid_data.dat (text, CR LF): line 1 "Marking calibrate Data Ver 1.0" in double quotes; line 2 range X,
// range Y, 32, 32; then 4194305 lines "dx,dy" (counts) for entries 0..4194304. Entry 2048 x r + c belongs
// to the point (c x 32 - 32768, r x 32 - 32768). The reader also takes LF ends, blanks around values and
// blank lines; a short or damaged file fails with its name and line, and no table is kept.
#include "scan_engine/systemparams.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

constexpr int32_t kGridSide = 2048;
constexpr int32_t kGridEntries = kGridSide * kGridSide + 1;

// The two correction tables of one grid file version. Immutable once read: threads share them.
struct CGridTables {
    std::vector<int16_t> m_X;
    std::vector<int16_t> m_Y;
};

// One entry of the correction quads: corners 0 top right, 1 top left, 2 bottom left, 3 bottom right,
// each an x factor and a y factor.
struct CCorrectionQuad {
    float m_XFactor[4];
    float m_YFactor[4];
};
constexpr int kCorrectionQuadCount = 301;
using CorrectionQuads = std::array<CCorrectionQuad, kCorrectionQuadCount>;
// Entry 0 all 1.0, the others 0.
CorrectionQuads DefaultCorrectionQuads();

// The grid of an engine state.
struct CGridState {
    std::shared_ptr<const CGridTables> m_pTables;  // null: all entries 0
    int16_t m_bLoaded = 0;                         // true (-1) after a grid was read
    CorrectionQuads m_Quads = DefaultCorrectionQuads();
};

// Grid and measured-points file names of a head: 0 grid_data.dat / vision_data.dat, -1 grid_data0.dat /
// vision_data.dat1, any other head grid_data.dat1 / vision_data.dat1.
std::string GridFileName(int32_t head);
std::string MeasuredFileName(int32_t head);

// Reads and parses a grid file now, whatever was read before.
std::shared_ptr<const CGridTables> ParseGridFile(const std::string& path);
// Reads a grid file, or takes the tables of the same file version (path, size, modification time) read
// before. Fails with CVbError (error 62 short file, 13 damaged line, 6 value outside 16 bits) naming the
// file and line.
std::shared_ptr<const CGridTables> ReadGridFile(const std::string& path);
// The grid file's bytes for the tables (CR LF lines).
std::vector<uint8_t> GridFileBytes(double rangeX, double rangeY, const CGridTables& tables);

class CCalibrationGrid {
public:
    CCalibrationGrid(CGridState& grid, const SystemParams& sys) : m_Grid(grid), m_Sys(sys) {}

    // Load flag true: the head's grid file from `folder`, or zero tables and grid off when there is none.
    // False: converts the head's measured points into a new grid file (the grid-loaded flag is restored on
    // every exit; a missing measured-points file fails with "需要打开的文件不存在。", one asking for more than
    // kGridSide points a side fails before its points are read).
    void LoadCalibrationGrid(const std::string& folder, bool bLoad, int32_t head, bool bKeepOrientation);

    // Replaces the point by its corrected point; false when a corrected coordinate reaches 65536 in
    // magnitude (the point is kept as corrected). Points beyond the DAC range use the nearest node. Without a
    // grid, a data scale that is not a finite number above zero fails (error 11 for 0, else error 5).
    bool ComputeGridCorrection(int32_t& x, int32_t& y) const;

private:
    void AnalyticCorrection(int32_t& x, int32_t& y) const;
    void ConvertMeasuredPoints(const std::string& folder, int32_t head, bool bKeepOrientation);

    CGridState& m_Grid;
    const SystemParams& m_Sys;
};
