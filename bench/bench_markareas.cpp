// Collecting the marking data of 10 x 10 mark areas from 100,000 selected drawing objects (no components, so
// every area falls back to the drawing objects). Anchor, in the same run: one plain pass copying every
// object's polyline into one list, the least work any collection has to do.
#include "core/tests/logcapture.h"
#include "marking/markareamgr.h"
#include "objects/objcontainer.h"
#include "objects/objlist.h"
#include "objects/objpline.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>

namespace {

constexpr int kObjCnt = 100000;
constexpr double kSide = 1000.0;  // mm
constexpr int kAreasPerAxis = 10;

// Selected 8-point polylines (small octagons of radius 1 mm) scattered over the square.
void BuildDrawing(CObjList& list)
{
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> pos(-kSide / 2 + 1, kSide / 2 - 1);
    for (int i = 0; i < kObjCnt; ++i) {
        const Dbxy c(pos(rng), pos(rng));
        auto* pObj = new CObjPline;
        for (int k = 0; k < 8; ++k) {
            const double a = k * M_PI / 4;
            pObj->AddPt(CDataPoint(Dbxy(c.x + std::cos(a), c.y + std::sin(a)), true));
        }
        pObj->SetSelected(true);
        list.AddNewObj(pObj);
    }
}

void BuildAreas(CMarkAreaMgr& mgr)
{
    const double cell = kSide / kAreasPerAxis;
    for (int i = 0; i < kAreasPerAxis; ++i)
        for (int j = 0; j < kAreasPerAxis; ++j)
            mgr.AddArea(CMarkArea({-kSide / 2 + (i + 0.5) * cell, -kSide / 2 + (j + 0.5) * cell}, {cell, cell}));
}

struct CDrawingFixture {
    CDrawingFixture()
    {
        BuildDrawing(m_Drawing);
        GetObjContainer().SetCurObjList(&m_Drawing);
    }
    ~CDrawingFixture() { GetObjContainer().SetCurObjList(&GetObjContainer().GetTempObjList()); }
    CLogCapture m_Log;  // the collection's log lines stay in memory
    CObjList m_Drawing;
};

void BM_AnchorCopyEveryPolyline(benchmark::State& state)
{
    CDrawingFixture fixture;
    for (auto _ : state) {
        PolylineList all;
        fixture.m_Drawing.CollectPtData(all, true);
        if (all.size() != kObjCnt)
            state.SkipWithError("not every polyline was copied");
        benchmark::DoNotOptimize(all.data());
    }
}

void BM_CollectWorkDataOf100Areas(benchmark::State& state)
{
    CDrawingFixture fixture;
    CMarkAreaMgr mgr;
    BuildAreas(mgr);
    for (auto _ : state) {
        mgr.CollectWorkData(true, nullptr);
        size_t cnt = 0;
        for (CMarkArea& area : mgr.GetAreaVec())
            cnt += area.GetWorkData().size();
        // Objects on a shared edge go to both areas.
        if (cnt < kObjCnt)
            state.SkipWithError("objects were lost");
        benchmark::DoNotOptimize(cnt);
    }
}

}  // namespace

BENCHMARK(BM_AnchorCopyEveryPolyline)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CollectWorkDataOf100Areas)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
