// The candidates of the NCC and shape searches: a pose (rotation and scale index) at a level position with its
// score; the climb to the best neighbour after a scan, the suppression of near duplicates and the order by score.
#pragma once

#include <algorithm>
#include <vector>

namespace lvx {

struct Candidate {
    bool active;
    float x;
    float y;
    int rot;
    int scale;  // 0 in the NCC search, which has one scale
    float score;
};
using Candidates = std::vector<Candidate>;

// The best of c and its eight neighbours (rows and columns below 0 left out): scoreAt(x, y, best) scores a
// neighbour, best being the score it has to beat; a neighbour replaces the best only with a higher score.
template <class ScoreAt>
Candidate BestOfNeighbourhood(const Candidate& c, ScoreAt scoreAt)
{
    const int cx = static_cast<int>(c.x);
    const int cy = static_cast<int>(c.y);
    Candidate best = c;
    for (int y = std::max(0, cy - 1); y <= cy + 1; ++y)
        for (int x = std::max(0, cx - 1); x <= cx + 1; ++x) {
            if (x == cx && y == cy)
                continue;
            const float score = scoreAt(x, y, best.score);
            if (score > best.score) {
                best.score = score;
                best.x = static_cast<float>(x);
                best.y = static_cast<float>(y);
            }
        }
    return best;
}

// City-block distance of two candidates' positions, truncated.
int CityBlock(const Candidate& a, const Candidate& b);
// Pairwise suppression: of two active candidates within limit the lower score (the later on equal scores) goes.
// With a rotation reach of 0 or more, only candidates whose rotation indices differ by at most that much compete:
// poses that a later refinement could not turn into each other both stay.
void SuppressLower(Candidates& list, int limit, int rotationReach = -1);
Candidates ActiveOf(const Candidates& list);
// Best score first; equal scores keep their order.
void SortByScore(Candidates& list);

}  // namespace lvx
