#pragma once
// The process's monotonic counter in nanoseconds (CLOCK_MONOTONIC), for the busy waits and trace clocks that
// must not follow the program clock. Header only: the simulated vendor libraries use it without linking.
#include <cstdint>
#include <ctime>

inline int64_t MonotonicNs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}
