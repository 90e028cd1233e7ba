#include "scan_engine/engineclock.h"

#include "platform/com/hostservices.h"
#include "scan_engine/vbruntime.h"

double CEngineClock::InitTimer()
{
    uint32_t low = static_cast<uint32_t>(GetHostServices().CounterFrequency());
    return static_cast<double>(low) / 1000000.0;
}

double CEngineClock::GetTimeMicroseconds() const
{
    int64_t counter = GetHostServices().CounterNow();
    double value = static_cast<double>(static_cast<int32_t>(counter >> 32)) * 4294967296.0 +
                   static_cast<double>(static_cast<uint32_t>(counter));
    return VbDivide(value, m_TickRate);
}

double CEngineClock::WaitUntil(double startUs, float waitUs) const
{
    if (waitUs <= 0)
        return GetTimeMicroseconds();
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
