// Connected components of a run list.
#pragma once

#include "lvxdefs.h"

#include <vector>

namespace lvx {

// Gives every run the number (1, 2, ...) of its component and returns the number of components. Runs are taken in
// the given order; consecutive runs of one row form a row group, and a run is connected to the runs of the group
// just before its own when that group lies on the row directly above and their columns overlap. Components are
// numbered in the order in which their first run appears.
int LabelRunComponents(const RegionRun* runs, int count, std::vector<int>& labels);

}  // namespace lvx
