// The command runner's own cost: 100,000 commands that do nothing run through ExcuteAllCmd (stop test,
// skip test, delays, log hook, refresh hook per command, the run's copy of the list, the list released at the
// run's end). Anchors, in the same run: a plain loop calling Execute on the same commands, then releasing them
// (the same work; bound: the runner within 20 times it), and the loop alone. The ratios are printed after the
// table.
#include "bench/benchratio.h"
#include "core/tests/logcapture.h"
#include "flows/workcmd.h"
#include "flows/workcmdinvoker.h"

#include <benchmark/benchmark.h>

namespace {

constexpr int kCmdCnt = 100000;

class CNoOpCmd : public CWorkCmd {
public:
    bool Execute() override
    {
        ++m_Cnt;
        return true;
    }
    long m_Cnt = 0;
};

struct CListFixture {
    CListFixture() { Fill(); }
    // The global list anew (a run empties it when it ends).
    void Fill()
    {
        GetWorkCmdList().clear();
        for (int i = 0; i < kCmdCnt; ++i)
            AddWorkCmd(GetWorkCmdList(), new CNoOpCmd);
    }
    ~CListFixture() { GetWorkCmdList().clear(); }
    CLogCapture m_Log;  // the runner's log lines stay in memory
};

void BM_AnchorPlainExecuteLoop(benchmark::State& state)
{
    CListFixture fixture;
    for (auto _ : state)
        for (const Sptr<CWorkCmd>& cmd : GetWorkCmdList())
            cmd->Execute();
    state.SetItemsProcessed(state.iterations() * kCmdCnt);
}

// The same loop over a fresh list that it then releases, as a run releases its list at its end.
void BM_AnchorExecuteAndRelease(benchmark::State& state)
{
    CListFixture fixture;
    for (auto _ : state) {
        state.PauseTiming();
        fixture.Fill();
        state.ResumeTiming();
        for (const Sptr<CWorkCmd>& cmd : GetWorkCmdList())
            cmd->Execute();
        GetWorkCmdList().clear();
    }
    state.SetItemsProcessed(state.iterations() * kCmdCnt);
}

void BM_ExcuteAllCmd(benchmark::State& state)
{
    CListFixture fixture;
    for (auto _ : state) {
        state.PauseTiming();
        fixture.Fill();
        state.ResumeTiming();
        CWorkCmdInvoker invoker;
        invoker.ExcuteAllCmd();
        if (invoker.IsStop())
            state.SkipWithError("the run was refused or stopped");
        fixture.m_Log.ClearLines();
    }
    state.SetItemsProcessed(state.iterations() * kCmdCnt);
}

}  // namespace

BENCHMARK(BM_AnchorPlainExecuteLoop)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AnchorExecuteAndRelease)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExcuteAllCmd)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    return RunBenchmarksWithRatios(argc, argv,
                                   {{"BM_ExcuteAllCmd", "BM_AnchorExecuteAndRelease", 20.0},
                                    {"BM_ExcuteAllCmd", "BM_AnchorPlainExecuteLoop"}});
}
