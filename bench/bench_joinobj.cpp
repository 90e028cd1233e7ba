// Joining a polyline that was exploded into two-point pieces, shuffled and partly reversed. Anchor in the same
// run: the same pieces as plain point pairs chained through a hash map of their ends (rounded to 1e-5 mm)
// into one point list.
#include "objects/objlist.h"
#include "objects/objpline.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <unordered_map>
#include <utility>

namespace {

// A spiral cut into `cnt` selected pieces in random list order, every other piece reversed.
void BuildPieces(CObjList& list, int cnt)
{
    std::vector<CObjPline*> pieces;
    Dbxy prev(0, 0);
    for (int i = 1; i <= cnt; ++i) {
        const double a = 0.05 * i;
        const Dbxy next(a * std::cos(a), a * std::sin(a));
        auto* pPiece = new CObjPline;
        pPiece->AddPt(CDataPoint(i % 2 ? prev : next, true));
        pPiece->AddPt(CDataPoint(i % 2 ? next : prev, true));
        pPiece->SetSelected(true);
        pieces.push_back(pPiece);
        prev = next;
    }
    std::shuffle(pieces.begin(), pieces.end(), std::mt19937(1));
    for (CObjPline* pPiece : pieces)
        list.AddNewObj(pPiece);
}

void BM_JoinObj(benchmark::State& state)
{
    CObjList list;
    BuildPieces(list, static_cast<int>(state.range(0)));
    for (auto _ : state) {
        std::unique_ptr<CObjPline> pJoined(list.JoinObj());
        if (!pJoined || pJoined->GetPtCnt() != 2 * state.range(0))
            state.SkipWithError("the pieces did not join into one polyline");
        benchmark::DoNotOptimize(pJoined.get());
    }
}

// The pieces' ends rounded to the join tolerance, as one key.
uint64_t EndKey(const Dbxy& p)
{
    const auto qx = static_cast<uint64_t>(std::llround(p.x * 1e5));
    const auto qy = static_cast<uint64_t>(std::llround(p.y * 1e5));
    return qx * 0x9E3779B97F4A7C15ull ^ qy;
}

std::vector<Dbxy> ChainPieces(const std::vector<std::pair<Dbxy, Dbxy>>& pieces)
{
    std::unordered_multimap<uint64_t, int> ends;
    ends.reserve(2 * pieces.size());
    for (int i = 0; i < static_cast<int>(pieces.size()); ++i) {
        ends.emplace(EndKey(pieces[i].first), i);
        ends.emplace(EndKey(pieces[i].second), i);
    }
    // Start at a piece with an end no other piece shares.
    int cur = 0;
    Dbxy at = pieces[0].first;
    for (int i = 0; i < static_cast<int>(pieces.size()); ++i)
        for (const Dbxy& e : {pieces[i].first, pieces[i].second})
            if (ends.count(EndKey(e)) == 1) {
                cur = i;
                at = e;
            }
    std::vector<bool> used(pieces.size());
    std::vector<Dbxy> joined;
    joined.reserve(2 * pieces.size());
    while (cur >= 0) {
        used[cur] = true;
        const bool bForward = EndKey(pieces[cur].first) == EndKey(at);
        const Dbxy next = bForward ? pieces[cur].second : pieces[cur].first;
        joined.push_back(at);
        joined.push_back(next);
        at = next;
        cur = -1;
        auto [first, last] = ends.equal_range(EndKey(at));
        for (auto it = first; it != last; ++it)
            if (!used[it->second])
                cur = it->second;
    }
    return joined;
}

void BM_AnchorHashChain(benchmark::State& state)
{
    CObjList list;
    BuildPieces(list, static_cast<int>(state.range(0)));
    std::vector<std::pair<Dbxy, Dbxy>> pieces;
    for (const auto& obj : list.GetObjVec())
        pieces.emplace_back(obj->GetFirstPt(), obj->GetLastPt());
    for (auto _ : state) {
        const std::vector<Dbxy> joined = ChainPieces(pieces);
        if (joined.size() != 2 * pieces.size())
            state.SkipWithError("the pieces did not chain into one list");
        benchmark::DoNotOptimize(joined.data());
    }
}

} // namespace

BENCHMARK(BM_JoinObj)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AnchorHashChain)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
