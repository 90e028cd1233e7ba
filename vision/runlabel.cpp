/*
 * Labels the connected components of a run list with a union-find over run indices.
 * LabelRunComponents cuts the list into row groups and joins each group with the one before it
 * when that group lies one row above. It uses a sweep when both groups are sorted and a pairwise
 * test otherwise, then numbers the roots in index order. Join keeps the smaller index as root, so
 * each root is its component's first run.
 */
#include "runlabel.h"

#include <cstddef>
#include <numeric>

namespace lvx {

namespace {

class CUnionFind {
public:
    explicit CUnionFind(size_t n) : m_Parent(n) { std::iota(m_Parent.begin(), m_Parent.end(), 0); }

    int Find(int i)
    {
        // Path halving: each step points i at its grandparent, so later finds along this chain are
        // shorter.
        while (m_Parent[static_cast<size_t>(i)] != i) {
            int& p = m_Parent[static_cast<size_t>(i)];
            p = m_Parent[static_cast<size_t>(p)];
            i = p;
        }
        return i;
    }

    // Keeps the smaller root, so that a component's root is its first run.
    void Join(int a, int b)
    {
        a = Find(a);
        b = Find(b);
        if (a < b)
            m_Parent[static_cast<size_t>(b)] = a;
        else if (b < a)
            m_Parent[static_cast<size_t>(a)] = b;
    }

private:
    std::vector<int> m_Parent;
};

bool Touch(const RegionRun& a, const RegionRun& b)
{
    // Closed column intervals that share at least one column; [0,2] and [3,5] do not touch, so
    // runs that meet only diagonally stay apart.
    return a.first <= b.last && b.first <= a.last;
}

// True when the group's runs cover pixels, ascend and neither overlap nor repeat: then a sweep finds all touches.
bool SortedByFirst(const RegionRun* runs, int from, int to)
{
    for (int i = from; i < to; ++i) {
        if (runs[i].last < runs[i].first)
            return false;
        if (i > from && runs[i - 1].last >= runs[i].first)
            return false;
    }
    return true;
}

// Joins the runs of group [from, to) with those of the group [prevFrom, prevTo) that they touch.
void JoinGroups(const RegionRun* runs, int prevFrom, int prevTo, int from, int to, bool sorted, CUnionFind& sets)
{
    if (!sorted) {
        for (int i = from; i < to; ++i)
            for (int k = prevFrom; k < prevTo; ++k)
                if (Touch(runs[i], runs[k]))
                    sets.Join(i, k);
        return;
    }
    int k = prevFrom;
    for (int i = from; i < to; ++i) {
        // Runs of the upper group that end before run i starts cannot touch any later run of this
        // group either, since those start further right; k never moves back.
        while (k < prevTo && runs[k].last < runs[i].first)
            ++k;
        for (int j = k; j < prevTo && runs[j].first <= runs[i].last; ++j)
            sets.Join(i, j);
    }
}

}  // namespace

int LabelRunComponents(const RegionRun* runs, int count, std::vector<int>& labels)
{
    labels.assign(static_cast<size_t>(count > 0 ? count : 0), 0);
    if (count <= 0)
        return 0;
    CUnionFind sets(static_cast<size_t>(count));
    int prevFrom = 0;
    int prevTo = 0;
    bool prevSorted = true;
    int from = 0;
    while (from < count) {
        int to = from + 1;
        while (to < count && runs[to].row == runs[from].row)
            ++to;
        const bool sorted = SortedByFirst(runs, from, to);
        if (prevTo > prevFrom && runs[prevFrom].row + 1 == runs[from].row)
            JoinGroups(runs, prevFrom, prevTo, from, to, sorted && prevSorted, sets);
        prevFrom = from;
        prevTo = to;
        prevSorted = sorted;
        from = to;
    }
    int components = 0;
    for (int i = 0; i < count; ++i) {
        const int root = sets.Find(i);
        // A root is reached first at its own index, so it gets the next number; any other run's
        // root has a smaller index and is already labelled.
        labels[static_cast<size_t>(i)] = root == i ? ++components : labels[static_cast<size_t>(root)];
    }
    return components;
}

}  // namespace lvx
