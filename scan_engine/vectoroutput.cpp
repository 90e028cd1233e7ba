/*
 * Turns segments in millimetres and pen switches into galvo DAC writes, laser output bits and drum
 * stepper pulses on the card, all on one shared CEngineState. MoveMarkTo converts a segment to
 * counts, then records it, jumps in one move, or walks it through WalkSegment, StepAndPulse and
 * MoveSpotTo. MoveSpotTo calibrates each point and writes only the change from the last corrected
 * position, through the orientation table. SetPen drives the laser with its lead and lag delays
 * and checks the stop keys. Outside record mode, once m_bStop is set, moves return early and the
 * pen can only go up.
 */
#include "scan_engine/vectoroutput.h"

#include "platform/com/hostservices.h"
#include "platform/system/fileio.h"
#include "scan_engine/cardparams.h"
#include "scan_engine/frmcom.h"
#include "scan_engine/stoplook.h"
#include "scan_engine/vbruntime.h"

#include <cmath>
#include <cstdlib>

namespace {
const char* const kStopQuestion = " yes=exit,no=continue.";
const char* const kBoxTitle = "marking system";
const char* const kCalibrationError = "校准错误";
const char* const kPltExportFile = "Mark_data_plt_file.plt";
// True as -1, all bits set; this value is written to m_Pen, m_DrumDirection and output bits.
constexpr int16_t kTrue = -1;
constexpr int32_t kFlyingMode = 2;
// m_RecordedSegments holds at most this many entries; the next RecordSegment throws error 9.
constexpr size_t kRecordCapacity = 600001;
constexpr double kPi = 3.14159265358979;
constexpr float kDirectionSettleUs = 100.0f;
constexpr float kStepPulseUs = 10.0f;

// Brings 64-bit intermediate positions back into 32-bit state; anything out of range is error 6.
int32_t Checked32(int64_t v)
{
    if (v < INT32_MIN || v > INT32_MAX)
        throw CVbError(VBERR_OVERFLOW);
    return static_cast<int32_t>(v);
}

double Distance(int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    double dx = static_cast<double>(x2) - x1;
    double dy = static_cast<double>(y2) - y1;
    return std::sqrt(dx * dx + dy * dy);
}

}  // namespace

int32_t MmToCounts(float mm, float dataScale)
{
    // Rounds with halves to even: 1.25 mm at scale 2 gives 2.5 counts, stored as 2.
    return VbCLng(static_cast<double>(mm) * static_cast<double>(dataScale));
}

void CVectorOutput::LaserOutput(bool bOn)
{
    const SystemParams& sys = m_S.m_Sys;
    m_S.m_Card.SetOutputBit(sys.m_LaserOutputBit, bOn ? sys.m_LaserOnLevel : sys.LaserOffLevel());
}

void CVectorOutput::RecordSegment(int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    if (m_S.m_RecordedSegments.size() >= kRecordCapacity)
        throw CVbError(VBERR_SUBSCRIPT);
    m_S.m_RecordedSegments.push_back({x1, y1, x2, y2});
}

void CVectorOutput::MoveMarkTo(float x1, float y1, float x2, float y2)
{
    float scale = m_S.m_Sys.m_DataScale;
    // Record mode never touches the card. A pen-down segment is stored in counts, and the current
    // position moves to its end either way.
    if (m_S.m_bRecord) {
        int32_t ex = MmToCounts(x2, scale), ey = MmToCounts(y2, scale);
        if (m_S.m_Pen)
            RecordSegment(MmToCounts(x1, scale), MmToCounts(y1, scale), ex, ey);
        m_S.m_CurX = ex;
        m_S.m_CurY = ey;
        return;
    }
    int32_t X1 = MmToCounts(x1, scale), Y1 = MmToCounts(y1, scale);
    int32_t X2 = MmToCounts(x2, scale), Y2 = MmToCounts(y2, scale);
    // Both ends are converted before this test, so an out-of-range point raises error 6 even while
    // stopped.
    if (m_S.m_bStop) {
        SetPen(0);
        return;
    }
    const CMarkParams& mark = m_S.m_Mark;
    // With a jump speed of 0, a pen-up segment is one DAC write followed by a settling wait.
    if (!m_S.m_Pen && mark.m_JumpSpeed == 0) {
        JumpInOneMove(X1, Y1, X2, Y2);
        return;
    }
    int32_t step = mark.m_MarkStep;
    float period = static_cast<float>(mark.m_MarkStepPeriod);
    if (!m_S.m_Pen) {
        step = mark.m_JumpStep;
        period = static_cast<float>(mark.m_JumpStepPeriod);
    } else if (mark.m_PulseWidth != 0) {
        step = mark.m_PulseModeStep;
        period = std::min(mark.m_JumpWaitFactor * static_cast<float>(step), mark.m_JumpWaitLimit);
    }
    // A zero-length segment gets neither a walk nor an end wait.
    if (X2 == X1 && Y2 == Y1)
        return;
    // WalkSegment divides by the step.
    if (step == 0)
        throw CVbError(VBERR_DIVISION_BY_ZERO);
    WalkSegment(X2, Y2, step, period);
    // When a stop ended the walk, the end-of-vector wait is skipped.
    if (!m_S.m_bStop)
        EndOfVectorWait(Distance(X1, Y1, X2, Y2));
}

void CVectorOutput::JumpInOneMove(int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    OutputGalvoXY(x2, y2);
    const CMarkParams& mark = m_S.m_Mark;
    // The wait is the distance from (x1, y1) to m_CurX/m_CurY times the factor, capped at the
    // limit. OutputGalvoXY has just set m_CurX/m_CurY to the target when the corrected point
    // moved.
    float wait = static_cast<float>(Distance(x1, y1, m_S.m_CurX, m_S.m_CurY) * mark.m_JumpWaitFactor);
    wait = std::min(wait, mark.m_JumpWaitLimit);
    if (wait <= 0)
        return;
    const CEngineClock& clock = m_S.m_Clock;
    // Outside flying mode this is a plain busy wait. In flying mode the loop keeps rewriting the
    // drifting DAC outputs (direction 2) until the time is up.
    if (m_S.m_Sys.m_Mode != kFlyingMode) {
        clock.DelayBusyWait(wait);
        return;
    }
    double start = clock.GetTimeMicroseconds();
    while (static_cast<float>(clock.GetTimeMicroseconds() - start) < wait)
        MoveGalvoTimed(0, 2, 0);
}

// Bresenham walk from the current position towards (x2, y2) in steps of `step` counts.
void CVectorOutput::WalkSegment(int32_t x2, int32_t y2, int32_t step, float period)
{
    // The walk starts from the current position, not from the segment's stated start.
    int64_t deltaX = static_cast<int64_t>(x2) - m_S.m_CurX;
    int64_t deltaY = static_cast<int64_t>(y2) - m_S.m_CurY;
    // Counts whole steps per axis. The remainder is covered by the final step to (x2, y2): deltaX
    // 25 with step 10 gives nx = 2, the walk reaches +20, then one last step goes to +25.
    int64_t nx = std::llabs(deltaX) / step;
    int64_t ny = std::llabs(deltaY) / step;
    int64_t sx = deltaX < 0 ? -step : step;
    int64_t sy = deltaY < 0 ? -step : step;
    int64_t x = m_S.m_CurX, y = m_S.m_CurY;
    // Bresenham on step counts: the major axis moves every iteration, the minor one when e >= 0.
    // With nx 4 and ny 2, e runs 0, -4, 0, -4, so y steps on iterations 1 and 3.
    if (nx > ny) {
        int64_t e = 2 * ny - nx;
        for (int64_t i = 1; i <= nx; ++i) {
            x += sx;
            if (e >= 0) {
                y += sy;
                e += 2 * ny - 2 * nx;
            } else {
                e += 2 * ny;
            }
            // A false return leaves the rest of the segment undrawn.
            if (!StepAndPulse(Checked32(x), Checked32(y), period))
                return;
        }
    } else {
        int64_t e = 2 * nx - ny;
        for (int64_t i = 1; i <= ny; ++i) {
            y += sy;
            if (e >= 0) {
                x += sx;
                e += 2 * nx - 2 * ny;
            } else {
                e += 2 * nx;
            }
            if (!StepAndPulse(Checked32(x), Checked32(y), period))
                return;
        }
    }
    // MoveSpotTo updates m_CurX/m_CurY after each completed step, so this tests whether the last
    // whole step already reached the end.
    if (m_S.m_CurX != x2 || m_S.m_CurY != y2)
        StepAndPulse(x2, y2, period);
}

// A stop in the step's waits lifts the pen: the step then ends the stroke whatever the pen was.
bool CVectorOutput::StepAndPulse(int32_t x, int32_t y, float period)
{
    MoveSpotTo(x, y, period);
    // Pen-up steps send no pulses and do not count towards the stop look.
    if (!m_S.m_Pen)
        return !m_S.m_bStop;
    if (m_S.m_Mark.m_PulseWidth != 0)
        CCardParams(m_S).EmitLaserPulses();
    // Every kStepsBetweenStopLooks pen-down steps, LookAfterSteps compares the clock with the next
    // look's time.
    if (--m_S.m_StepsToStopLook <= 0)
        LookAfterSteps();
    return !m_S.m_bStop;
}

void CVectorOutput::LookAfterSteps()
{
    m_S.m_StepsToStopLook = kStepsBetweenStopLooks;
    // The Y step marker is the clock's reading of the last step.
    if (!m_S.m_bStop)
        CStopLook(m_S).LookIfDue(m_S.m_StepMarkers[1]);
}

double CVectorOutput::WaitStep(double sinceUs, float periodUs)
{
    if (m_S.m_Pen)
        return CStopLook(m_S).WaitUntil(sinceUs, periodUs);
    return m_S.m_Clock.WaitUntil(sinceUs, periodUs);
}

void CVectorOutput::Wait(float durationUs)
{
    if (m_S.m_Pen)
        CStopLook(m_S).Delay(durationUs);
    else
        m_S.m_Clock.DelayBusyWait(durationUs);
}

void CVectorOutput::EndOfVectorWait(double lengthCounts)
{
    const CMarkParams& mark = m_S.m_Mark;
    // Example: a 1000-count vector with factor 2 gives 200 µs, capped at m_EndWaitLimit.
    double wait = lengthCounts * mark.m_EndWaitFactor / 10.0;
    wait = std::min(wait, static_cast<double>(mark.m_EndWaitLimit));
    Wait(static_cast<float>(wait));
}

void CVectorOutput::Calibrate(int32_t& x, int32_t& y)
{
    if (CCalibrationGrid(m_S.m_Grid, m_S.m_Sys).ComputeGridCorrection(x, y))
        return;
    // The laser goes off before the throw, so the failed call does not leave it on.
    LeaveLaserOff();
    throw CVbError(VBERR_OVERFLOW, kCalibrationError);
}

void CVectorOutput::MoveSpotTo(int32_t x, int32_t y, float periodUs)
{
    // The calibrated copies go to the DACs, while m_CurX/m_CurY keep the uncorrected counts.
    int32_t cx = x, cy = y;
    Calibrate(cx, cy);
    // In drum mode the drum turns for X in place of the X galvo, and gets x uncorrected.
    if (m_S.m_bDrumMode) {
        MoveDrumTo(x);
        if (m_S.m_bStop)
            return;
    } else {
        // Each axis has its own marker: m_StepMarkers[0] for X and [1] for Y. Each holds the time
        // its last wait returned, so each axis steps at most once per period.
        m_S.m_StepMarkers[0] = WaitStep(m_S.m_StepMarkers[0], periodUs);
        if (m_S.m_bStop)
            return;
        // Only the change from the last corrected position is written. Direction 1 means negative,
        // with a positive count.
        int64_t dx = static_cast<int64_t>(cx) - m_S.m_LastCorrX;
        m_S.m_LastCorrX = cx;
        if (dx < 0)
            MoveGalvoTimed(0, 1, Checked32(-dx));
        else if (dx > 0)
            MoveGalvoTimed(0, 0, Checked32(dx));
    }
    m_S.m_StepMarkers[1] = WaitStep(m_S.m_StepMarkers[1], periodUs);
    if (m_S.m_bStop)
        return;
    // m_CurX is set only after the Y wait has passed, so a stop there leaves the current position
    // at the previous step.
    m_S.m_CurX = x;
    int64_t dy = static_cast<int64_t>(cy) - m_S.m_LastCorrY;
    m_S.m_LastCorrY = cy;
    if (dy > 0)
        MoveGalvoTimed(1, 0, Checked32(dy));
    else if (dy < 0)
        MoveGalvoTimed(1, 1, Checked32(-dy));
    m_S.m_CurY = y;
}

void CVectorOutput::MoveDrumTo(int32_t x)
{
    const SystemParams& sys = m_S.m_Sys;
    // The target drum position in steps is the millimetres along the circumference times steps per
    // revolution, divided by pi times the diameter. With x = 10pi mm on a 10 mm drum at 200 steps
    // per revolution this is 200. A zero scale or diameter is error 11.
    double turns = VbDivide(VbDivide(x, sys.m_DataScale) * sys.m_DrumStepsPerRev, m_S.m_DrumDiameter * kPi);
    int32_t steps = VbCLng(turns - m_S.m_DrumPos);
    while (steps != 0) {
        // One ramped step at a time. MoveStepAxis updates m_DrumPos and returns at once while
        // stopped, so the loop then runs out without moving.
        MoveStepAxis(steps > 0 ? 1 : -1, 1);
        steps += steps > 0 ? -1 : 1;
    }
}

void CVectorOutput::MoveDac(int16_t axis, int16_t direction, int32_t count)
{
    // The table, indexed [orientation][axis][direction], gives the DAC channel and the sign for
    // the move.
    const COrientationEntry& entry = m_S.m_Orientation[m_S.m_Sys.m_Orientation & 3][axis & 1][direction & 1];
    int32_t& position = entry.m_Channel == 0 ? m_S.m_Card.m_DacPosX : m_S.m_Card.m_DacPosY;
    position = Checked32(static_cast<int64_t>(position) + static_cast<int64_t>(entry.m_Sign) * count);
    // In flying mode the stored position is written with the drift added.
    if (m_S.m_Sys.m_Mode == kFlyingMode)
        WriteFlyingDrift(entry.m_Channel);
    else
        m_S.m_Card.WriteGalvoDac(position, entry.m_Channel);
}

void CVectorOutput::MoveGalvoTimed(int16_t axis, int16_t direction, int32_t count)
{
    // An orientation or axis out of range makes the call do nothing.
    if (m_S.m_Sys.m_Orientation < 0 || m_S.m_Sys.m_Orientation > 3 || axis < 0 || axis > 1)
        return;
    if (direction == 0 || direction == 1)
        MoveDac(axis, direction, count);
    else if (direction == 2 && m_S.m_Sys.m_Mode == kFlyingMode)
        WriteFlyingDrift(-1);
}

// Flying mode: both channels drift with the time since the job start; the moved channel is written, the
// other one when its drift moved it.
void CVectorOutput::WriteFlyingDrift(int16_t movedChannel)
{
    const SystemParams& sys = m_S.m_Sys;
    double elapsed = m_S.m_Clock.GetTimeMicroseconds() - m_S.m_FlyingStartTime;
    CPciCard& card = m_S.m_Card;
    int32_t positions[2] = {card.m_DacPosX, card.m_DacPosY};
    // Drift is speed times elapsed µs times 0.001: speed 5 after 2000 µs adds 10 counts. The
    // stored positions stay without drift, which is added only to the written value.
    double drift[2] = {elapsed * sys.m_FlyingSpeedX * 0.001, elapsed * sys.m_FlyingSpeedY * 0.001};
    for (int16_t channel = 0; channel < 2; ++channel) {
        int32_t drifted = VbCLng(positions[channel] + drift[channel]);
        // The other channel is rewritten only when its rounded drifted value differs from its
        // stored position.
        if (channel == movedChannel || drifted != positions[channel])
            card.WriteGalvoDac(drifted, channel);
    }
}

void CVectorOutput::OutputGalvoXY(int32_t x, int32_t y)
{
    int32_t cx = x, cy = y;
    Calibrate(cx, cy);
    int64_t delta[2] = {static_cast<int64_t>(cx) - m_S.m_LastCorrX, static_cast<int64_t>(cy) - m_S.m_LastCorrY};
    m_S.m_LastCorrX = cx;
    m_S.m_LastCorrY = cy;
    // When the corrected point is unchanged, nothing is written and m_CurX/m_CurY are left as they
    // were.
    if (delta[0] == 0 && delta[1] == 0)
        return;
    int32_t orientation = m_S.m_Sys.m_Orientation & 3;
    CPciCard& card = m_S.m_Card;
    for (int axis = 0; axis < 2; ++axis) {
        if (delta[axis] == 0)
            continue;
        // A negative delta takes the direction-1 entry with the magnitude, as MoveDac does for
        // direction 1.
        const COrientationEntry& entry = m_S.m_Orientation[orientation][axis][delta[axis] < 0 ? 1 : 0];
        int32_t& position = entry.m_Channel == 0 ? card.m_DacPosX : card.m_DacPosY;
        position = Checked32(static_cast<int64_t>(position) + entry.m_Sign * std::llabs(delta[axis]));
        card.WriteGalvoDac(position, entry.m_Channel);
    }
    m_S.m_CurX = x;
    m_S.m_CurY = y;
}

void CVectorOutput::MoveStepAxis(int32_t steps, int16_t ramp)
{
    const SystemParams& sys = m_S.m_Sys;
    const CEngineClock& clock = m_S.m_Clock;
    CPciCard& card = m_S.m_Card;
    if (steps == 0 || m_S.m_bStop)
        return;
    bool bForward = steps > 0;
    // m_DrumDirection is -1 after a backward move and 0 after a forward one. The direction bit is
    // written and given kDirectionSettleUs to settle only when the direction changes.
    if (bForward && m_S.m_DrumDirection) {
        card.SetOutputBit(sys.m_DirectionOutputBit, sys.m_DirectionLevel ? 0 : kTrue);
        clock.DelayBusyWait(kDirectionSettleUs);
        m_S.m_DrumDirection = 0;
    } else if (!bForward && !m_S.m_DrumDirection) {
        card.SetOutputBit(sys.m_DirectionOutputBit, sys.m_DirectionLevel);
        clock.DelayBusyWait(kDirectionSettleUs);
        m_S.m_DrumDirection = kTrue;
    }
    int64_t n = std::llabs(static_cast<int64_t>(steps));
    double basePeriod = m_S.m_Mark.m_StepperBasePeriod + 10.0;
    double increment = sys.m_StepperStartPeriod - basePeriod;
    int64_t rampLength = 0;
    if (ramp && sys.m_StepperRampLength > 0 && increment >= 0) {
        rampLength = sys.m_StepperRampLength;
        if (n <= 2 * static_cast<int64_t>(sys.m_StepperRampLength))
            rampLength = static_cast<int64_t>(VbRoundHalfEven(static_cast<double>(n) / 2.0));
        // increment becomes the period change per ramp step: start period 500, base 110 and ramp
        // 39 give 10 µs per step.
        increment = rampLength > 0 ? increment / static_cast<double>(rampLength) : 0.0;
    } else {
        increment = 0;
    }
    int16_t limitInput = bForward ? sys.m_ForwardLimitInput : sys.m_BackwardLimitInput;
    auto endBefore = [&](int64_t k) { m_S.m_DrumPos = Checked32(m_S.m_DrumPos + (bForward ? k - 1 : -(k - 1))); };
    double t = clock.GetTimeMicroseconds();
    for (int64_t k = 1; k <= n; ++k) {
        // A limit input ends the move before step k, and endBefore counts only the k - 1 steps
        // taken.
        if (card.ReadInputBits(limitInput))
            return endBefore(k);
        double period = basePeriod;
        if (increment != 0) {
            // The ramp falls from the start period while accelerating and rises from the base
            // while decelerating. With n 100 and ramp 39, step k 99 waits 10 x (99 - 100 + 39) +
            // 110 = 490 µs.
            if (k < rampLength)
                period = sys.m_StepperStartPeriod - increment * static_cast<double>(k);
            else if (k > n - rampLength)
                period = increment * static_cast<double>(k - n + rampLength) + basePeriod;
        }
        // Each wait runs from the time of the previous pulse, since t is read again after each
        // pulse.
        WaitStep(t, static_cast<float>(period));
        if (m_S.m_bStop)
            return endBefore(k);
        card.SetOutputBit(sys.m_StepOutputBit, 0);
        clock.DelayBusyWait(kStepPulseUs);
        card.SetOutputBit(sys.m_StepOutputBit, kTrue);
        t = clock.GetTimeMicroseconds();
    }
    // A full move changes the position by the signed step count.
    m_S.m_DrumPos = Checked32(static_cast<int64_t>(m_S.m_DrumPos) + steps);
    LetMessagesRun();
}

std::string CVectorOutput::PltExportText() const
{
    std::string text;
    int32_t lastX = 0, lastY = 0;
    for (const auto& [x1, y1, x2, y2] : m_S.m_RecordedSegments) {
        // A PU line is written only when a segment does not start where the previous one ended.
        // The tracked position starts at (0, 0), so a first segment starting at the origin gets no
        // PU.
        if (x1 != lastX || y1 != lastY)
            text += "PU" + std::to_string(x1) + " " + std::to_string(y1) + ";\r\n";
        text += "PD" + std::to_string(x2) + " " + std::to_string(y2) + ";\r\n";
        lastX = x2;
        lastY = y2;
    }
    return text;
}

void CVectorOutput::WritePltExport(const std::string& folder)
{
    std::string text = PltExportText();
    std::string path = folder + "/" + kPltExportFile;
    if (!WriteFileAtomic(path, std::vector<uint8_t>(text.begin(), text.end())))
        throw CVbError(75, std::string(kPltExportFile) + ": cannot be written");
}

void CVectorOutput::SetPen(int16_t on)
{
    // Record mode only notes the pen state: no laser output, delays or key checks.
    if (m_S.m_bRecord) {
        m_S.m_Pen = on ? kTrue : 0;
        return;
    }
    // While stopped the pen can only go up, and the laser goes off without delays.
    if (m_S.m_bStop) {
        if (m_S.m_Pen) {
            LaserOutput(false);
            m_S.m_Pen = 0;
        }
        return;
    }
    m_S.m_Pen = on ? kTrue : 0;
    const CMarkParams& mark = m_S.m_Mark;
    // In pulse mode StepAndPulse fires the laser at each step, so the pen switch only checks the
    // stop keys.
    if (mark.m_PulseWidth != 0) {
        CheckStopKeys();
        return;
    }
    const CEngineClock& clock = m_S.m_Clock;
    CStopLook look(m_S);
    if (on) {
        clock.DelayBusyWait(static_cast<float>(mark.m_LaserOnLead));
        // A Shift held as the pen goes down keeps the laser off.
        if (look.LookNow())
            return;
        LaserOutput(true);
        look.Delay(static_cast<float>(mark.m_LaserOnLag));
        return;
    }
    look.Delay(static_cast<float>(mark.m_LaserOffLead));
    if (m_S.m_bStop)
        return;
    LaserOutput(false);
    // After the laser goes off come messages, then the stop keys, then the off lag.
    LetMessagesRun();
    CheckStopKeys();
    clock.DelayBusyWait(static_cast<float>(mark.m_LaserOffLag));
}

void CVectorOutput::LetMessagesRun()
{
    GetHostServices().PumpMessages();
    if (m_S.m_pForm) {
        auto nowMs = static_cast<int64_t>(m_S.m_Clock.GetTimeMicroseconds() / 1000.0);
        // The form's timers get the engine clock in milliseconds; a timer that fires clears the
        // laser sleep through CCardParams.
        m_S.m_pForm->ServeTimers(nowMs, [&] { CCardParams(m_S).SetLaserSleep(false); });
    }
}

void CVectorOutput::CheckStopKeys()
{
    CHostServices& host = GetHostServices();
    // Shift stops without asking; Space stops only when the operator answers Yes.
    if (host.IsKeyDown(EHostKey::Shift)) {
        CStopLook(m_S).StopJob();
        return;
    }
    if (host.IsKeyDown(EHostKey::Space) &&
        host.MessageBox(kStopQuestion, kBoxTitle, EMsgBoxButtons::YesNo, EMsgBoxIcon::None) == EMsgBoxAnswer::Yes)
        CStopLook(m_S).StopJob();
}

void CVectorOutput::LeaveLaserOff()
{
    const SystemParams& sys = m_S.m_Sys;
    // The laser is also switched off when the pen is up but the output bit stands at its on level.
    if (m_S.m_Pen || m_S.m_Card.IsOutputBitAt(sys.m_LaserOutputBit, sys.m_LaserOnLevel))
        LaserOutput(false);
    m_S.m_Pen = 0;
}
