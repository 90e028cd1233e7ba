// Joining a polyline that was exploded into two-point pieces, shuffled and partly reversed.
#include "objects/objlist.h"
#include "objects/objpline.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>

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

} // namespace

BENCHMARK(BM_JoinObj)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
