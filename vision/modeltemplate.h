// CModelTemplate: what the NCC and shape models both keep of their template, and how both model files store it.
// The box holds inclusive corners; the edge map and mask are the level-0 ones, a cell per box pixel.
#pragma once

#include "bmpimg.h"
#include "edges.h"
#include "lestream.h"

#include <cstdint>
#include <vector>

namespace lvx {

class CModelTemplate {
protected:
    CModelTemplate() = default;
    // The template marked by the image's domain: the domain's runs, their box, a copy of the image.
    explicit CModelTemplate(const CImg& image);

    int TemplateRows() const { return m_RowMax - m_RowMin + 1; }
    int TemplateCols() const { return m_ColMax - m_ColMin + 1; }
    // The domain's runs in the coordinates of pyramid level l (every coordinate divided by 2^l).
    std::vector<RegionRun> DomainAtLevel(int l) const;

    // The exported queries: the edge map with the box (row_max - row_min, col_max - col_min, col_min, row_min),
    // its origin and size; 0 when an output is null.
    int TemplateOf(unsigned char*** rows, int* height, int* width, int* col0, int* row0);
    int RoiOrigin(int* col0, int* row0) const;
    int RoiSize(int* width, int* height) const;

    // The model file's edge map (the box's cells row by row, 0 beyond the map) and domain runs.
    void WriteEdgeMapAndDomain(CLeWriter& w) const;
    // Reads them for the box already read; false for an inverted box, a corner beyond kMaxModelCoord or a count
    // beyond the bytes left.
    bool ReadEdgeMapAndDomain(CLeReader& r);

    CBMPImg m_Template;
    int32_t m_ColMin = 0, m_RowMin = 0, m_ColMax = 0, m_RowMax = 0;
    ByteGrid m_EdgeMap;
    ByteGrid m_Mask;
    std::vector<RegionRun> m_Domain;
};

// True when count items of size bytes each fit in what the reader has left.
bool Fits(const CLeReader& r, int64_t count, int64_t size);

// Largest magnitude (pixels) of a box corner, box size, point position or point offset that a model file may hold.
// The searches add a few of these and scale them by at most 2^9, which keeps every sum far inside int; a file
// beyond it is damaged.
constexpr int32_t kMaxModelCoord = 1 << 20;
inline bool InModelRange(int64_t v) { return -kMaxModelCoord <= v && v <= kMaxModelCoord; }

}  // namespace lvx
