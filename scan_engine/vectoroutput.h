#pragma once
// Vector output of the PCI path. Everything marked goes through one segment operation, `MoveMarkTo`, and
// the pen switch `SetPen`: a segment becomes timed DAC steps (at most one per step period on each axis)
// through the calibration and the orientation table; the pen switches the laser with its four delays and
// tests the operator's stop request (Shift stops at once; Space asks " yes=exit,no=continue.") each time
// the pen goes up. While the pen is down every wait looks at the held Shift (CStopLook): a stroke of many
// passes has a single pen-up, and a stop must not wait for it. Also the drum stepper for round workpieces and
// the record mode with its PLT export.
#include "scan_engine/enginestate.h"

#include <string>

class CVectorOutput {
public:
    explicit CVectorOutput(CEngineState& state) : m_S(state) {}

    // Jumps along (pen up) or marks (pen down) the segment from (x1, y1) to (x2, y2) mm.
    void MoveMarkTo(float x1, float y1, float x2, float y2);
    // on != 0: pen down (laser on).
    void SetPen(int16_t on);
    // Laser off and pen up without delays, when the laser output stands at its on-level or the pen is down.
    void LeaveLaserOff();

    // One step of the spot to (x, y) counts, each axis no sooner than `periodUs` after its previous step.
    void MoveSpotTo(int32_t x, int32_t y, float periodUs);
    // axis 0 X, 1 Y; direction 0 positive, 1 negative, 2 refresh (flying mode only).
    void MoveGalvoTimed(int16_t axis, int16_t direction, int32_t count);
    // The spot to (x, y) counts in one move.
    void OutputGalvoXY(int32_t x, int32_t y);
    // Drives the drum stepper `steps` steps (sign = direction); a limit input stops it.
    void MoveStepAxis(int32_t steps, int16_t ramp);
    // Writes the recorded segments to Mark_data_plt_file.plt in `folder` (PU/PD lines, CR LF).
    void WritePltExport(const std::string& folder);
    // The PLT lines of the recorded segments.
    std::string PltExportText() const;

    // Records a segment (counts) in record mode; one more than 600001 is error 9.
    void RecordSegment(int32_t x1, int32_t y1, int32_t x2, int32_t y2);

private:
    void LaserOutput(bool bOn);
    void CheckStopKeys();
    // The walk's look between the looks of its waits, kStepsBetweenStopLooks steps apart.
    void LookAfterSteps();
    // The clock's waits, looking at the held Shift while the pen is down.
    double WaitStep(double sinceUs, float periodUs);
    void Wait(float durationUs);
    // The thread's pending window messages and the host form's timer.
    void LetMessagesRun();
    // The calibrated point; beyond the field the laser goes off and the call fails with "校准错误".
    void Calibrate(int32_t& x, int32_t& y);
    void WalkSegment(int32_t x2, int32_t y2, int32_t step, float period);
    // One step of the walk; false once a stop has ended the stroke.
    bool StepAndPulse(int32_t x, int32_t y, float period);
    void JumpInOneMove(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
    void EndOfVectorWait(double lengthCounts);
    void MoveDrumTo(int32_t x);
    void MoveDac(int16_t axis, int16_t direction, int32_t count);
    void WriteFlyingDrift(int16_t movedChannel);

    CEngineState& m_S;
};

// Steps of the walk between two comparisons of the clock with the next look's time, for steps whose waits do not
// spin (about 1 ms of marking at the planned 14 µs a step).
constexpr int32_t kStepsBetweenStopLooks = 64;

// Millimetres to counts at the data scale, rounded (halves to even); error 6 beyond 32 bits.
int32_t MmToCounts(float mm, float dataScale);
