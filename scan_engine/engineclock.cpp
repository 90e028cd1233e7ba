/*
 * Turns the host counter frequency into ticks per microsecond and spins on GetTimeMicroseconds for
 * both waits, reading it fresh each pass.
 */
#include "scan_engine/engineclock.h"

#include "platform/com/hostservices.h"
#include "scan_engine/vbruntime.h"

double CEngineClock::InitTimer()
{
    // Only the low 32 bits count: 10,000,000 Hz gives 10 ticks per µs.
    uint32_t low = static_cast<uint32_t>(GetHostServices().CounterFrequency());
    return static_cast<double>(low) / 1000000.0;
}

double CEngineClock::WaitUntil(double startUs, float waitUs) const
{
    if (waitUs <= 0)
        return GetTimeMicroseconds();
    // The elapsed time is taken in double and compared as float.
    while (static_cast<float>(GetTimeMicroseconds() - startUs) < waitUs) {
    }
    return GetTimeMicroseconds();
}

void CEngineClock::DelayBusyWait(float durationUs) const
{
    if (durationUs <= 0)
        return;
    double start = GetTimeMicroseconds();
    while (static_cast<float>(GetTimeMicroseconds() - start) < durationUs) {
    }
}
