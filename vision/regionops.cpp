/*
 * Implements the C entry points for run-length regions: thresholding an 8-bit image inside a
 * domain, area and centre, splitting into 4-connected components, selecting by component pixel
 * count, and affine mapping. Each operator reads its input through lvx::RunsOf. It builds its
 * result either by passing runs to lvx::NewGeneratedRegion or by adopting a raw record into a new
 * CExtRegion. Component work relies on lvx::LabelRunComponents, whose labels the code indexes as 1
 * to the returned number.
 */
#include "regionops.h"

#include "lvxmath.h"
#include "runlabel.h"
#include "runlist.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using lvx::Runs;

namespace {

// Appends the runs of the pixels of row[from .. to] whose value lies in [lo, hi].
void ThresholdSegment(const unsigned char* row, int y, int from, int to, int lo, int hi, Runs& out)
{
    // Casting the difference to unsigned folds both bounds into one compare: with lo = 50 and hi =
    // 100, a value of 30 wraps to a huge number and a value of 120 gives 70, and both exceed the
    // range of 50. This needs lo <= hi, which the caller's loop condition guarantees.
    const unsigned range = static_cast<unsigned>(hi - lo);
    int x = from;
    while (x <= to) {
        while (x <= to && static_cast<unsigned>(row[x] - lo) > range)
            ++x;
        if (x > to)
            break;
        const int start = x;
        while (x <= to && static_cast<unsigned>(row[x] - lo) <= range)
            ++x;
        // The scan stops at the first pixel outside the range or at to + 1, so the run ends at x -
        // 1.
        out.push_back(RegionRun{static_cast<int16_t>(y), static_cast<int16_t>(start), static_cast<int16_t>(x - 1)});
    }
}

int64_t PixelCount(const RegionRun& r)
{
    // A run with last < first counts as zero pixels rather than a negative number.
    return r.last >= r.first ? static_cast<int64_t>(r.last) - r.first + 1 : 0;
}

// The runs of the components whose pixel count lies in [min, max], in the input's order.
Runs SelectComponents(const RegionRun* runs, int count, int min, int max)
{
    std::vector<int> labels;
    const int components = lvx::LabelRunComponents(runs, count, labels);
    // Sizes are indexed by label, so slot 0 stays unused.
    std::vector<int64_t> size(static_cast<size_t>(components) + 1, 0);
    for (int i = 0; i < count; ++i)
        size[static_cast<size_t>(labels[static_cast<size_t>(i)])] += PixelCount(runs[i]);
    Runs kept;
    for (int i = 0; i < count; ++i) {
        const int64_t s = size[static_cast<size_t>(labels[static_cast<size_t>(i)])];
        // A component is kept or dropped as a whole, because every run of it looks up the same
        // total.
        if (s >= min && s <= max)
            kept.push_back(runs[i]);
    }
    return kept;
}

CExtRegion* NewRegionWithRecord(const Runs& runs, int capacity)
{
    auto* region = new CExtRegion;
    // The capacity is passed separately from the run count, so a record can have more room than it
    // has runs.
    CExtRegionAccess::Adopt(*region, lvx::NewRecord(runs.data(), static_cast<int>(runs.size()), capacity, false));
    return region;
}

// The inverse of the 2 x 2 part of m with its translation; false for a singular matrix.
bool InvertAffine(const float* m, double inv[6])
{
    const double a = m[0], b = m[1], c = m[2], d = m[3], e = m[4], f = m[5];
    const double det = a * e - b * d;
    if (!std::isfinite(det) || std::fabs(det) < 1e-12)
        return false;
    inv[0] = e / det;
    inv[1] = -b / det;
    inv[3] = -d / det;
    inv[4] = a / det;
    // The inverse translation is -A⁻¹t. For example, m = [1, 0, 5, 0, 1, 3] gives inv = [1, 0, -5,
    // 0, 1, -3].
    inv[2] = -(inv[0] * c + inv[1] * f);
    inv[5] = -(inv[3] * c + inv[4] * f);
    return true;
}

int64_t NearestPixel(double v)
{
    // Rounds halves upward: 2.5 becomes 3, -0.5 becomes 0 and -1.5 becomes -1.
    return lvx::TruncToInt(std::floor(v + 0.5));
}

}  // namespace

extern "C" {

int threshold(CImg* image, const CExtRegion* domain, CExtRegion** out, int min, int max)
{
    int count = 0;
    const RegionRun* runs = lvx::RunsOf(domain, count);
    // RunsOf is called before the checks, so a null or empty domain reports a count of 0 and
    // returns 0.
    if (!image || !out || image->GetBitCount() != 8 || count == 0)
        return 0;
    const int width = image->GetWidth();
    const int height = image->GetHeight();
    // The bounds are clipped to the byte range. If min > max after clipping, the loop below never
    // runs and an empty region is returned with result 1.
    const int lo = std::max(min, 0);
    const int hi = std::min(max, 255);
    Runs selected;
    for (int i = 0; i < count && lo <= hi; ++i) {
        const RegionRun& r = runs[i];
        // Runs on rows outside the image are skipped, and columns are clipped to the image width
        // before scanning.
        if (r.row < 0 || r.row >= height)
            continue;
        const int from = std::max<int>(r.first, 0);
        const int to = std::min<int>(r.last, width - 1);
        if (from <= to)
            ThresholdSegment(image->GetRowPtr(r.row), r.row, from, to, lo, hi, selected);
    }
    *out = lvx::NewGeneratedRegion(lvx::CanonicalRuns(selected.data(), static_cast<int>(selected.size())));
    return 1;
}

int area_center(const CExtRegion* region, int* area, int* row, int* column)
{
    if (!area || !row || !column)
        return 0;
    *area = *row = *column = 0;
    int count = 0;
    const RegionRun* runs = lvx::RunsOf(region, count);
    int64_t pixels = 0;
    double rowSum = 0;
    double colSum = 0;
    for (int i = 0; i < count; ++i) {
        // Runs that count zero pixels add nothing to either sum.
        const int64_t n = PixelCount(runs[i]);
        if (n == 0)
            continue;
        pixels += n;
        rowSum += static_cast<double>(runs[i].row) * n;
        // The columns first to first + n - 1 sum to n·first + n(n-1)/2. For example, first = 10
        // and last = 12 give 30 + 3 = 33, which is 10 + 11 + 12.
        colSum += static_cast<double>(runs[i].first) * n + static_cast<double>(((n - 1) * n) / 2);
    }
    // An empty region keeps the zeros set above. Otherwise the means are truncated toward zero by
    // the int casts.
    if (pixels == 0)
        return 0;
    *area = static_cast<int>(pixels);
    *row = static_cast<int>(rowSum / pixels);
    *column = static_cast<int>(colSum / pixels);
    return 1;
}

int connection(const CExtRegion* region, CExtRegionArray* components, int* count)
{
    if (!components || !count)
        return 0;
    *count = 0;
    int runCount = 0;
    const RegionRun* runs = lvx::RunsOf(region, runCount);
    if (runCount == 0)
        return 1;
    std::vector<int> labels;
    const int number = lvx::LabelRunComponents(runs, runCount, labels);
    std::vector<int> sizes(static_cast<size_t>(number) + 1, 0);
    for (int label : labels)
        ++sizes[static_cast<size_t>(label)];
    // Runs of component k sit at offsets start[k] .. start[k + 1] - 1 of one array, in the region's order.
    std::vector<int> start(static_cast<size_t>(number) + 2, 0);
    // This is a prefix sum for a counting sort. Sizes of 2 and 3 for labels 1 and 2 give start[1]
    // = 0, start[2] = 2 and start[3] = 5.
    for (int k = 1; k <= number; ++k)
        start[static_cast<size_t>(k) + 1] = start[static_cast<size_t>(k)] + sizes[static_cast<size_t>(k)];
    Runs grouped(static_cast<size_t>(runCount));
    // Cursors are copied so that start stays intact for the slicing below. Advancing a cursor per
    // run keeps each component's runs in region order.
    std::vector<int> fill(start.begin(), start.end());
    for (int i = 0; i < runCount; ++i)
        grouped[static_cast<size_t>(fill[static_cast<size_t>(labels[static_cast<size_t>(i)])]++)] = runs[i];
    for (int k = 1; k <= number; ++k) {
        const int n = sizes[static_cast<size_t>(k)];
        auto* component = new CExtRegion;
        const RegionRun* first = grouped.data() + start[static_cast<size_t>(k)];
        // Each component record is sized exactly, with capacity equal to its run count.
        CExtRegionAccess::Adopt(*component, lvx::NewRecord(first, n, n, false));
        components->AddItem(component);
        ++*count;
    }
    return 1;
}

int select_shape(const CExtRegion* region, CExtRegion** out, int min, int max)
{
    int count = 0;
    const RegionRun* runs = lvx::RunsOf(region, count);
    if (count == 0 || !out)
        return 0;
    const Runs kept = SelectComponents(runs, count, min, max);
    // When no component passes, *out is left untouched but the result is still 1.
    if (!kept.empty())
        *out = NewRegionWithRecord(kept, count);
    return 1;
}

int select_shape1(const CExtRegionArray* regions, CExtRegion** out, int min, int max)
{
    if (!regions || !out)
        return 0;
    *out = nullptr;
    for (int i = 0; i < regions->GetRegionNum(); ++i) {
        const CExtRegion* region = regions->GetRegion(i);
        if (!region)
            continue;
        int count = 0;
        const RegionRun* runs = lvx::RunsOf(region, count);
        // An empty region returns 0 at once, and a region already built in *out from earlier
        // entries stays with the caller.
        if (count == 0)
            return 0;
        const Runs kept = SelectComponents(runs, count, min, max);
        if (kept.empty())
            continue;
        // The first kept selection becomes *out itself. Later ones are built in a temporary region
        // and united into it with AddRgn.
        if (!*out) {
            *out = NewRegionWithRecord(kept, count);
            continue;
        }
        CExtRegion selected;
        CExtRegionAccess::Adopt(selected, lvx::NewRecord(kept.data(), static_cast<int>(kept.size()), count, false));
        (*out)->AddRgn(selected);
    }
    return 1;
}

int affine_trans_region(const CExtRegion* region, CExtRegion** out, const float* m)
{
    double inv[6];
    if (!out || !m || !InvertAffine(m, inv))
        return 0;
    int count = 0;
    const RegionRun* runs = lvx::RunsOf(region, count);
    // An empty region maps to a new empty region with result 1.
    if (count == 0) {
        *out = new CExtRegion;
        return 1;
    }
    const lvx::RunBox box = lvx::BoxOf(runs, count);
    // The grid holds box.height × box.width bytes, with 1 marking pixels of the region.
    const std::vector<unsigned char> grid = lvx::GridOf(runs, count, box);
    // Target box: the source box's corners (pixel edges) mapped forward, clipped to the non-negative int16 range.
    double rowMin = INFINITY, rowMax = -INFINITY, colMin = INFINITY, colMax = -INFINITY;
    // The corners are taken at pixel edges, ±0.5 around the pixel centres, so the mapped box
    // covers whole pixels.
    for (double r : {box.row0 - 0.5, box.row0 + box.height - 0.5})
        for (double c : {box.col0 - 0.5, box.col0 + box.width - 0.5}) {
            const double tr = m[0] * r + m[1] * c + m[2];
            const double tc = m[3] * r + m[4] * c + m[5];
            rowMin = std::min(rowMin, tr);
            rowMax = std::max(rowMax, tr);
            colMin = std::min(colMin, tc);
            colMax = std::max(colMax, tc);
        }
    const int r0 = static_cast<int>(std::clamp(std::floor(rowMin), 0.0, static_cast<double>(INT16_MAX)));
    // The upper bounds are clamped at -1 rather than 0, so a box lying entirely at negative
    // coordinates gives r1 < r0 and produces no rows.
    const int r1 = static_cast<int>(std::clamp(std::ceil(rowMax), -1.0, static_cast<double>(INT16_MAX)));
    const int c0 = static_cast<int>(std::clamp(std::floor(colMin), 0.0, static_cast<double>(INT16_MAX)));
    const int c1 = static_cast<int>(std::clamp(std::ceil(colMax), -1.0, static_cast<double>(INT16_MAX)));
    Runs mapped;
    for (int r = r0; r <= r1; ++r) {
        int runStart = -1;
        // The extra column c1 + 1 is always outside, which closes a run that reaches c1.
        for (int c = c0; c <= c1 + 1; ++c) {
            bool inside = false;
            if (c <= c1) {
                // Each target pixel centre is mapped back to its nearest source pixel and made
                // relative to the box before being looked up in the grid.
                const int64_t sr = NearestPixel(inv[0] * r + inv[1] * c + inv[2]) - box.row0;
                const int64_t sc = NearestPixel(inv[3] * r + inv[4] * c + inv[5]) - box.col0;
                inside = sr >= 0 && sr < box.height && sc >= 0 && sc < box.width &&
                         grid[static_cast<size_t>(sr) * box.width + sc] == 1;
            }
            if (inside && runStart < 0)
                runStart = c;
            if (!inside && runStart >= 0) {
                mapped.push_back(RegionRun{static_cast<int16_t>(r), static_cast<int16_t>(runStart),
                                           static_cast<int16_t>(c - 1)});
                runStart = -1;
            }
        }
    }
    *out = lvx::NewGeneratedRegion(std::move(mapped));
    return 1;
}

}  // extern "C"
