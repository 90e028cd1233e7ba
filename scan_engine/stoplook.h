#pragma once
// The operator's stop while the laser may be on. The held Shift (which the program's host also answers at its
// exit) is looked at in every wait the engine spins through with the laser on or about to fire: the walk's
// steps, the laser's on-lag and off-lead, pulse mode's pulse periods, the end-of-vector waits, the point
// records' pulses and the drum's steps, whenever a look falls due (kStopLookUs of the clock after the last one),
// and once more each time the pen goes down or a point starts to fire. A look that finds the Shift switches the
// laser output off at once, lifts the pen and stops the job: from then on nothing of the job moves, fires or
// waits. The time from a press to the laser off is thus at most kStopLookUs and one card write, whatever the
// mark values.
#include "scan_engine/enginestate.h"

// µs of the clock between two looks.
constexpr double kStopLookUs = 20000.0;

class CStopLook {
public:
    explicit CStopLook(CEngineState& state) : m_S(state) {}

    // A job starts unstopped with a look due at once: the stop flag, the thread's note of a stop and the looks'
    // schedule start afresh.
    void StartJob();
    // Stops the job for its rest and notes the stop on the thread for the job's client.
    void StopJob();

    // Looks at the Shift now, whatever the schedule; true when the look stopped the job.
    bool LookNow();
    // Looks when the clock's reading `nowUs` has reached the next look's time; true when the look stopped the job.
    bool LookIfDue(double nowUs) { return nowUs >= m_S.m_NextStopLookUs && LookOnSchedule(nowUs); }

    // CEngineClock::WaitUntil, looking whenever a look falls due while it spins and ending at the stop; returns
    // the clock's reading at its end.
    double WaitUntil(double startUs, float waitUs);
    // CEngineClock::DelayBusyWait, looking as WaitUntil does.
    void Delay(float durationUs);

private:
    bool LookOnSchedule(double nowUs);

    CEngineState& m_S;
};
