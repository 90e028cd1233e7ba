// The motion card on the simulated motion library and the shared virtual clock.
// MachineRun: limit homing of X, X2 and Y, card homing of Z over 300 mm, offset moves, zeroing and 200
// platform moves of 50 mm, each with its wait for standstill, polling every 20 ms (about 5 min of machine
// time). Anchor: a plain loop of as many axis-state reads as the run's polling made, without clock or
// threads. PollOnce: one pass of the polling thread (4 state reads, 4 flag stores). Anchor: four
// clock_gettime calls.
#include "motion/motioncard_pci1245.h"
#include "motion/motor.h"
#include "motion/platformxy.h"
#include "motion/tests/machinerun.h"
#include "platform/advmot/advmot.h"
#include "platform/system/sharedclock.h"

#include <benchmark/benchmark.h>

#include <ctime>
#include <memory>

namespace {

long long g_LastPolls = 60000;

// A started card in use, the platform in use, the machine of the run.
struct CMachine {
    CMachine()
    {
        SetClock(&m_Clock);
        AcmSim_Reset();
        AcmSim_SetTraceEnabled(0);
        AcmSim_SetTimeSource([](void*) { return double(GetClock().NowMs()); }, nullptr);
        for (uint32_t axis : {0u, 1u, 3u}) {
            CAcmSimAxisMachine m{400000, -40000, 0, 0};
            AcmSim_SetMachine(axis, &m);
        }
        CAcmSimAxisMachine z{100000, -100000, -60000, 0};
        AcmSim_SetMachine(2, &z);
        for (CMotor* pMotor : {g_pMotorX, g_pMotorX2, g_pMotorY}) {
            pMotor->m_bReverseMoveDis = 400;
            pMotor->m_OriginOffsetDis = 20;
            pMotor->m_FindOriginDir = false;
        }
        g_pMotorZ->m_FindOriginDir = false;
        m_Card = std::make_unique<MotionCard_PCI1245>();
        g_pMotionCard = m_Card.get();
        m_Platform = std::make_unique<CPlatformXY>(g_pMotorX, g_pMotorY);
        g_pPlatformXY = m_Platform.get();
        m_Platform->m_bUsed = true;
        m_Platform->m_MaxDisR = m_Platform->m_MaxDisL = m_Platform->m_MaxDisU = m_Platform->m_MaxDisD = 500;
        m_Card->m_bUsed = true;
        m_Card->Init();
    }
    ~CMachine()
    {
        m_Card->OnExit();
        g_pMotionCard = nullptr;
        g_pPlatformXY = nullptr;
        m_Card.reset();
        SetClock(nullptr);
    }
    CSharedVirtualClock m_Clock;
    std::unique_ptr<MotionCard_PCI1245> m_Card;
    std::unique_ptr<CPlatformXY> m_Platform;
};

void MachineRun(benchmark::State& state)
{
    long long machineMs = 0;
    for (auto _ : state) {
        CMachine machine;
        CMachineRunResult r = RunMachineSequence(state.range(0), 50);
        if (!r.m_bOk)
            state.SkipWithError(r.m_Error.c_str());
        machineMs = r.m_MachineMs;
    }
    g_LastPolls = machineMs / 20;
    state.counters["machine_s"] = double(machineMs) / 1000;
    state.counters["state_reads"] = double(g_LastPolls * 4);
}
BENCHMARK(MachineRun)->Arg(20)->Arg(200)->Unit(benchmark::kMillisecond)->Iterations(3);

void AnchorPlainStateReads(benchmark::State& state)
{
    CMachine machine;
    AcmHandle dev = nullptr, axes[4] = {};
    CAcmDevList list[1];
    uint32_t count = 0;
    Acm_GetAvailableDevs(list, 1, &count);
    Acm_DevOpen(list[0].m_DeviceNum, &dev);
    for (uint16_t i = 0; i < 4; ++i)
        Acm_AxOpen(dev, i, &axes[i]);
    for (auto _ : state) {
        for (long long n = 0; n < g_LastPolls; ++n)
            for (AcmHandle ax : axes) {
                uint16_t s = 0;
                Acm_AxGetState(ax, &s);
                benchmark::DoNotOptimize(s);
            }
    }
    state.counters["state_reads"] = double(g_LastPolls * 4);
}
BENCHMARK(AnchorPlainStateReads)->Unit(benchmark::kMillisecond)->Iterations(3);

void PollOnce(benchmark::State& state)
{
    CMachine machine;
    for (auto _ : state)
        machine.m_Card->PollOnce();
    benchmark::DoNotOptimize(machine.m_Card->IsMotorXStop());
}
BENCHMARK(PollOnce);

void AnchorFourClockGettime(benchmark::State& state)
{
    for (auto _ : state)
        for (int i = 0; i < 4; ++i) {
            timespec ts{};
            clock_gettime(CLOCK_MONOTONIC, &ts);
            benchmark::DoNotOptimize(ts);
        }
}
BENCHMARK(AnchorFourClockGettime);

}  // namespace

BENCHMARK_MAIN();
