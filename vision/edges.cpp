/*
 * Builds edge maps from grey images. Gradient images (gx, gy and their magnitude A) come from a
 * recursive Deriche filter, a Sobel operator or a block-averaged Sobel, and edge_filter selects
 * among them. An edge map of bytes equal to 1 is then made by thresholding A, suppressing
 * non-maxima, thinning with neighbourhood templates and extending loose ends, which
 * ThinRegionEdges runs in that order; the threshold step produces the mask and the low threshold
 * that the extension reads, so it must come first. Finished maps are traversed by edge_chain into
 * chains and by SampleEdgePoints into spaced points, and all grids are indexed [row][column].
 */
#include "edges.h"

#include "lvxmath.h"

#include <cmath>
#include <cstring>

namespace lvx {

namespace {

// The w of DericheCoefficientsOf for every Deriche kind that edge_filter runs.
constexpr float kDericheOmega = 0.0005f;

// Row and column offsets of the neighbour codes 1..8 of the non-maximum suppression.
constexpr int kNmsRow[9] = {0, -1, -1, 0, 1, 1, 1, 0, -1};
// Codes run clockwise: 1 up, 3 right, 5 down, 7 left, with the even codes the diagonals between
// them, 8 being up-left.
constexpr int kNmsCol[9] = {0, 0, 1, 1, 1, 0, -1, -1, -1};

// Row and column offsets of the chain directions 1..8.
constexpr int kChainRow[9] = {0, 0, 1, 1, 1, 0, -1, -1, -1};
// Codes run counter-clockwise: 1 left, 2 down-left, 3 down, 5 right, 7 up, 8 up-left.
constexpr int kChainCol[9] = {0, -1, -1, 0, 1, 1, 1, 0, -1};

// sqrt of the single-precision sum of squares; the float square root is correctly rounded, so it equals the square
// root taken in double precision and rounded to float.
float Magnitude(float gx, float gy)
{
    const float sum = gx * gx + gy * gy;
    return std::sqrt(sum);
}

// Index of a mirrored sample: before 0 without repeating the first, after n - 1 repeating the last.
int Mirror(int i, int n)
{
    // Example n = 5: i = -2 gives 2, i = 5 gives 4, i = 6 gives 3. The clamp covers pads longer
    // than the line, e.g. n = 1 and i = -7 give 7, then -6, then 0.
    if (i < 0)
        i = -i;
    if (i >= n)
        i = 2 * n - 1 - i;
    return std::clamp(i, 0, n - 1);
}

// s0 .. s3 weight the input of the smoothing recursions (s0 and s1 causal, s2 and s3 anticausal),
// b1 and b2 feed back the two previous outputs in every recursion, and d scales the derivative.
struct DericheCoefficients {
    float s0, s1, s2, s3, b1, b2, d;
};

// Kind 2 normalises with t = 1 - 2 cos(w) e^-a + e^-2a; any other kind uses t = (1 - e^-a)^2,
// though s0 .. s3 and d still involve w. k scales the smoothing part and c the derivative gain d.
DericheCoefficients DericheCoefficientsOf(float a, float w, int kind)
{
    const float e1 = static_cast<float>(std::exp(-static_cast<double>(a)));
    const float e2 = static_cast<float>(std::exp(-2.0 * a));
    const float cw = static_cast<float>(std::cos(static_cast<double>(w)));
    const float sw = static_cast<float>(std::sin(static_cast<double>(w)));
    float c;
    float k;
    if (kind == 2) {
        const float t = 1 - 2 * cw * e1 + e2;
        c = t / (sw * e1);
        k = (w * w + a * a) * t / (2 * a * e1 * sw + w - e2 * w);
    } else {
        const float t = (1 - e1) * (1 - e1);
        c = t / e1;
        k = a * a * t / (2 * a * e1 + 1 - e2);
    }
    DericheCoefficients co;
    co.s0 = w * k / (w * w + a * a);
    co.s1 = e1 * (a * k * sw - w * k * cw) / (w * w + a * a);
    co.s2 = co.s1 + 2 * e1 * cw * co.s0;
    co.s3 = -e2 * co.s0;
    co.b1 = -2 * e1 * cw;
    co.b2 = e2;
    co.d = -(e1 * c * sw);
    return co;
}

// The recursions over one padded line x[0 .. n + 13] (n real samples at 7 .. n + 6). y and z are scratch of n + 14.
void DericheDerivative(const DericheCoefficients& co, const float* x, int n, float* y, float* z, float* out)
{
    // Padded sample i sits at x[i + 7]; y[i + 7] has seen input up to x[i + 6] and z[i] input from
    // x[i + 8] on, so the sample itself is left out and the result is a scaled difference of the
    // two sides. The causal pass stops at n + 6 because no later y is read; the anticausal pass
    // reaches x[n + 12].
    y[0] = y[1] = 0;
    for (int i = 2; i <= n + 6; ++i)
        y[i] = x[i - 1] - co.b1 * y[i - 1] - co.b2 * y[i - 2];
    z[n + 6] = z[n + 5] = 0;
    for (int m = n + 4; m >= 0; --m)
        z[m] = x[m + 8] - co.b1 * z[m + 1] - co.b2 * z[m + 2];
    for (int i = 0; i < n; ++i)
        out[i] = (y[i + 7] - z[i]) * co.d;
}

// Here y[i + 7] includes the sample x[i + 7] through s0 and z[i] starts at x[i + 8], so each input
// is counted once in the sum; z reads up to x[n + 13], the last padded sample.
void DericheSmooth(const DericheCoefficients& co, const float* x, int n, float* y, float* z, float* out)
{
    y[0] = y[1] = 0;
    for (int i = 2; i <= n + 6; ++i)
        y[i] = co.s0 * x[i] + co.s1 * x[i - 1] - co.b1 * y[i - 1] - co.b2 * y[i - 2];
    z[n + 6] = z[n + 5] = 0;
    for (int m = n + 4; m >= 0; --m)
        z[m] = co.s2 * x[m + 8] + co.s3 * x[m + 9] - co.b1 * z[m + 1] - co.b2 * z[m + 2];
    for (int i = 0; i < n; ++i)
        out[i] = y[i + 7] + z[i];
}

// Fills a padded line of n + 14 samples from get(i), i = 0..n - 1, mirrored on both sides.
template <class Get>
void PadLine(float* line, int n, Get get)
{
    // line must hold n + 14 samples; source sample i lands at line[i + 7].
    for (int i = -7; i < n + 7; ++i)
        line[i + 7] = get(Mirror(i, n));
}

// Direction factor of the normalised recursive kinds.
float DirectionFactor(float gx, float gy)
{
    // theta is NaN for gx = gy = 0 and pi/2 for gx = 0; these and theta = 0 give 1, so
    // axis-aligned and zero gradients keep their magnitude. Example: gx = gy gives t = u = 1, f(1)
    // = 0.75 and a factor sqrt(2 * 0.5625), about 1.061.
    const float theta = std::fabs(std::atan(gy / gx));
    if (std::isnan(theta) || theta == 0.0f || static_cast<double>(theta) == kHalfPi ||
        std::fabs(theta - static_cast<float>(kHalfPi)) < 1e-7f)
        return 1.0f;
    const double t = std::tan(static_cast<double>(theta));
    const double u = 1.0 / t;
    auto f = [](double v) { return 1.0 - 1.0 / (2.0 * (v + 1.0)) - (1.0 - v) / (2.0 * (v * v + 1.0)); };
    return static_cast<float>(std::sqrt(f(u) * f(u) + f(t) * f(t)));
}

// Sobel of a rows x cols grey source read through get(row, col) with replicated borders.
template <class Get>
void SobelOf(int rows, int cols, Get get, float** A, float** gx, float** gy)
{
    // p and n are the rows above and below, l and rt the columns left and right, each falling back
    // to the current index at the border. dx is the column difference weighted 1 2 1 over the
    // three rows, dy the next row minus the previous weighted 1 2 1 along the row; A may be null.
    for (int r = 0; r < rows; ++r) {
        const int p = r > 0 ? r - 1 : r;
        const int n = r + 1 < rows ? r + 1 : r;
        for (int c = 0; c < cols; ++c) {
            const int l = c > 0 ? c - 1 : c;
            const int rt = c + 1 < cols ? c + 1 : c;
            const int dx = (get(p, rt) - get(p, l)) + 2 * (get(r, rt) - get(r, l)) + (get(n, rt) - get(n, l));
            const int dy = (get(n, l) + 2 * get(n, c) + get(n, rt)) - (get(p, l) + 2 * get(p, c) + get(p, rt));
            gx[r][c] = static_cast<float>(dx);
            gy[r][c] = static_cast<float>(dy);
            if (A)
                A[r][c] = Magnitude(gx[r][c], gy[r][c]);
        }
    }
}

bool IsOne(unsigned char** e, int r, int c) { return e[r][c] == 1; }

// Counts the eight neighbours equal to 1; the caller keeps r and c at least one cell inside the
// grid.
int OnesAround(unsigned char** e, int r, int c)
{
    int n = 0;
    for (int dr = -1; dr <= 1; ++dr)
        for (int dc = -1; dc <= 1; ++dc)
            if ((dr || dc) && e[r + dr][c + dc] == 1)
                ++n;
    return n;
}

}  // namespace

// Reads image(x, y) as 0 when the row pointer is null, x is negative or x is not below both the
// width and the stride.
unsigned char ImageByte(const CImg* image, int x, int y)
{
    const unsigned char* row = image->GetRowPtr(y);
    if (!row || x < 0 || x >= image->GetWidth() || x >= image->GetStride())
        return 0;
    return row[x];
}

// Returns 0 with nothing written for a kind other than 2 or 3, else 1, also for an empty region.
// The region is half-open, [x0, x1) by [y0, y1), so A, gx and gy need y1 - y0 rows of x1 - x0
// values and A must not be null. Each output is a derivative along one axis followed by smoothing
// along the other, with lines mirrored at the region's edges.
int deriche_gradient(const CImg* image, int x0, int y0, int x1, int y1, float alpha, float omega, int kind, float** A,
                     float** gx, float** gy)
{
    if (kind != 2 && kind != 3)
        return 0;
    const int W = x1 - x0;
    const int H = y1 - y0;
    if (W <= 0 || H <= 0)
        return 1;
    const DericheCoefficients co = DericheCoefficientsOf(alpha, omega, kind);
    const int maxLen = std::max(W, H) + 14;
    // One set of scratch lines serves row and column passes, so it is sized for the longer side
    // plus 14 padding samples; pass holds the intermediate result of whichever direction is in
    // progress.
    std::vector<float> line(maxLen), y(maxLen), z(maxLen), out(maxLen);
    FloatGrid pass(H, W);

    // gx: derivative along the rows, smoothing along the columns.
    for (int r = 0; r < H; ++r) {
        PadLine(line.data(), W, [&](int c) { return static_cast<float>(ImageByte(image, x0 + c, y0 + r)); });
        // A row of pass is contiguous, so the derivative is written straight into it; column
        // results go through out and are copied.
        DericheDerivative(co, line.data(), W, y.data(), z.data(), pass[r]);
    }
    for (int c = 0; c < W; ++c) {
        PadLine(line.data(), H, [&](int r) { return pass[r][c]; });
        DericheSmooth(co, line.data(), H, y.data(), z.data(), out.data());
        for (int r = 0; r < H; ++r)
            gx[r][c] = out[r];
    }
    // gy: derivative along the columns, smoothing along the rows.
    for (int c = 0; c < W; ++c) {
        PadLine(line.data(), H, [&](int r) { return static_cast<float>(ImageByte(image, x0 + c, y0 + r)); });
        DericheDerivative(co, line.data(), H, y.data(), z.data(), out.data());
        for (int r = 0; r < H; ++r)
            pass[r][c] = out[r];
    }
    for (int r = 0; r < H; ++r) {
        PadLine(line.data(), W, [&](int c) { return pass[r][c]; });
        DericheSmooth(co, line.data(), W, y.data(), z.data(), gy[r]);
    }
    for (int r = 0; r < H; ++r)
        for (int c = 0; c < W; ++c)
            A[r][c] = Magnitude(gx[r][c], gy[r][c]);
    return 1;
}

// Unlike deriche_gradient the region is inclusive, y1 - y0 + 1 rows by x1 - x0 + 1 columns. Pixels
// outside the image read as 0 and the region's own border is replicated, giving the same values as
// SobelOf on that region. A may be null; gx and gy may not.
int sobel_gradient(const CImg* image, int x0, int y0, int x1, int y1, float** A, float** gx, float** gy)
{
    const int rows = y1 - y0 + 1;
    const int cols = x1 - x0 + 1;
    if (rows <= 0 || cols <= 0)
        return 1;
    // Each source row is copied once into a line with the border columns replicated on both sides.
    const int width = std::min(image->GetWidth(), image->GetStride());
    // line[c + 1] holds column x0 + c; from and to bound the part inside the image and the rest is
    // zeroed first, and a null row gives from = to = 0, an all-zero line. Example: x0 = -2 and
    // cols = 5 copy c = 2 .. 4 and leave c = 0 and 1 at 0.
    auto lineOf = [&](int r, std::vector<int>& line) {
        line.resize(cols + 2);
        const unsigned char* src = image->GetRowPtr(y0 + r);
        const int from = src ? std::max(0, -x0) : 0;
        const int to = src ? std::min(cols, width - x0) : 0;
        if (from > 0 || to < cols)
            std::fill(line.begin(), line.end(), 0);
        for (int c = from; c < to; ++c)
            line[c + 1] = src[x0 + c];
        line[0] = line[1];
        line[cols + 1] = line[cols];
    };
    std::vector<int> prev, cur, next;
    // The first row's upper neighbour is itself, replicating the top border.
    lineOf(0, cur);
    prev = cur;
    // Separable form: column sums (1 2 1) and differences (next - previous), then along the row.
    std::vector<int> smooth(cols + 2), diff(cols + 2);
    for (int r = 0; r < rows; ++r) {
        // The last row's lower neighbour is itself, replicating the bottom border.
        if (r + 1 < rows)
            lineOf(r + 1, next);
        else
            next = cur;
        const int* p = prev.data();
        const int* q = cur.data();
        const int* n = next.data();
        int* sm = smooth.data();
        int* df = diff.data();
        for (int c = 0; c < cols + 2; ++c) {
            sm[c] = p[c] + 2 * q[c] + n[c];
            df[c] = n[c] - p[c];
        }
        float* ox = gx[r];
        float* oy = gy[r];
        for (int c = 0; c < cols; ++c) {
            // sm is the row smoothed over three rows, so ox is its difference across two columns.
            // Example: every row 0 0 10 10 gives ox = 0 40 40 0 and oy = 0.
            ox[c] = static_cast<float>(sm[c + 2] - sm[c]);
            oy[c] = static_cast<float>(df[c] + 2 * df[c + 1] + df[c + 2]);
        }
        if (A) {
            float* oa = A[r];
            for (int c = 0; c < cols; ++c)
                oa[c] = Magnitude(ox[c], oy[c]);
        }
        // Rotates the buffers without copying: the old current row becomes prev, the old next
        // becomes current, and the old prev is reused as next by the following lineOf.
        std::swap(prev, cur);
        std::swap(cur, next);
    }
    return 1;
}

// Returns 0 for a level outside 0 .. 30; otherwise writes the reduced size to rows and cols (0
// when the region is smaller than one block) and returns 1. Each reduced cell is the mean of an f
// x f block, f = 2^level, of the inclusive region read through GetGrayPixel, and leftover rows and
// columns are dropped: level 2 and an 11-row region give 11 / 4 = 2 rows. Note the argument order
// gx, gy, A; A may be null.
int pyramid_gradient(const CImg* image, int x0, int y0, int x1, int y1, int level, float** gx, float** gy, float** A,
                     int* rows, int* cols)
{
    if (level < 0 || level > 30)
        return 0;
    const int f = 1 << level;
    const int n = (y1 - y0 + 1) / f;
    const int m = (x1 - x0 + 1) / f;
    *rows = std::max(n, 0);
    *cols = std::max(m, 0);
    if (n <= 0 || m <= 0)
        return 1;
    CGrid<int> reduced(n, m);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < m; ++j) {
            int sum = 0;
            for (int u = 0; u < f; ++u)
                for (int v = 0; v < f; ++v)
                    sum += image->GetGrayPixel(x0 + f * j + v, y0 + f * i + u);
            // Integer division truncates: a block summing to 1021 at level 1 stores 255.
            reduced[i][j] = sum / (f * f);
        }
    SobelOf(n, m, [&](int r, int c) { return reduced[r][c]; }, A, gx, gy);
    return 1;
}

// Writes a row-major rows x cols byte image into buffer, rows = H / f and cols = W / f rounded
// down, f = 2^level. A null buffer or a level outside 0 .. 9 returns 0 before the sizes are
// written. At level 9 a cell sums at most 512 x 512 x 255, within unsigned.
int pyramid_image(const CImg* image, int level, unsigned char* buffer, int* rows, int* cols, const RegionRun* runs,
                  int runCount)
{
    if (!buffer || level < 0 || level > 9)
        return 0;
    const int f = 1 << level;
    const int H = image->GetHeight();
    const int W = image->GetWidth();
    *rows = (H - H % f) / f;
    *cols = (W - W % f) / f;
    const int R = *rows;
    const int C = *cols;
    if (level == 0) {
        // At level 0 without runs the image is copied; columns past the stride read as 0.
        if (!runs) {
            for (int r = 0; r < R; ++r) {
                const unsigned char* src = image->GetRowPtr(r);
                for (int c = 0; c < C; ++c)
                    buffer[static_cast<size_t>(r) * C + c] = src && c < image->GetStride() ? src[c] : 0;
            }
            return 1;
        }
        // With runs, only the cells they cover, clipped to the buffer, are written; all other
        // bytes keep what the caller put there.
        for (int i = 0; i < runCount; ++i) {
            const RegionRun& run = runs[i];
            if (run.row < 0 || run.row >= R)
                continue;
            for (int c = std::max<int>(run.first, 0); c <= std::min<int>(run.last, C - 1); ++c)
                buffer[static_cast<size_t>(run.row) * C + c] = ImageByte(image, c, run.row);
        }
        return 1;
    }
    // Above level 0 runs are ignored. colSums[j] gathers the f x f block of output column j over f
    // source rows; a null source row adds nothing but the sum is still divided by f * f.
    std::vector<unsigned> colSums(C);
    for (int i = 0; i < R; ++i) {
        std::fill(colSums.begin(), colSums.end(), 0u);
        for (int u = 0; u < f; ++u) {
            const unsigned char* src = image->GetRowPtr(f * i + u);
            if (!src)
                continue;
            for (int j = 0; j < C; ++j) {
                unsigned s = 0;
                for (int v = 0; v < f; ++v)
                    s += src[f * j + v];
                colSums[j] += s;
            }
        }
        for (int j = 0; j < C; ++j)
            buffer[static_cast<size_t>(i) * C + j] = static_cast<unsigned char>(colSums[j] / (f * f));
    }
    return 1;
}

// Kind 1 writes nothing, 2 and 3 are the Deriche kinds, 7 is Sobel, which ignores alpha and treats
// x1 and y1 as inclusive, so it needs one more row and column than the Deriche kinds. Any other
// kind returns 0; listed kinds return 1 whatever the gradient function returned.
int edge_filter(const CImg* image, int x0, int y0, int x1, int y1, float alpha, int kind, float** A, float** gx,
                float** gy)
{
    switch (kind) {
    case 1:
        return 1;
    case 2:
    case 3:
        deriche_gradient(image, x0, y0, x1, y1, alpha, kDericheOmega, kind, A, gx, gy);
        return 1;
    case 4:
    case 5: {
        // Kinds 4 and 5 run Deriche kinds 2 and 3, then divide each magnitude by DirectionFactor
        // over the same half-open extent.
        deriche_gradient(image, x0, y0, x1, y1, alpha, kDericheOmega, kind - 2, A, gx, gy);
        for (int r = 0; r < y1 - y0; ++r)
            for (int c = 0; c < x1 - x0; ++c)
                A[r][c] /= DirectionFactor(gx[r][c], gy[r][c]);
        return 1;
    }
    case 7:
        sobel_gradient(image, x0, y0, x1, y1, A, gx, gy);
        return 1;
    default:
        return 0;
    }
}

// high becomes min + (max - min) * ratio and low min plus half that step, each only when the
// caller passed 0, so preset thresholds are kept: A from 0 to 200 with ratio 0.3 gives 60 and 30.
// Interior cells become 1 strictly above high, else 0; the outer rows and columns of edges are not
// written, and low is only returned.
int edge_threshold_rect(float** A, int rows, int cols, float ratio, unsigned char** edges, float* high, float* low)
{
    if (rows <= 0 || cols <= 0)
        return 1;
    float mn = A[0][0];
    float mx = A[0][0];
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
            mn = std::min(mn, A[r][c]);
            mx = std::max(mx, A[r][c]);
        }
    if (*high == 0)
        *high = mn + (mx - mn) * ratio;
    for (int r = 1; r < rows - 1; ++r)
        for (int c = 1; c < cols - 1; ++c)
            edges[r][c] = A[r][c] > *high ? 1 : 0;
    if (*low == 0)
        *low = mn + (mx - mn) * ratio * 0.5f;
    return 1;
}

// The region form of edge_threshold_rect: runs give absolute rows and inclusive first and last
// columns, and the grids' cell (0, 0) is (row0, col0). Only covered cells, clipped to the grid,
// feed the range and are written; the range starts from A[0][0] as well.
int edge_threshold_region(float** A, int rows, int cols, const RegionRun* runs, int runCount, int row0, int col0,
                          float ratio, unsigned char** edges, unsigned char** mask, float* high, float* low)
{
    if (rows <= 0 || cols <= 0)
        return 1;
    float mn = A[0][0];
    float mx = A[0][0];
    // rowMax and colMax are the largest run row and last column in absolute coordinates, never
    // below row0 and col0.
    int rowMax = row0;
    int colMax = col0;
    for (int i = 0; i < runCount; ++i) {
        rowMax = std::max<int>(rowMax, runs[i].row);
        colMax = std::max<int>(colMax, runs[i].last);
    }
    auto forEachCell = [&](auto&& visit) {
        for (int i = 0; i < runCount; ++i) {
            const int r = runs[i].row - row0;
            if (r < 0 || r >= rows)
                continue;
            const int from = std::max(runs[i].first - col0, 0);
            const int to = std::min(runs[i].last - col0, cols - 1);
            for (int c = from; c <= to; ++c)
                visit(r, c);
        }
    };
    forEachCell([&](int r, int c) {
        mn = std::min(mn, A[r][c]);
        mx = std::max(mx, A[r][c]);
    });
    if (*high == 0)
        *high = mn + (mx - mn) * ratio;
    const float h = *high;
    // Every covered cell is marked in mask; edges becomes 0 at or below high and 1 above it,
    // except on grid row 0, grid column 0, row rowMax and column colMax, where a cell above high
    // keeps its previous value.
    forEachCell([&](int r, int c) {
        mask[r][c] = 1;
        if (A[r][c] <= h)
            edges[r][c] = 0;
        else if (r != 0 && r + row0 != rowMax && c != 0 && c + col0 != colMax)
            edges[r][c] = 1;
    });
    if (*low == 0)
        *low = mn + (mx - mn) * ratio * 0.5f;
    return 1;
}

// Each interior edge cell is compared with one or two neighbours on the side towards which
// intensity falls along its gradient, and of each compared pair the weaker is cleared; equal
// magnitudes keep both. Needs at least 3 x 3, and cells with gx = gy = 0 are skipped.
int edge_nonmax_suppress(int rows, int cols, unsigned char** edges, float** A, float** gx, float** gy)
{
    if (rows < 3 || cols < 3)
        return 1;
    // Candidates and neighbours are read from this copy, so a cell cleared earlier in the scan
    // still takes part in later comparisons; only edges changes.
    ByteGrid copy(rows, cols);
    for (int r = 0; r < rows; ++r)
        std::memcpy(copy[r], edges[r], cols);
    // Neighbour codes per sign case (row of the table) and sector; 0 marks "none".
    static const int kFirst[4][5] = {{7, 7, 8, 8, 1}, {7, 7, 6, 6, 5}, {3, 3, 4, 4, 5}, {3, 3, 2, 2, 1}};
    static const int kSecond[4][5] = {{0, 8, 0, 1, 0}, {0, 6, 0, 5, 0}, {0, 4, 0, 5, 0}, {0, 2, 0, 1, 0}};
    static const double kBounds[5] = {0.2945243, 0.49087384, 1.0799224, 1.2762719, 1.5707963};
    for (int r = 1; r < rows - 1; ++r)
        for (int c = 1; c < cols - 1; ++c) {
            if (copy[r][c] != 1)
                continue;
            const float x = gx[r][c];
            const float y = gy[r][c];
            // theta lies in [0, pi/2]; kBounds splits it into five sectors, sector 0 comparing
            // along the row, sector 4 along the column, sectors 1 and 3 with two neighbours.
            // Example: gx = 10, gy = 1 give theta near 0.0997, sector 0.
            const float theta = std::atan(std::fabs(y) / std::fabs(x));
            if (std::isnan(theta))
                continue;
            int sector = -1;
            for (int s = 0; s < 5; ++s)
                if (static_cast<double>(theta) < kBounds[s]) {
                    sector = s;
                    break;
                }
            if (sector < 0)
                continue;
            // The table row follows the signs of gx and gy. Example: gx > 0, gy >= 0 and sector 0
            // use code 7, the left neighbour, where intensity is lower.
            const int signCase = x >= 0 ? (y >= 0 ? 0 : 1) : (y < 0 ? 2 : 3);
            for (int code : {kFirst[signCase][sector], kSecond[signCase][sector]}) {
                if (code == 0)
                    continue;
                const int nr = r + kNmsRow[code];
                const int nc = c + kNmsCol[code];
                if (copy[nr][nc] != 1)
                    continue;
                if (A[nr][nc] > A[r][c])
                    edges[r][c] = 0;
                else if (A[nr][nc] < A[r][c])
                    edges[nr][nc] = 0;
            }
        }
    return 1;
}

namespace {

// One required value of the 4 x 4 thinning window at offset (dr, dc) from the centre, each in -1
// .. 2.
struct Cell {
    int dr, dc, value;
};

// The centre stays if every cell of any one keeps list matches; in the first sweep it is also
// deleted only if every magnitudes offset has A at least the centre's.
struct ThinTemplate {
    const char* cells;  // nine cells, rows -1..+1: '0', '1' or 'x'
    std::vector<std::vector<Cell>> keeps;
    std::vector<std::pair<int, int>> magnitudes;
};

// Templates are tried in this order and the first that matches and is not saved deletes the
// centre. The last has no keep conditions, so only the first sweep's magnitude test can save it.
const std::vector<ThinTemplate>& ThinTemplates()
{
    static const std::vector<ThinTemplate> kTemplates = {
        {"000x1x111",
         {{{-1, 2, 0}, {0, -1, 0}, {0, 1, 1}, {0, 2, 0}}, {{0, -1, 1}, {0, 1, 1}, {2, -1, 0}, {2, 0, 0}, {2, 1, 0}}},
         {{1, 0}}},
        {"0x10110x1",
         {{{-1, 0, 1}, {1, 0, 1}, {-1, 2, 0}, {0, 2, 0}, {1, 2, 0}}, {{-1, 0, 0}, {1, 0, 0}, {2, -1, 0}, {2, 0, 0}}},
         {{0, 1}}},
        {"111x1x000", {{{0, -1, 0}, {0, 1, 1}, {0, 2, 0}, {1, 2, 0}}}, {{-1, 0}}},
        {"1x01101x0", {{{-1, 0, 0}, {1, 0, 1}, {2, 0, 0}, {2, 1, 0}}}, {{0, -1}}},
        {"x00110x1x", {{{1, -1, 1}, {1, 1, 0}, {2, 0, 0}, {2, 1, 0}}}, {{0, -1}, {1, 0}}},
        {"00x011x1x",
         {{{-1, 1, 0}, {-1, 2, 0}, {0, 2, 0}, {1, 1, 1}},
          {{-1, 1, 1}, {0, 2, 0}, {1, 1, 0}, {1, 2, 0}},
          {{1, -1, 1}, {1, 1, 0}, {2, 0, 0}, {2, 1, 0}},
          {{1, -1, 0}, {1, 1, 1}, {2, -1, 0}, {2, 0, 0}}},
         {{0, 1}, {1, 0}}},
        {"x1x01100x",
         {{{-1, 1, 0}, {-1, 2, 0}, {0, 2, 0}, {1, 1, 1}, {1, 2, 0}}, {{-1, 1, 1}, {0, 2, 0}, {1, 1, 0}, {1, 2, 0}}},
         {{0, 1}, {-1, 0}}},
        {"x1x110x00", {}, {{0, -1}, {-1, 0}}},
    };
    return kTemplates;
}

}  // namespace

// Sweeps repeat until one deletes nothing, and sweeps only clear cells, so the loop ends.
// Deletions take effect at once and change the windows of cells visited later in the same sweep.
// The first row and column and the last two rows and columns are never examined, since the window
// reaches two cells down and right; needs at least 4 x 4.
int edge_thin(unsigned char** edges, int rows, int cols, float** A)
{
    if (rows < 4 || cols < 4)
        return 1;
    const auto& templates = ThinTemplates();
    bool firstPass = true;
    bool deleted = true;
    while (deleted) {
        deleted = false;
        for (int r = 1; r <= rows - 3; ++r)
            for (int c = 1; c <= cols - 3; ++c) {
                if (edges[r][c] != 1)
                    continue;
                // n holds the window from (r - 1, c - 1) to (r + 2, c + 2) as 0 or 1; template
                // cell k maps to offset (k / 3 - 1, k % 3 - 1), so k = 4 is the centre.
                int n[4][4];
                for (int dr = -1; dr <= 2; ++dr)
                    for (int dc = -1; dc <= 2; ++dc)
                        n[dr + 1][dc + 1] = edges[r + dr][c + dc] == 1 ? 1 : 0;
                auto at = [&](int dr, int dc) { return n[dr + 1][dc + 1]; };
                for (const ThinTemplate& t : templates) {
                    bool match = true;
                    for (int k = 0; k < 9 && match; ++k) {
                        const char want = t.cells[k];
                        if (want != 'x' && at(k / 3 - 1, k % 3 - 1) != want - '0')
                            match = false;
                    }
                    if (!match)
                        continue;
                    bool keep = false;
                    for (const auto& cond : t.keeps) {
                        bool all = true;
                        for (const Cell& cell : cond)
                            all = all && at(cell.dr, cell.dc) == cell.value;
                        keep = keep || all;
                    }
                    if (keep)
                        continue;
                    // Only the first sweep protects a centre stronger than a listed neighbour;
                    // later sweeps delete on the pattern alone.
                    if (firstPass) {
                        bool allowed = true;
                        for (const auto& [dr, dc] : t.magnitudes)
                            allowed = allowed && A[r + dr][c + dc] >= A[r][c];
                        if (!allowed)
                            continue;
                    }
                    edges[r][c] = 0;
                    deleted = true;
                    break;
                }
            }
        firstPass = false;
    }
    return 1;
}

// An end is an edge cell with exactly one edge neighbour and at least 3 cells from every border,
// all collected before any change. From each end the walk steps to the strongest cell opposite the
// previous one, if it exceeds low and 0, and stops on leaving the mask, nearing the border,
// meeting another edge or finding no candidate; needs at least 7 x 7.
int edge_extend_ends(unsigned char** edges, unsigned char** mask, int rows, int cols, float** A, float low)
{
    if (rows < 7 || cols < 7)
        return 1;
    std::vector<GridPoint> ends;
    for (int r = 3; r <= rows - 4; ++r)
        for (int c = 3; c <= cols - 4; ++c)
            if (edges[r][c] == 1 && OnesAround(edges, r, c) == 1)
                ends.push_back({c, r});

    struct Offsets {
        int dr, dc;
    };
    static const std::vector<Offsets> kAfterRight = {{-1, -1}, {0, -1}, {1, -1}};
    static const std::vector<Offsets> kAfterLowerRight = {{-1, 1}, {-1, 0}, {-1, -1}, {0, -1}, {1, -1}};
    static const std::vector<Offsets> kAfterBelow = {{-1, 1}, {-1, 0}, {-1, -1}};
    static const std::vector<Offsets> kAfterLowerLeft = {{-1, 1}, {-1, 0}, {-1, -1}, {0, 1}, {1, 1}};

    const long maxSteps = static_cast<long>(rows) * cols;
    for (const GridPoint& end : ends) {
        int r = end.row;
        int c = end.col;
        for (long step = 0; step < maxSteps; ++step) {
            const std::vector<Offsets>* candidates = nullptr;
            // The walk direction is inferred from the first set cell among right, lower right,
            // below and lower left, and candidates lie on the opposite side; an end whose
            // neighbour is in none of these places is not extended.
            if (IsOne(edges, r, c + 1))
                candidates = &kAfterRight;
            else if (IsOne(edges, r + 1, c + 1))
                candidates = &kAfterLowerRight;
            else if (IsOne(edges, r + 1, c))
                candidates = &kAfterBelow;
            else if (IsOne(edges, r + 1, c - 1))
                candidates = &kAfterLowerLeft;
            if (!candidates)
                break;
            int br = -1;
            int bc = -1;
            // A candidate must be strictly above both low and 0; among equal ones the first listed
            // wins.
            float best = std::max(low, 0.0f);
            for (const Offsets& o : *candidates) {
                const float a = A[r + o.dr][c + o.dc];
                if (a > best) {
                    best = a;
                    br = r + o.dr;
                    bc = c + o.dc;
                }
            }
            if (br < 0)
                break;
            r = br;
            c = bc;
            const bool inMask = mask[r][c] == 1;
            if (inMask)
                edges[r][c] = 1;
            // Stopping at row or column 1 or at rows - 2 or cols - 2 keeps the next reads of r ± 1
            // and c ± 1 inside the grid; maxSteps bounds the walk.
            if (!inMask || r == 1 || r == rows - 2 || c == 1 || c == cols - 2)
                break;
            // The new cell touches another edge, so the walk ends; the cell is cleared again if
            // set cells lie above and to its right and it is weaker than one of them, than a set
            // cell below, or, with below and left set, than the left cell.
            if (OnesAround(edges, r, c) > 1) {
                const float a = A[r][c];
                if (IsOne(edges, r - 1, c) && IsOne(edges, r, c + 1) &&
                    (a < A[r - 1][c] || a < A[r][c + 1] || (IsOne(edges, r + 1, c) && a < A[r + 1][c]) ||
                     (IsOne(edges, r + 1, c) && IsOne(edges, r, c - 1) && a < A[r][c - 1])))
                    edges[r][c] = 0;
                break;
            }
        }
    }
    return 1;
}

int edge_count(unsigned char** edges, int rows, int cols)
{
    int n = 0;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c)
            n += edges[r][c] == 1 ? 1 : 0;
    return n;
}

// high and low come back from the threshold step (0 on entry asks for them from ratio) and low
// then limits the extension. Sizes come from A, so gx, gy, edges and mask must be at least as
// large; edges and mask are not cleared here.
void ThinRegionEdges(FloatGrid& A, FloatGrid& gx, FloatGrid& gy, const std::vector<RegionRun>& runs, int row0,
                     int col0, float ratio, ByteGrid& edges, ByteGrid& mask, float& high, float& low)
{
    const int rows = A.RowCount();
    const int cols = A.ColCount();
    edge_threshold_region(A.Rows(), rows, cols, runs.data(), static_cast<int>(runs.size()), row0, col0, ratio,
                          edges.Rows(), mask.Rows(), &high, &low);
    edge_nonmax_suppress(rows, cols, edges.Rows(), A.Rows(), gx.Rows(), gy.Rows());
    edge_thin(edges.Rows(), rows, cols, A.Rows());
    edge_extend_ends(edges.Rows(), mask.Rows(), rows, cols, A.Rows(), low);
}

// Appends one EdgeChain per group of linked edge cells, in raster order of their first cell; a
// copy is consumed, so edges is left unchanged. Each chain starts with its first cell, arrival 0,
// then lists neighbours as found with the code that reached them.
int edge_chain(std::vector<EdgeChain>& chains, unsigned char** edges, int rows, int cols)
{
    // kTested[arrival] lists the codes examined from a cell reached by code arrival: that code and
    // one or two on either side. The start tests only down-left, down, down-right and right, since
    // every cell before it in raster order is already 0 in the copy.
    static const std::vector<int> kTested[9] = {{2, 3, 4, 5},    {7, 8, 1, 2, 3}, {8, 1, 2, 3, 4},
                                                {2, 3, 4},       {2, 3, 4, 5, 6}, {4, 5, 6},
                                                {4, 5, 6, 7, 8}, {6, 7, 8},       {1, 2, 6, 7, 8}};
    ByteGrid copy(rows, cols);
    for (int r = 0; r < rows; ++r)
        std::memcpy(copy[r], edges[r], cols);
    for (int r0 = 0; r0 < rows; ++r0)
        for (int c0 = 0; c0 < cols; ++c0) {
            if (copy[r0][c0] != 1)
                continue;
            EdgeChain chain;
            chain.rows = rows;
            chain.cols = cols;
            chain.nodes.push_back({r0, c0, 0});
            std::vector<EdgeChainNode> stack;
            EdgeChainNode current = chain.nodes.front();
            for (;;) {
                copy[current.row][current.col] = 0;
                bool haveNext = false;
                EdgeChainNode next{};
                for (int d : kTested[current.arrival]) {
                    const int nr = current.row + kChainRow[d];
                    const int nc = current.col + kChainCol[d];
                    if (nr < 0 || nr >= rows || nc < 0 || nc >= cols || copy[nr][nc] != 1)
                        continue;
                    const EdgeChainNode node{nr, nc, d};
                    // A neighbour is recorded when found, before it is visited, and is cleared in
                    // copy only once it becomes current.
                    chain.nodes.push_back(node);
                    if (!haveNext) {
                        next = node;
                        haveNext = true;
                    } else {
                        stack.push_back(node);
                    }
                }
                // The first neighbour found continues the chain; others wait on stack and resume
                // newest first when a cell has no set neighbour among its tested codes.
                if (haveNext) {
                    current = next;
                } else if (!stack.empty()) {
                    current = stack.back();
                    stack.pop_back();
                } else {
                    break;
                }
            }
            chains.push_back(std::move(chain));
        }
    return 1;
}

// With fewer edge cells than target, or target <= 0, returns all of them in raster order.
// Otherwise every = total / target, e.g. 100 cells and target 30 give 3, and each third walked
// cell is kept. Traces start at an end cell where one exists, else anywhere, so closed loops are
// covered; starts are not sampled and the counter runs on across traces.
std::vector<GridPoint> SampleEdgePoints(unsigned char** edges, int rows, int cols, int target)
{
    std::vector<GridPoint> points;
    const int total = edge_count(edges, rows, cols);
    if (total < target || target <= 0) {
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < cols; ++c)
                if (edges[r][c] == 1)
                    points.push_back({c, r});
        return points;
    }
    const int every = total / target;
    // A copy framed by one pixel of zeros, so that every neighbour can be read.
    ByteGrid copy(rows + 2, cols + 2);
    ByteGrid visited(rows + 2, cols + 2);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c)
            copy[r + 1][c + 1] = edges[r][c] == 1 ? 1 : 0;
    // Neighbour orders (row, column offsets): east first for the start, north-west first for the walk.
    static const int kStartDr[8] = {0, 1, 1, 1, 0, -1, -1, -1};
    static const int kStartDc[8] = {1, 1, 0, -1, -1, -1, 0, 1};
    static const int kWalkDr[8] = {-1, -1, -1, 0, 1, 1, 1, 0};
    static const int kWalkDc[8] = {-1, 0, 1, 1, 1, 0, -1, -1};
    int remaining = total;
    int counter = 0;
    while (remaining > 0) {
        int sr = -1;
        int sc = -1;
        // remaining always equals the ones left in copy, so one of the two searches finds a start.
        for (int r = 1; r <= rows && sr < 0; ++r)
            for (int c = 1; c <= cols; ++c)
                if (copy[r][c] == 1 && OnesAround(copy.Rows(), r, c) == 1) {
                    sr = r;
                    sc = c;
                    break;
                }
        for (int r = 1; r <= rows && sr < 0; ++r)
            for (int c = 1; c <= cols; ++c)
                if (copy[r][c] == 1) {
                    sr = r;
                    sc = c;
                    break;
                }
        visited[sr][sc] = 1;
        copy[sr][sc] = 0;
        --remaining;
        int cr = sr;
        int cc = sc;
        // The first step takes the first set neighbour clockwise from east; with none, cr and cc
        // stay on the visited start and the trace is the start alone.
        for (int k = 0; k < 8; ++k)
            if (copy[sr + kStartDr[k]][sc + kStartDc[k]] == 1) {
                cr = sr + kStartDr[k];
                cc = sc + kStartDc[k];
                break;
            }
        int pr = sr;
        int pc = sc;
        // Each walked cell is consumed; the next is its first set neighbour in walk order other
        // than the previous cell, and with none nr and nc stay on the current cell, which is then
        // visited, ending the trace.
        while (!visited[cr][cc]) {
            int nr = cr;
            int nc = cc;
            for (int k = 0; k < 8; ++k) {
                const int tr = cr + kWalkDr[k];
                const int tc = cc + kWalkDc[k];
                if (copy[tr][tc] == 1 && !(tr == pr && tc == pc)) {
                    nr = tr;
                    nc = tc;
                    break;
                }
            }
            visited[cr][cc] = 1;
            copy[cr][cc] = 0;
            --remaining;
            if (++counter == every) {
                // Stored without the one-pixel frame offset.
                points.push_back({cc - 1, cr - 1});
                counter = 0;
            }
            pr = cr;
            pc = cc;
            cr = nr;
            cc = nc;
        }
    }
    return points;
}

}  // namespace lvx
