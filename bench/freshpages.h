#pragma once
// Fresh pages: the first touch of a page costs from under one to tens of microseconds by the machine and its
// load, and the figures of a benchmark that builds much new memory move with it. Counting them beside a time
// shows how much of it they may be.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

// Page faults of this process without a read from disk: the fresh pages it has touched.
inline long FreshPageFaults()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

// The benchmark counter "fresh pages": those touched since `faults0` (a FreshPageFaults() taken before the
// timed loop), an iteration.
inline void CountFreshPages(benchmark::State& state, long faults0)
{
    state.counters["fresh pages"] =
        benchmark::Counter(static_cast<double>(FreshPageFaults() - faults0), benchmark::Counter::kAvgIterations);
}
