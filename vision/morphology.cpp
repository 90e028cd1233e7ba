// Disc morphology and hole filling, computed on runs. The results equal those of the byte-grid definitions
// (a zero border around the region's box, negative coordinates dropped at the end) without building grids.
#include "regionops.h"

#include "runlabel.h"
#include "runlist.h"

#include <algorithm>
#include <cmath>

using lvx::Runs;

namespace {

struct Span {
    int first;
    int last;
};
using Spans = std::vector<Span>;

// Canonical runs of consecutive rows row0 .. row0 + rows - 1: spans of row i at offset[i] .. offset[i + 1] - 1.
struct RowTable {
    // Begin and End need HasRow(row). The offset list starts with one 0, so AddRow can append one
    // end index per row.
    int row0 = 0;
    int rows = 0;
    std::vector<size_t> offset{0};
    Spans spans;

    const Span* Begin(int row) const { return spans.data() + offset[static_cast<size_t>(row - row0)]; }
    const Span* End(int row) const { return spans.data() + offset[static_cast<size_t>(row - row0) + 1]; }
    bool HasRow(int row) const { return row >= row0 && row < row0 + rows; }

    void Reserve(size_t rowCount, size_t spanCount)
    {
        offset.reserve(rowCount + 1);
        spans.reserve(spanCount);
    }

    // Rows are appended in order; an empty row still adds an offset entry, so row i of the table
    // stays row0 + i.
    void AddRow(const Spans& rowSpans)
    {
        spans.insert(spans.end(), rowSpans.begin(), rowSpans.end());
        offset.push_back(spans.size());
        ++rows;
    }
};

// Needs runs sorted by row and then column. It counts the spans per row into offset[row + 1] and
// turns the counts into start indices with a prefix sum. Runs in rows 3, 3 and 5 give the counts
// 0, 2, 0, 1 and the offsets 0, 2, 2, 3, so row 4 is an empty range.
RowTable TableOf(const Runs& canonical)
{
    RowTable table;
    if (canonical.empty())
        return table;
    table.row0 = canonical.front().row;
    const int rows = canonical.back().row - table.row0 + 1;
    table.offset.assign(static_cast<size_t>(rows) + 1, 0);
    table.rows = rows;
    table.spans.reserve(canonical.size());
    for (const RegionRun& r : canonical) {
        table.spans.push_back(Span{r.first, r.last});
        ++table.offset[static_cast<size_t>(r.row - table.row0) + 1];
    }
    for (size_t i = 1; i < table.offset.size(); ++i)
        table.offset[i] += table.offset[i - 1];
    return table;
}

// Half width of each disc row: row di = i - r holds the columns -w[i] .. w[i], where
// sqrt(dj^2 + di^2) <= r.
std::vector<int> DiscHalfWidths(int r)
{
    // For r = 2 the half widths are 0, 1, 2, 1, 0. Radius 0 gives the single width 0.
    std::vector<int> w(static_cast<size_t>(2 * r + 1), 0);
    for (int i = 0; i <= 2 * r; ++i) {
        const int di = i - r;
        int half = 0;
        while (half < r && std::sqrt(static_cast<double>((half + 1) * (half + 1) + di * di)) <= r)
            ++half;
        w[static_cast<size_t>(i)] = half;
    }
    return w;
}

// a = a intersected with (spans shrunk by w on both sides).
void IntersectShrunk(Spans& a, const Span* begin, const Span* end, int w, Spans& scratch)
{
    // A two-pointer walk over sorted, disjoint lists, advancing whichever span ends first. A span
    // narrower than 2w + 1 vanishes when shrunk. The swap leaves the old list in scratch, so both
    // buffers are reused from row to row.
    scratch.clear();
    const Span* b = begin;
    size_t i = 0;
    while (i < a.size() && b != end) {
        const int bFirst = b->first + w;
        const int bLast = b->last - w;
        if (bFirst > bLast) {
            ++b;
            continue;
        }
        const int first = std::max(a[i].first, bFirst);
        const int last = std::min(a[i].last, bLast);
        if (first <= last)
            scratch.push_back(Span{first, last});
        if (a[i].last < bLast)
            ++i;
        else
            ++b;
    }
    a.swap(scratch);
}

// a = a united with (spans grown by w on both sides); the result stays sorted and merged.
void UniteGrown(Spans& a, const Span* begin, const Span* end, int w, Spans& scratch)
{
    scratch.clear();
    // Merges spans that overlap or touch: [1, 3] followed by [4, 6] becomes [1, 6].
    auto append = [&](int first, int last) {
        if (!scratch.empty() && first <= scratch.back().last + 1)
            scratch.back().last = std::max(scratch.back().last, last);
        else
            scratch.push_back(Span{first, last});
    };
    size_t i = 0;
    const Span* b = begin;
    while (i < a.size() || b != end) {
        // Picks the span with the smaller grown start, so spans reach append in order of first
        // column, which its merge needs.
        if (b == end || (i < a.size() && a[i].first <= b->first - w)) {
            append(a[i].first, a[i].last);
            ++i;
        } else {
            append(b->first - w, b->last + w);
            ++b;
        }
    }
    a.swap(scratch);
}

// A pixel survives only if every disc row fits: row y + di must contain x - w .. x + w for each
// di. The output loses r rows at each end. A table with fewer than 2r + 1 rows yields none.
RowTable Erode(const RowTable& in, const std::vector<int>& w, int r)
{
    RowTable out;
    out.row0 = in.row0 + r;
    out.Reserve(static_cast<size_t>(std::max(in.rows - 2 * r, 0)), in.spans.size());
    Spans cur;
    Spans scratch;
    for (int y = in.row0 + r; y <= in.row0 + in.rows - 1 - r; ++y) {
        // The centre row of the disc is the widest and so the most selective: take it first.
        cur.clear();
        for (const Span* s = in.Begin(y); s != in.End(y); ++s)
            if (s->first + r <= s->last - r)
                cur.push_back(Span{s->first + r, s->last - r});
        // Stops as soon as the row is empty, since further intersections cannot add columns.
        for (int di = -r; di <= r && !cur.empty(); ++di)
            if (di != 0)
                IntersectShrunk(cur, in.Begin(y + di), in.End(y + di), w[static_cast<size_t>(di + r)], scratch);
        out.AddRow(cur);
    }
    return out;
}

// Row y is the union, over every disc row di, of row y - di grown by that row's half width. The
// output gains r rows at each end, and missing source rows are skipped.
RowTable Dilate(const RowTable& in, const std::vector<int>& w, int r)
{
    RowTable out;
    if (in.rows == 0)
        return out;
    out.row0 = in.row0 - r;
    out.Reserve(static_cast<size_t>(in.rows + 2 * r), in.spans.size() + static_cast<size_t>(in.rows + 2 * r));
    Spans cur;
    Spans scratch;
    for (int y = in.row0 - r; y <= in.row0 + in.rows - 1 + r; ++y) {
        cur.clear();
        for (int di = -r; di <= r; ++di)
            if (in.HasRow(y - di))
                UniteGrown(cur, in.Begin(y - di), in.End(y - di), w[static_cast<size_t>(di + r)], scratch);
        out.AddRow(cur);
    }
    return out;
}

// The table's pixels at non-negative int16 coordinates, as canonical runs.
Runs RunsOfTable(const RowTable& table)
{
    Runs runs;
    runs.reserve(table.spans.size());
    for (int i = 0; i < table.rows; ++i) {
        const int row = table.row0 + i;
        // Negative and over-range coordinates are dropped only here, so a closing or opening still
        // sees pixels that its first step pushed below 0.
        if (row < 0 || row > INT16_MAX)
            continue;
        for (const Span* s = table.Begin(row); s != table.End(row); ++s) {
            const int first = std::max(s->first, 0);
            const int last = std::min(s->last, static_cast<int>(INT16_MAX));
            if (first <= last)
                runs.push_back(RegionRun{static_cast<int16_t>(row), static_cast<int16_t>(first),
                                         static_cast<int16_t>(last)});
        }
    }
    return runs;
}

enum class MorphStep { Erode, Dilate };

// Steps run in the listed order with the same disc. Radius 0 returns the region unchanged, and an
// empty region stays empty.
int Morph(const CExtRegion* region, CExtRegion** out, unsigned char radius, std::initializer_list<MorphStep> steps)
{
    if (!out)
        return 0;
    const int r = radius;
    const std::vector<int> w = DiscHalfWidths(r);
    RowTable table = TableOf(lvx::CanonicalRunsOf(region));
    for (MorphStep step : steps)
        table = step == MorphStep::Erode ? Erode(table, w, r) : Dilate(table, w, r);
    *out = lvx::NewGeneratedRegion(RunsOfTable(table));
    return 1;
}

// Background runs of each box row: the columns box.col0 .. box.col0 + width - 1 not covered by the region.
Runs BackgroundRuns(const Runs& canonical, const lvx::RunBox& box)
{
    // Each box row yields the gaps between its runs plus the leading and trailing gap. next holds
    // the first uncovered column, and the max keeps overlapping runs from reopening a gap. k
    // carries over between rows because the runs are sorted. Box columns 0..9 with runs [2, 4] and
    // [7, 7] give [0, 1], [5, 6] and [8, 9].
    Runs background;
    const int colEnd = box.col0 + box.width - 1;
    size_t k = 0;
    for (int row = box.row0; row < box.row0 + box.height; ++row) {
        int next = box.col0;
        for (; k < canonical.size() && canonical[k].row == row; ++k) {
            if (canonical[k].first > next)
                background.push_back(RegionRun{static_cast<int16_t>(row), static_cast<int16_t>(next),
                                               static_cast<int16_t>(canonical[k].first - 1)});
            next = std::max(next, canonical[k].last + 1);
        }
        if (next <= colEnd)
            background.push_back(RegionRun{static_cast<int16_t>(row), static_cast<int16_t>(next),
                                           static_cast<int16_t>(colEnd)});
    }
    return background;
}

}  // namespace

extern "C" {

int erosion_pix(const CExtRegion* region, CExtRegion** out, unsigned char radius)
{
    return Morph(region, out, radius, {MorphStep::Erode});
}

int dilation_pix(const CExtRegion* region, CExtRegion** out, unsigned char radius)
{
    return Morph(region, out, radius, {MorphStep::Dilate});
}

int opening_circle(const CExtRegion* region, CExtRegion** out, unsigned char radius)
{
    return Morph(region, out, radius, {MorphStep::Erode, MorphStep::Dilate});
}

int closing_circle(const CExtRegion* region, CExtRegion** out, unsigned char radius)
{
    return Morph(region, out, radius, {MorphStep::Dilate, MorphStep::Erode});
}

int closing_circle1(const CExtRegion* region, CExtRegion** out, unsigned char radius)
{
    return closing_circle(region, out, radius);
}

int fill_up(const CExtRegion* region, CExtRegion** out)
{
    if (!out)
        return 0;
    int count = 0;
    const RegionRun* runs = lvx::RunsOf(region, count);
    const Runs canonical = lvx::CanonicalRuns(runs, count);
    // An empty region yields an empty result and success.
    if (canonical.empty()) {
        *out = lvx::NewGeneratedRegion(canonical);
        return 1;
    }
    const lvx::RunBox box = lvx::BoxOf(runs, count);
    const Runs background = BackgroundRuns(canonical, box);
    std::vector<int> labels;
    const int components = lvx::LabelRunComponents(background.data(), static_cast<int>(background.size()), labels);
    // Sized so that any label from 0 to components can index it.
    std::vector<bool> reachesBorder(static_cast<size_t>(components) + 1, false);
    const int rowEnd = box.row0 + box.height - 1;
    const int colEnd = box.col0 + box.width - 1;
    for (size_t i = 0; i < background.size(); ++i) {
        const RegionRun& b = background[i];
        // A background component that touches the box border is open to the outside. Components
        // that never touch it are enclosed holes, which are united with the region below.
        if (b.row == box.row0 || b.row == rowEnd || b.first == box.col0 || b.last == colEnd)
            reachesBorder[static_cast<size_t>(labels[i])] = true;
    }
    Runs holes;
    for (size_t i = 0; i < background.size(); ++i)
        if (!reachesBorder[static_cast<size_t>(labels[i])])
            holes.push_back(background[i]);
    *out = lvx::NewGeneratedRegion(lvx::RunsUnion(canonical, holes));
    return 1;
}

}  // extern "C"
