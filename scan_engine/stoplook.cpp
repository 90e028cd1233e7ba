/*
 * Busy-waits on the engine clock and, between readings, lets LookIfDue check the held Shift once
 * per kStopLookUs. A look that finds the Shift writes the laser-off level, sets the pen to 0 and
 * stops the job, which ends either wait early.
 */
#include "scan_engine/stoplook.h"

#include "platform/com/hostservices.h"

void CStopLook::StartJob()
{
    m_S.m_bStop = 0;
    m_S.m_NextStopLookUs = 0;
    m_S.m_StepsToStopLook = 0;
    TakeJobStopped();
}

void CStopLook::StopJob()
{
    m_S.m_bStop = -1;
    NoteJobStopped();
}

bool CStopLook::LookNow()
{
    if (!GetHostServices().IsKeyDown(EHostKey::Shift))
        return false;
    const SystemParams& sys = m_S.m_Sys;
    m_S.m_Card.SetOutputBit(sys.m_LaserOutputBit, sys.LaserOffLevel());
    m_S.m_Pen = 0;
    StopJob();
    return true;
}

bool CStopLook::LookOnSchedule(double nowUs)
{
    // The next look is scheduled before the key is read, so looks stay kStopLookUs apart whether
    // or not this one stops the job.
    m_S.m_NextStopLookUs = nowUs + kStopLookUs;
    return LookNow();
}

double CStopLook::WaitUntil(double startUs, float waitUs)
{
    const CEngineClock& clock = m_S.m_Clock;
    if (waitUs > 0) {
        for (double now = clock.GetTimeMicroseconds(); static_cast<float>(now - startUs) < waitUs;
             now = clock.GetTimeMicroseconds()) {
            if (LookIfDue(now))
                break;
        }
    }
    return clock.GetTimeMicroseconds();
}

void CStopLook::Delay(float durationUs)
{
    const CEngineClock& clock = m_S.m_Clock;
    if (durationUs <= 0)
        return;
    double start = clock.GetTimeMicroseconds();
    for (double now = start; static_cast<float>(now - start) < durationUs; now = clock.GetTimeMicroseconds()) {
        if (LookIfDue(now))
            return;
    }
}
