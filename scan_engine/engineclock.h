#pragma once
// The engine's microsecond clock on the host's high-resolution counter, and its two busy waits. Every wait
// of the engine spins on the calling thread: no sleep, no yield, no window messages.
#include "platform/com/hostservices.h"
#include "scan_engine/vbruntime.h"

#include <cstdint>

class CEngineClock {
public:
    // Ticks per microsecond from the counter frequency (its low 32 bits, unsigned). `Marking_init_pci` keeps it.
    static double InitTimer();

    void SetTickRate(double ticksPerUs) { m_TickRate = ticksPerUs; }
    double GetTickRate() const { return m_TickRate; }
    // The counter in microseconds; error 11 while the tick rate is 0 (no job set-up on the thread yet). Inline: the
    // busy waits read it in their loops.
    double GetTimeMicroseconds() const
    {
        int64_t counter = GetHostServices().CounterNow();
        double value = static_cast<double>(static_cast<int32_t>(counter >> 32)) * 4294967296.0 +
                       static_cast<double>(static_cast<uint32_t>(counter));
        return VbDivide(value, m_TickRate);
    }
    // Spins until `waitUs` have passed since `startUs`; returns a fresh reading. waitUs <= 0: returns at once.
    double WaitUntil(double startUs, float waitUs) const;
    // Spins for `durationUs` (nothing when <= 0).
    void DelayBusyWait(float durationUs) const;

private:
    double m_TickRate = 0.0;
};
