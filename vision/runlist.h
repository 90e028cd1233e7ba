// Run lists inside the library: canonical form, set operations and the making of region records.
//
// A canonical run list is ordered by row and first column, holds no empty run, and no two runs of a row overlap
// or touch. It is exactly what the run generator makes from a bin array holding the same pixels, apart from the
// generator's clipping of negative rows and columns (ClipAsGenerator).
#pragma once

#include "extregion.h"

#include <vector>

namespace lvx {

using Runs = std::vector<RegionRun>;

// The box of gen_binArray: every run counts, also one with last < first.
struct RunBox {
    int col0 = 0;
    int row0 = 0;
    int width = 0;
    int height = 0;
};

RunBox BoxOf(const RegionRun* runs, int count);

Runs CanonicalRuns(const RegionRun* runs, int count);
// Drops rows below 0 and columns below 0, as the run generator does.
void ClipAsGenerator(Runs& runs);

// The pixels of a bin array as canonical runs (no clipping; coordinates beyond int16 are dropped).
Runs RunsFromBinArray(int col0, int row0, const unsigned char* data, int width, int height);
// A zero-filled grid over box with 1 for every pixel of the runs inside it.
std::vector<unsigned char> GridOf(const RegionRun* runs, int count, const RunBox& box);

// Set operations on canonical lists; the results are canonical.
Runs RunsUnion(const Runs& a, const Runs& b);
Runs RunsIntersection(const Runs& a, const Runs& b);
Runs RunsDifference(const Runs& a, const Runs& b);

// Region records: zero-filled, with their own copy of the runs.
Hrlregion* NewRecord(const RegionRun* runs, int count, int capacity, bool withBox);
void FreeRecord(Hrlregion* record);

// The run array of a region (null and 0 for the empty region).
const RegionRun* RunsOf(const CExtRegion* region, int& count);
bool IsEmptyRegion(const CExtRegion* region);
Runs CanonicalRunsOf(const CExtRegion* region);

// A new region holding canonical runs the way the run generator makes them: negative coordinates clipped,
// capacity 65535, bounding box set; no record when no run is left.
CExtRegion* NewGeneratedRegion(Runs runs);

}  // namespace lvx

// Gives the library's operators access to a region's record.
struct CExtRegionAccess {
    // Replaces the region's record by record (which the region then owns; null makes it empty).
    static void Adopt(CExtRegion& region, Hrlregion* record);
};
