/*
 * Groups the selected objects into lines by one centre coordinate, within 0.01 mm, and orders the
 * lines by that key. It then gives each line the objects not yet placed, sorted along the other
 * coordinate in alternating directions. The resulting vector replaces the list's own.
 */
#include "production/objsortmgr.h"

#include "objects/objbase.h"
#include "objects/objcontainer.h"
#include "objects/objlist.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

namespace {

constexpr double kLineTol = 0.01;  // mm: centres this close share a line

// Modes 1 and 2 key lines on centre X and order along Y; every other mode swaps the two.
bool IsColumnMode(int mode) { return mode == 1 || mode == 2; }

double LineKey(const CObjBase& obj, int mode)
{
    const Dbxy c = obj.GetCenterPt();
    return IsColumnMode(mode) ? c.x : c.y;
}

double AlongKey(const CObjBase& obj, int mode)
{
    const Dbxy c = obj.GetCenterPt();
    return IsColumnMode(mode) ? c.y : c.x;
}

// The line keys in the order of the lines: the first object of a group fixes its key.
std::vector<double> LineKeys(const std::vector<Sptr<CObjBase>>& sel, int mode)
{
    std::vector<double> keys;
    for (const Sptr<CObjBase>& obj : sel) {
        const double key = LineKey(*obj, mode);
        // A key is added only when it is more than kLineTol from every key so far, so an object
        // can still lie within tolerance of two keys.
        if (std::none_of(keys.begin(), keys.end(), [&](double k) { return std::fabs(k - key) <= kLineTol; }))
            keys.push_back(key);
    }
    if (mode == 1 || mode == 4)
        std::sort(keys.begin(), keys.end(), std::greater<double>());
    else
        std::sort(keys.begin(), keys.end());
    return keys;
}

}  // namespace

void CObjSortMgr::Sort(int mode)
{
    m_SortMode = mode;
    CObjList& list = GetGlobalObjContainer().GetObjVec();
    list.ResetSortFlag();
    std::vector<Sptr<CObjBase>>& objs = list.GetObjVec();
    std::vector<Sptr<CObjBase>> sel;
    std::vector<Sptr<CObjBase>> rest;
    for (const Sptr<CObjBase>& obj : objs)
        (obj->IsSelected() ? sel : rest).push_back(obj);
    if (sel.empty())
        return;
    std::vector<Sptr<CObjBase>> ordered;
    // Example, mode 2 with centres (0,0), (0,5), (10,0), (10,5): line x=0 runs down, then x=10 up,
    // giving (0,5), (0,0), (10,0), (10,5).
    bool bDecreasing = true;
    for (double key : LineKeys(sel, mode)) {
        std::vector<Sptr<CObjBase>> line;
        for (const Sptr<CObjBase>& obj : sel) {
            // The sorted flag puts an object near two keys only in the first line that claims it,
            // so the flags must start false.
            if (obj->IsSorted() || std::fabs(LineKey(*obj, mode) - key) > kLineTol)
                continue;
            obj->SetSorted(true);
            line.push_back(obj);
        }
        std::sort(line.begin(), line.end(), [&](const Sptr<CObjBase>& a, const Sptr<CObjBase>& b) {
            return bDecreasing ? AlongKey(*a, mode) > AlongKey(*b, mode) : AlongKey(*a, mode) < AlongKey(*b, mode);
        });
        ordered.insert(ordered.end(), line.begin(), line.end());
        bDecreasing = !bDecreasing;
    }
    ordered.insert(ordered.end(), rest.begin(), rest.end());
    objs = ordered;
}
