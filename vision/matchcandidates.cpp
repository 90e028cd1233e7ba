/*
 * Prunes match candidates: SuppressLower deactivates the lower-scoring candidate of each close
 * pair, ActiveOf copies the active ones, and SortByScore orders them by descending score, keeping
 * equal scores in their order.
 */
#include "matchcandidates.h"

#include "lvxmath.h"

#include <cmath>
#include <cstdlib>

namespace lvx {

int CityBlock(const Candidate& a, const Candidate& b)
{
    // |dx| + |dy| truncated: offsets 2.6 and 1.6 give 4.
    return TruncToInt(std::fabs(a.x - b.x) + std::fabs(a.y - b.y));
}

void SuppressLower(Candidates& list, int limit, int rotationReach)
{
    for (size_t i = 0; i < list.size(); ++i) {
        if (!list[i].active)
            continue;
        for (size_t j = i + 1; j < list.size(); ++j) {
            if (!list[j].active || CityBlock(list[i], list[j]) > limit)
                continue;
            // A negative rotationReach ignores rotation.
            if (rotationReach >= 0 && std::abs(list[j].rot - list[i].rot) > rotationReach)
                continue;
            // On equal scores the later candidate j is deactivated.
            if (list[j].score > list[i].score)
                list[i].active = false;
            else
                list[j].active = false;
        }
    }
}

Candidates ActiveOf(const Candidates& list)
{
    Candidates out;
    for (const Candidate& c : list)
        if (c.active)
            out.push_back(c);
    return out;
}

void SortByScore(Candidates& list)
{
    std::stable_sort(list.begin(), list.end(), [](const Candidate& a, const Candidate& b) { return a.score > b.score; });
}

}  // namespace lvx
