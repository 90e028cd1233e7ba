/*
 * Works on run lists of int16 rows and columns: brings them to canonical form, converts between
 * runs and byte grids, and forms the union, intersection and difference of canonical lists. It
 * also makes, frees and reads the run records of regions. The set operations share ForEachRow,
 * which steps through both lists one row at a time and hands each row's slices to a merge. They
 * also share AppendMerged, which joins a run with the output's last run when they overlap or
 * touch. NewGeneratedRegion chains clipping, record making and adoption into a region.
 */
#include "runlist.h"

#include "lvxmath.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace lvx {

namespace {

bool RunLess(const RegionRun& a, const RegionRun& b)
{
    return a.row != b.row ? a.row < b.row : a.first < b.first;
}

// Appends r to out, merging it with out's last run when they overlap or touch on the same row. Requires runs to
// come in RunLess order.
void AppendMerged(Runs& out, const RegionRun& r)
{
    if (!out.empty()) {
        RegionRun& last = out.back();
        // Touching counts as well: last [2,5] and r [6,8] become [2,8]; last.last + 1 is computed
        // in int, so 32767 does not wrap.
        if (last.row == r.row && r.first <= last.last + 1) {
            if (r.last > last.last)
                last.last = r.last;
            return;
        }
    }
    out.push_back(r);
}

// Calls visit(rowRunsA, countA, rowRunsB, countB) for every row present in a or b, in row order.
template <typename Visit>
void ForEachRow(const Runs& a, const Runs& b, Visit visit)
{
    size_t i = 0;
    size_t j = 0;
    while (i < a.size() || j < b.size()) {
        // Takes the smaller current row of the two lists; a row found in only one list gets a zero
        // count for the other.
        const int row = (j == b.size() || (i < a.size() && a[i].row < b[j].row)) ? a[i].row : b[j].row;
        const size_t ia = i;
        const size_t jb = j;
        while (i < a.size() && a[i].row == row)
            ++i;
        while (j < b.size() && b[j].row == row)
            ++j;
        visit(a.data() + ia, i - ia, b.data() + jb, j - jb);
    }
}

}  // namespace

RunBox BoxOf(const RegionRun* runs, int count)
{
    RunBox box;
    if (count <= 0)
        return box;
    int rowMin = runs[0].row, rowMax = runs[0].row, colMin = runs[0].first, colMax = runs[0].last;
    for (int i = 1; i < count; ++i) {
        rowMin = std::min<int>(rowMin, runs[i].row);
        rowMax = std::max<int>(rowMax, runs[i].row);
        colMin = std::min<int>(colMin, runs[i].first);
        colMax = std::max<int>(colMax, runs[i].last);
    }
    box.col0 = colMin;
    box.row0 = rowMin;
    // Runs with last < first still count, so the width is clamped: a single run [5,3] gives width
    // 0, while the height is at least 1 here.
    box.width = std::max(colMax - colMin + 1, 0);
    box.height = rowMax - rowMin + 1;
    return box;
}

Runs CanonicalRuns(const RegionRun* runs, int count)
{
    Runs sorted;
    sorted.reserve(static_cast<size_t>(std::max(count, 0)));
    bool ordered = true;
    for (int i = 0; i < count; ++i) {
        if (runs[i].last < runs[i].first)
            continue;
        // One out-of-order pair is enough to force the sort; input that is already ordered is
        // merged without sorting.
        if (!sorted.empty() && RunLess(runs[i], sorted.back()))
            ordered = false;
        sorted.push_back(runs[i]);
    }
    if (!ordered)
        std::sort(sorted.begin(), sorted.end(), RunLess);
    Runs out;
    out.reserve(sorted.size());
    for (const RegionRun& r : sorted)
        AppendMerged(out, r);
    return out;
}

void ClipAsGenerator(Runs& runs)
{
    size_t kept = 0;
    // Compacts in place: kept never passes the read index, so no unread run is overwritten. On row
    // 3, [-4,2] becomes [0,2], and [-4,-1] is dropped.
    for (RegionRun r : runs) {
        if (r.row < 0 || r.last < 0)
            continue;
        if (r.first < 0)
            r.first = 0;
        runs[kept++] = r;
    }
    runs.resize(kept);
}

Runs RunsFromBinArray(int col0, int row0, const unsigned char* data, int width, int height)
{
    Runs out;
    if (!data || width <= 0 || height <= 0)
        return out;
    for (int i = 0; i < height; ++i) {
        const int64_t row = static_cast<int64_t>(row0) + i;
        if (row < INT16_MIN || row > INT16_MAX)
            continue;
        const unsigned char* p = data + static_cast<size_t>(i) * static_cast<size_t>(width);
        int k = 0;
        while (k < width) {
            // Only bytes equal to 1 are pixels; any other value ends a run.
            while (k < width && p[k] != 1)
                ++k;
            if (k == width)
                break;
            const int start = k;
            while (k < width && p[k] == 1)
                ++k;
            const int64_t first = std::max<int64_t>(static_cast<int64_t>(col0) + start, INT16_MIN);
            // Columns beyond int16 are clamped and rows beyond it skipped: col0 32760 with a run
            // from 5 to 10 keeps [32765,32767].
            const int64_t last = std::min<int64_t>(static_cast<int64_t>(col0) + k - 1, INT16_MAX);
            if (first <= last)
                out.push_back(RegionRun{static_cast<int16_t>(row), static_cast<int16_t>(first),
                                        static_cast<int16_t>(last)});
        }
    }
    return out;
}

std::vector<unsigned char> GridOf(const RegionRun* runs, int count, const RunBox& box)
{
    std::vector<unsigned char> grid(static_cast<size_t>(box.width) * static_cast<size_t>(box.height), 0);
    for (int i = 0; i < count; ++i) {
        const RegionRun& r = runs[i];
        const int y = r.row - box.row0;
        if (y < 0 || y >= box.height)
            continue;
        // Parts of a run outside the box are cut off; a run wholly outside gives from > to and
        // writes nothing.
        const int from = std::max(r.first - box.col0, 0);
        const int to = std::min(r.last - box.col0, box.width - 1);
        if (from <= to)
            std::memset(grid.data() + static_cast<size_t>(y) * box.width + from, 1, static_cast<size_t>(to - from + 1));
    }
    return grid;
}

Runs RunsUnion(const Runs& a, const Runs& b)
{
    Runs out;
    out.reserve(a.size() + b.size());
    ForEachRow(a, b, [&](const RegionRun* ra, size_t na, const RegionRun* rb, size_t nb) {
        size_t i = 0;
        size_t j = 0;
        while (i < na || j < nb) {
            // Within a row the run starting further left goes first, a on ties, and AppendMerged
            // joins overlaps across the two lists.
            if (j == nb || (i < na && ra[i].first <= rb[j].first))
                AppendMerged(out, ra[i++]);
            else
                AppendMerged(out, rb[j++]);
        }
    });
    return out;
}

Runs RunsIntersection(const Runs& a, const Runs& b)
{
    Runs out;
    ForEachRow(a, b, [&](const RegionRun* ra, size_t na, const RegionRun* rb, size_t nb) {
        size_t i = 0;
        size_t j = 0;
        while (i < na && j < nb) {
            const int16_t first = std::max(ra[i].first, rb[j].first);
            const int16_t last = std::min(ra[i].last, rb[j].last);
            if (first <= last)
                out.push_back(RegionRun{ra[i].row, first, last});
            // The run that ends first can overlap nothing further in the other list. a [0,5] with
            // b [3,4],[5,9] gives [3,4], then [5,5].
            if (ra[i].last < rb[j].last)
                ++i;
            else
                ++j;
        }
    });
    return out;
}

Runs RunsDifference(const Runs& a, const Runs& b)
{
    Runs out;
    ForEachRow(a, b, [&](const RegionRun* ra, size_t na, const RegionRun* rb, size_t nb) {
        size_t j = 0;
        for (size_t i = 0; i < na; ++i) {
            int first = ra[i].first;
            const int last = ra[i].last;
            // b runs that end left of this a run also end left of every later one. j stays at the
            // first overlap because that run may reach the next a run too.
            while (j < nb && rb[j].last < first)
                ++j;
            size_t k = j;
            while (k < nb && rb[k].first <= last && first <= last) {
                if (rb[k].first > first)
                    out.push_back(
                        RegionRun{ra[i].row, static_cast<int16_t>(first), static_cast<int16_t>(rb[k].first - 1)});
                // Cuts each overlapping b run out of [first,last]: a [0,9] less b [2,3],[6,7]
                // gives [0,1], [4,5], [8,9]. first is an int, so last + 1 cannot wrap.
                first = rb[k].last + 1;
                ++k;
            }
            if (first <= last)
                out.push_back(RegionRun{ra[i].row, static_cast<int16_t>(first), static_cast<int16_t>(last)});
        }
    });
    return out;
}

Hrlregion* NewRecord(const RegionRun* runs, int count, int capacity, bool withBox)
{
    auto* record = new Hrlregion;
    std::memset(static_cast<void*>(record), 0, sizeof *record);
    record->run_count = count;
    record->capacity = capacity;
    // An array is allocated even for no runs, so runs is never null and FreeRecord's delete[] has
    // a matching new[].
    record->runs = new RegionRun[static_cast<size_t>(std::max(count, 0))];
    if (count > 0)
        std::memcpy(record->runs, runs, static_cast<size_t>(count) * sizeof(RegionRun));
    if (withBox && count > 0) {
        int16_t colMin = runs[0].first, colMax = runs[0].last;
        for (int i = 1; i < count; ++i) {
            colMin = std::min(colMin, runs[i].first);
            colMax = std::max(colMax, runs[i].last);
        }
        record->flags = Hrlregion::kBoxValid;
        // The row span comes from the first and last run, so it matches the runs only when they
        // are in row order, as canonical lists are.
        record->row1 = runs[0].row;
        record->row2 = runs[count - 1].row;
        record->col1 = colMin;
        record->col2 = colMax;
    }
    return record;
}

void FreeRecord(Hrlregion* record)
{
    if (!record)
        return;
    delete[] record->runs;
    delete record;
}

const RegionRun* RunsOf(const CExtRegion* region, int& count)
{
    const Hrlregion* record = region ? region->GetRL() : nullptr;
    // A null region, a region without a record and a record without runs all read as the empty
    // region.
    if (!record || record->run_count <= 0 || !record->runs) {
        count = 0;
        return nullptr;
    }
    count = record->run_count;
    return record->runs;
}

bool IsEmptyRegion(const CExtRegion* region)
{
    int count = 0;
    RunsOf(region, count);
    return count == 0;
}

Runs CanonicalRunsOf(const CExtRegion* region)
{
    int count = 0;
    const RegionRun* runs = RunsOf(region, count);
    return CanonicalRuns(runs, count);
}

CExtRegion* NewGeneratedRegion(Runs runs)
{
    ClipAsGenerator(runs);
    auto* region = new CExtRegion;
    // If clipping leaves an empty list, the region gets no record.
    if (!runs.empty())
        CExtRegionAccess::Adopt(*region, NewRecord(runs.data(), static_cast<int>(runs.size()),
                                                   Hrlregion::kGeneratorCapacity, true));
    return region;
}

}  // namespace lvx
