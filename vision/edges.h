// The edge toolbox used inside the library: gradient filters, image pyramids, edge thresholds, non-maximum
// suppression, thinning, end extension, chaining and counting. Nothing here is exported.
//
// Grids are arrays of row pointers (cell [r][c] is row r, column c), allocated by the caller with the sizes each
// operation states; CGrid below is the owning form the library's callers use. A gradient is the magnitude A and the
// derivatives gx (brighter towards larger columns) and gy (brighter towards larger rows). An edge map holds 1 on
// an edge pixel; every reader tests for exactly 1.
#pragma once

#include "img.h"
#include "lvxdefs.h"

#include <algorithm>
#include <vector>

namespace lvx {

// A rows x cols grid with its row-pointer table, zero-filled.
template <class T>
class CGrid {
public:
    CGrid() = default;
    CGrid(int rows, int cols) { Resize(rows, cols); }
    CGrid(const CGrid&) = delete;
    CGrid& operator=(const CGrid&) = delete;

    void Resize(int rows, int cols)
    {
        m_Rows = rows > 0 ? rows : 0;
        m_Cols = cols > 0 ? cols : 0;
        m_Data.assign(static_cast<size_t>(m_Rows) * m_Cols, T());
        m_RowPtrs.resize(m_Rows);
        for (int r = 0; r < m_Rows; ++r)
            m_RowPtrs[r] = m_Data.data() + static_cast<size_t>(r) * m_Cols;
    }
    void Fill(T v) { std::fill(m_Data.begin(), m_Data.end(), v); }
    T** Rows() { return m_RowPtrs.data(); }
    T* operator[](int r) { return m_RowPtrs[r]; }
    const T* operator[](int r) const { return m_RowPtrs[r]; }
    int RowCount() const { return m_Rows; }
    int ColCount() const { return m_Cols; }
    std::vector<T>& Data() { return m_Data; }

private:
    int m_Rows = 0;
    int m_Cols = 0;
    std::vector<T> m_Data;
    std::vector<T*> m_RowPtrs;
};

using FloatGrid = CGrid<float>;
using ByteGrid = CGrid<unsigned char>;

// Grey value of pixel (x, y) as a byte of its row; 0 outside the image.
unsigned char ImageByte(const CImg* image, int x, int y);

// Gradient by kind: 1 computes nothing; 2 and 3 the recursive gradient; 4 and 5 the recursive gradient of kind 2
// or 3 with the magnitude divided by the direction factor; 7 the 3x3 Sobel gradient. 0 (nothing filled) for any
// other kind. Kinds 2 to 5 fill (x1 - x0) x (y1 - y0) cells, kind 7 (x1 - x0 + 1) x (y1 - y0 + 1).
int edge_filter(const CImg* image, int x0, int y0, int x1, int y1, float alpha, int kind, float** A, float** gx,
                float** gy);
// The recursive (Deriche) gradient of kind 2 or 3 over (x1 - x0) columns and (y1 - y0) rows. 0 for another kind.
int deriche_gradient(const CImg* image, int x0, int y0, int x1, int y1, float alpha, float omega, int kind, float** A,
                     float** gx, float** gy);
// The 3x3 Sobel gradient over (x1 - x0 + 1) columns and (y1 - y0 + 1) rows, borders replicated.
int sobel_gradient(const CImg* image, int x0, int y0, int x1, int y1, float** A, float** gx, float** gy);
// The Sobel gradient of the rectangle reduced by 2^level (block means); A may be null. The grids must hold
// ((y1 - y0 + 1) >> level) rows of ((x1 - x0 + 1) >> level) cells. 0 for a negative level.
int pyramid_gradient(const CImg* image, int x0, int y0, int x1, int y1, int level, float** gx, float** gy, float** A,
                     int* rows, int* cols);
// The image reduced by 2^level (0..9) into buffer, row-major, rows x cols. Level 0 copies the image, or only the
// given runs' pixels. 0 for a null buffer or a level outside 0..9.
int pyramid_image(const CImg* image, int level, unsigned char* buffer, int* rows, int* cols, const RegionRun* runs,
                  int runCount);

// Candidate edge pixels of the whole grid; zero thresholds are derived from the magnitude range.
int edge_threshold_rect(float** A, int rows, int cols, float ratio, unsigned char** edges, float* high, float* low);
// Candidate edge pixels and the mask over runs; cell [row - row0][column - col0]. Pixels outside the grid are
// neither read nor written.
int edge_threshold_region(float** A, int rows, int cols, const RegionRun* runs, int runCount, int row0, int col0,
                          float ratio, unsigned char** edges, unsigned char** mask, float* high, float* low);
int edge_nonmax_suppress(int rows, int cols, unsigned char** edges, float** A, float** gx, float** gy);
int edge_thin(unsigned char** edges, int rows, int cols, float** A);
int edge_extend_ends(unsigned char** edges, unsigned char** mask, int rows, int cols, float** A, float low);
int edge_count(unsigned char** edges, int rows, int cols);

// The thin edges of a gradient over runs: edge_threshold_region (cell [row - row0][column - col0]), then
// edge_nonmax_suppress, edge_thin and edge_extend_ends with the low threshold found. All grids are the size of A;
// high and low are taken and set as edge_threshold_region does.
void ThinRegionEdges(FloatGrid& A, FloatGrid& gx, FloatGrid& gy, const std::vector<RegionRun>& runs, int row0,
                     int col0, float ratio, ByteGrid& edges, ByteGrid& mask, float& high, float& low);

// One traced chain of edge_chain: the first node and every node created after it, in creation order.
struct EdgeChainNode {
    int row;
    int col;
    int arrival;  // 0 for the first node, else the chain direction 1..8 it was reached in
};
struct EdgeChain {
    int rows = 0;
    int cols = 0;
    std::vector<EdgeChainNode> nodes;  // nodes[0] is the first node
    int NodeCount() const { return static_cast<int>(nodes.size()) - 1; }  // nodes created after the first
};
int edge_chain(std::vector<EdgeChain>& chains, unsigned char** edges, int rows, int cols);

// Edge points picked for a model: every (E / target)-th pixel along the chains when the map holds E >= target
// pixels, else every pixel in row-major order. Points are (column, row).
struct GridPoint {
    int col;
    int row;
};
std::vector<GridPoint> SampleEdgePoints(unsigned char** edges, int rows, int cols, int target);

}  // namespace lvx
