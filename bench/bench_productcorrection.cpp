// Correcting the drawing data of 10,000 workpieces of 64 points each for one located product (offset, a turn of
// 0.3 degrees, stretch 1.002 along X and 0.998 along Y): CProduct::StretchData, then
// CProduct::TheoryDataToRealData, as the mark areas run them. Anchor, in the same run: one plain loop applying
// the same correction as one 2 x 3 affine transform, the least work any correction has to do.
#include "core/tests/logcapture.h"
#include "production/product.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>

namespace {

constexpr int kWorkpieceCnt = 10000;
constexpr int kPtCnt = 64;

PolylineList MakeData()
{
    PolylineList data(kWorkpieceCnt);
    for (int i = 0; i < kWorkpieceCnt; ++i) {
        const Dbxy c((i % 100) * 10.0 - 500.0, (i / 100) * 10.0 - 500.0);
        for (int k = 0; k < kPtCnt; ++k) {
            const double a = 2 * std::numbers::pi * k / kPtCnt;
            data[i].emplace_back(c.x + 3 * std::cos(a), c.y + 3 * std::sin(a));
        }
    }
    return data;
}

// Marks 100 mm apart along X and 50 mm along Y, measured shifted by (5, 3), turned by 0.3 degrees and
// stretched by 1.002 along X and 0.998 along Y.
CProduct MakeProduct()
{
    const double a = 0.3 * std::numbers::pi / 180.0;
    const Dbxy r1(5, 3);
    CProduct product;
    CCorrectionPar par;
    par.m_bStretch = true;
    par.m_EnabledBox = DbRect(-500, 500, 500, -500);
    product.SetTheoryMarkPt(Dbxy(0, 0), Dbxy(100, 0));
    product.SetHasMark3(true);
    product.SetTheoryMark3Pt(Dbxy(0, 50));
    product.SetRealMarkPt3(r1 + Dbxy(-std::sin(a), std::cos(a)) * (50 * 0.998));
    product.SetRealMarkPt(r1, par);
    product.SetRealMarkPt(r1 + Dbxy(std::cos(a), std::sin(a)) * (100 * 1.002), par);
    return product;
}

// The same correction as x' = m0 x + m1 y + m2, y' = m3 x + m4 y + m5, measured on the product itself.
struct CAffine {
    explicit CAffine(const CProduct& product)
    {
        const Dbxy o = Map(product, Dbxy(0, 0));
        const Dbxy ex = Map(product, Dbxy(1, 0)) - o;
        const Dbxy ey = Map(product, Dbxy(0, 1)) - o;
        m[0] = ex.x;
        m[1] = ey.x;
        m[2] = o.x;
        m[3] = ex.y;
        m[4] = ey.y;
        m[5] = o.y;
    }
    static Dbxy Map(const CProduct& product, const Dbxy& pt)
    {
        PolylineList one{{pt}};
        product.StretchData(one);
        product.TheoryDataToRealData(one, Dbxy());
        return one[0][0];
    }
    double m[6];
};

void BM_AnchorPlainAffineLoop(benchmark::State& state)
{
    CLogCapture log;
    const CAffine affine(MakeProduct());
    PolylineList data = MakeData();
    for (auto _ : state) {
        const double* m = affine.m;
        for (std::vector<Dbxy>& line : data) {
            for (Dbxy& pt : line) {
                const double x = pt.x;
                pt.x = m[0] * x + m[1] * pt.y + m[2];
                pt.y = m[3] * x + m[4] * pt.y + m[5];
            }
        }
        benchmark::DoNotOptimize(data.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kWorkpieceCnt * kPtCnt);
}

// The product's correction and the anchor's transform agree on the data.
bool AgreesWithAnchor(const CProduct& product, const PolylineList& data)
{
    const CAffine affine(product);
    PolylineList corrected = data;
    product.StretchData(corrected);
    product.TheoryDataToRealData(corrected, Dbxy());
    for (size_t i = 0; i < data.size(); ++i) {
        for (size_t j = 0; j < data[i].size(); ++j) {
            const Dbxy& p = data[i][j];
            const Dbxy want(affine.m[0] * p.x + affine.m[1] * p.y + affine.m[2],
                            affine.m[3] * p.x + affine.m[4] * p.y + affine.m[5]);
            if (std::fabs(corrected[i][j].x - want.x) > 1e-9 || std::fabs(corrected[i][j].y - want.y) > 1e-9)
                return false;
        }
    }
    return true;
}

void BM_StretchAndTheoryToReal(benchmark::State& state)
{
    CLogCapture log;
    const CProduct product = MakeProduct();
    PolylineList data = MakeData();
    if (!AgreesWithAnchor(product, data))
        state.SkipWithError("the correction differs from the anchor's transform");
    for (auto _ : state) {
        product.StretchData(data);
        product.TheoryDataToRealData(data, Dbxy());
        benchmark::DoNotOptimize(data.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kWorkpieceCnt * kPtCnt);
}

}  // namespace

BENCHMARK(BM_AnchorPlainAffineLoop)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StretchAndTheoryToReal)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
