// One galvo DAC update (data low, data high, load, idle: four register writes) on the simulated CH365 card,
// with its trace off and on, through the engine's card access and through the library's entry points.
// Anchor: the same four bytes stored into a plain array, the least such an update can cost.
#include "platform/ch365/ch365dll.h"
#include "scan_engine/enginestate.h"

#include <benchmark/benchmark.h>

namespace {

void PlainArrayWrite(benchmark::State& state)
{
    uint8_t registers[256] = {};
    int32_t code = 0;
    for (auto _ : state) {
        uint16_t word = static_cast<uint16_t>(code++);
        registers[0xDB] = static_cast<uint8_t>(word);
        registers[0xD7] = static_cast<uint8_t>(word >> 8);
        benchmark::ClobberMemory();
        registers[0xCF] = 0xC8;
        benchmark::ClobberMemory();
        registers[0xCF] = 0xCC;
        benchmark::DoNotOptimize(registers);
    }
}
BENCHMARK(PlainArrayWrite);

void LibraryEntryPoints(benchmark::State& state)
{
    CH365Sim_Reset();
    CH365Sim_SetTraceEnabled(static_cast<int32_t>(state.range(0)));
    CH365mOpenDevice(0, 1, 1);
    CH365mSetA15_A8(0, 0xFF);
    int32_t code = 0;
    for (auto _ : state) {
        uint16_t word = static_cast<uint16_t>(code++);
        CH365WriteIoByte(0xDB, static_cast<uint8_t>(word));
        CH365WriteIoByte(0xD7, static_cast<uint8_t>(word >> 8));
        CH365WriteIoByte(0xCF, 0xC8);
        CH365WriteIoByte(0xCF, 0xCC);
    }
    state.SetLabel(state.range(0) ? "trace on" : "trace off");
}
BENCHMARK(LibraryEntryPoints)->Arg(0)->Arg(1);

void EngineWriteGalvoDac(benchmark::State& state)
{
    CH365Sim_Reset();
    CH365Sim_SetTraceEnabled(static_cast<int32_t>(state.range(0)));
    CEngineState engine;
    engine.m_Card.OpenPciCard();
    engine.m_Card.SetPage(0xFF);
    int32_t count = 0;
    for (auto _ : state) {
        engine.m_Card.WriteGalvoDac(count, 0);
        count = (count + 1) & 0x7FFF;
    }
    state.SetLabel(state.range(0) ? "trace on" : "trace off");
}
BENCHMARK(EngineWriteGalvoDac)->Arg(0)->Arg(1);

}  // namespace

BENCHMARK_MAIN();
