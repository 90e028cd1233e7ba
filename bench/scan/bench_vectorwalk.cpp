// The vector walk of the PCI path: 1,000 segments of 10 mm marked at 15,000 mm/s with su 4 (250 counts per
// mm, 53-count steps) on the simulated card, the virtual counter making every wait due at once, with the
// card's trace off and on. A counting allocator reports the allocations per step (goal 0; the walk's allocation
// test asserts it).
// Anchor: a plain Bresenham loop writing the same four DAC bytes per step into an array; the ratios to it are
// printed after the table.
#include "bench/benchratio.h"
#include "platform/ch365/ch365dll.h"
#include "platform/com/hostservices.h"
#include "platform/system/tests/allocationcount.h"
#include "scan_engine/cardparams.h"
#include "scan_engine/vectoroutput.h"

#include <benchmark/benchmark.h>

namespace {

constexpr int kSegments = 1000;
constexpr float kSegmentMm = 10.0f;

void PlainBresenhamAnchor(benchmark::State& state)
{
    uint8_t registers[256] = {};
    int64_t steps = 0;
    for (auto _ : state) {
        for (int s = 0; s < kSegments; ++s) {
            int32_t x = 0, y = 0, step = 53;
            int32_t nx = 2500 / step, ny = 0, e = 2 * ny - nx;
            for (int32_t i = 1; i <= nx + 1; ++i) {
                x = i <= nx ? x + step : 2500;
                if (e >= 0)
                    y += step, e += 2 * ny - 2 * nx;
                else
                    e += 2 * ny;
                uint16_t word = static_cast<uint16_t>(x);
                registers[0xDB] = static_cast<uint8_t>(word);
                registers[0xD7] = static_cast<uint8_t>(word >> 8);
                benchmark::ClobberMemory();
                registers[0xCF] = 0xC8;
                benchmark::ClobberMemory();
                registers[0xCF] = 0xCC;
                ++steps;
            }
        }
        benchmark::DoNotOptimize(registers);
    }
    state.counters["steps/s"] = benchmark::Counter(static_cast<double>(steps), benchmark::Counter::kIsRate);
}
BENCHMARK(PlainBresenhamAnchor)->Unit(benchmark::kMillisecond);

void EngineVectorWalk(benchmark::State& state)
{
    CScriptedHostServices host;
    host.SetTicksPerRead(1000000);  // each counter reading is a second later: every wait is due
    SetHostServices(&host);
    CH365Sim_Reset();
    CH365Sim_SetTraceEnabled(static_cast<int32_t>(state.range(0)));
    CEngineState engine;
    engine.m_Clock.SetTickRate(1.0);
    engine.m_Card.OpenPciCard();
    engine.m_Card.SetPage(0xFF);
    CCardParams params(engine);
    params.InitSystemParameters(-1);
    params.InitSystemParameters(0);
    engine.m_Sys.m_DataScale = 250.0f;
    engine.m_Mark.m_MarkSpeed = 15000.0f;
    engine.m_Mark.m_LaserFrequency = 20.0f;
    params.SetCardMarkParams();
    engine.m_Pen = -1;
    CVectorOutput out(engine);
    int64_t steps = 0, allocations = 0;
    for (auto _ : state) {
        CAllocationCount count;
        for (int s = 0; s < kSegments; ++s) {
            float from = (s % 2) ? kSegmentMm : 0.0f;
            out.MoveMarkTo(from, 0, kSegmentMm - from, 0);
        }
        allocations += count.Since();
        steps += kSegments * (2500 / engine.m_Mark.m_MarkStep + 1);
        if (state.range(0))
            CH365Sim_ClearTrace();
    }
    SetHostServices(nullptr);
    state.counters["steps/s"] = benchmark::Counter(static_cast<double>(steps), benchmark::Counter::kIsRate);
    state.counters["allocs/step"] = static_cast<double>(allocations) / static_cast<double>(steps);
    state.SetLabel(state.range(0) ? "trace on" : "trace off");
}
BENCHMARK(EngineVectorWalk)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    return RunBenchmarksWithRatios(argc, argv,
                                   {{"EngineVectorWalk/0", "PlainBresenhamAnchor"},
                                    {"EngineVectorWalk/1", "PlainBresenhamAnchor"}});
}
