/*
 * Turns a job's marking values into card state and card registers. ApplyMarkingPara fills the mark
 * parameters and the data scale, SetCardMarkParams derives the step sizes and periods, and
 * UploadCardParameters clamps the laser values and writes index/value pairs to the card's
 * parameter page. Every method works on the shared engine state m_S, whose clock provides the busy
 * waits between card writes. The pulse methods drive the laser output bit in software, timed
 * through CStopLook, and SetLaserSleep switches the sleep output.
 */
#include "scan_engine/cardparams.h"

#include "platform/ch365/ch365registers.h"
#include "scan_engine/stoplook.h"
#include "scan_engine/vbruntime.h"

#include <cmath>

namespace {

using ch365reg::kIdlePage;
using ch365reg::kParameterPage;
constexpr int32_t kParameterRegister = ch365reg::kParameter;  // on page 0x7B
constexpr float kPageWaitUs = 100.0f;
constexpr float kPairWaitUs = 10.0f;
constexpr float kMaxSpeed = 15000.0f;

struct CStep {
    int32_t step;
    int32_t period;
};

// A step is the travel of 14 µs at the speed plus one count; its period keeps the mean speed.
CStep StepFor(float dataScale, float speed)
{
    // For example, data scale 100 at speed 1000 gives floor(1.4) + 1 = 2 counts, and a period of 2
    // x 1000000 / 100 / 1000 = 20.
    int32_t step = VbCLng(std::floor(14.0 * dataScale * speed / 1000000.0) + 1.0);
    double product = static_cast<double>(step) * 1000000.0;
    // step x 1000000 must fit in 32 bits, so any step above 2147 fails with the overflow error.
    if (product > 2147483647.0)
        throw CVbError(VBERR_OVERFLOW);
    return {step, VbCLng(product / dataScale / speed)};
}

}  // namespace

int32_t CardTimerValue(double us)
{
    // For example, 10 µs gives 65536 - 81.7 = 65454.3, rounded to 65454. Zero µs gives 65536 and
    // fails, and so does any time above about 8021 µs, whose value drops below 0.
    double value = VbRoundHalfEven(65536.0 - us * 8.17);
    if (value < 0 || value > 65535)
        throw CVbError(VBERR_OVERFLOW);
    return static_cast<int32_t>(value);
}

void CCardParams::InitSystemParameters(int32_t mode)
{
    // Mode -1 resets the system parameters and the run flags, and mode 0 loads the orientation
    // table, in which rows 1 and 3 swap the first index between the axes. Only these two modes
    // restart the three step markers at the current time; any other mode does nothing.
    if (mode == -1) {
        m_S.m_Sys = SystemParams{};
        m_S.m_bLaserOutputsEnabled = true;
        m_S.m_bLaserAwake = true;
        m_S.m_bRecord = 0;
        m_S.m_LastCorrX = 0;
        m_S.m_LastCorrY = 0;
    } else if (mode == 0) {
        using E = COrientationEntry;
        // [orientation][axis][direction]: X+, X-, Y+, Y-
        m_S.m_Orientation = {{
            {{{E{0, 1}, E{0, -1}}, {E{1, 1}, E{1, -1}}}},
            {{{E{1, 1}, E{1, -1}}, {E{0, -1}, E{0, 1}}}},
            {{{E{0, -1}, E{0, 1}}, {E{1, -1}, E{1, 1}}}},
            {{{E{1, -1}, E{1, 1}}, {E{0, 1}, E{0, -1}}}},
        }};
    }
    if (mode == -1 || mode == 0) {
        double now = m_S.m_Clock.GetTimeMicroseconds();
        m_S.m_StepMarkers = {now, now, now};
    }
}

void CCardParams::ApplyMarkingPara(const CJobValues& job)
{
    CMarkParams& mark = m_S.m_Mark;
    // The fields that do not come from the job get the same fixed values for every job.
    mark.m_MarkSpeed = job.ms;
    mark.m_JumpSpeed = job.mms;
    mark.m_StepperBasePeriod = 100.0f;
    mark.m_JumpWaitFactor = 0;
    mark.m_JumpWaitLimit = 0;
    mark.m_EndWaitLimit = job.dr_time;
    mark.m_EndWaitFactor = 0;
    mark.m_DrumPlacementWait = 1;
    mark.m_LaserOnLead = job.tof;
    mark.m_LaserOnLag = job.toh;
    mark.m_LaserOffLead = job.tcf;
    mark.m_LaserOffLag = job.tch;
    mark.m_PulsesPerStep = 1;
    mark.m_LaserPower = job.laserpower;
    mark.m_LaserFrequency = job.laserfre;
    mark.m_PulseWidth = 0;
    mark.m_PulseModeStep = 1;
    mark.m_SettleFactor = 1.0f;
    mark.m_RepeatCount = 1;
    mark.m_CurrentPen = 1;
    m_S.m_Sys.m_MaxLaserPower = job.lasermaxpower;

    // The data scale, 1000 / su in single precision, is checked before it is stored, so an
    // unusable scale keeps the previous one while the mark fields above are already overwritten.
    const float dataScale = VbCSng(VbDivide(1000.0, job.su));
    if (!IsUsableDataScale(dataScale))
        throw CVbError(VBERR_INVALID_CALL);
    m_S.m_Sys.m_DataScale = dataScale;
    // This clamps the speeds, derives the steps from the new scale and uploads the laser values; a
    // busy wait of SettleFactor x 1000 µs follows.
    SetCardMarkParams();
    m_S.m_Clock.DelayBusyWait(mark.m_SettleFactor * 1000.0f);

    SystemParams& sys = m_S.m_Sys;
    if (m_S.m_Sys.m_LaserType == 2) {
        sys.m_MaxLaserFrequency = 20.0f;
        if (mark.m_LaserPower > sys.m_MaxLaserPower)
            mark.m_LaserPower = sys.m_MaxLaserPower;
        if (mark.m_LaserFrequency > 20.0f)
            mark.m_LaserFrequency = 20.0f;
        if (mark.m_LaserFrequency < 0.5f)
            mark.m_LaserFrequency = 0.5f;
        if (mark.m_LaserPower < 0.2f)
            mark.m_LaserPower = 0.2f;
        // For example, a frequency of 20 gives a period of 50. Power 50 of a maximum of 100 then
        // gives an on time of 0.5 x 0.95 x 50 = 23.75 and an off time of 26.25.
        float period = VbCSng(1000.0 / mark.m_LaserFrequency);
        mark.m_PulseOnTime = VbCSng(VbDivide(mark.m_LaserPower, sys.m_MaxLaserPower) * 0.95 * period);
        mark.m_PulseOffTime = period - mark.m_PulseOnTime;
    } else if (m_S.m_Sys.m_LaserType == 1) {
        // For type 1, bits 4 and 6 are switched with 10 ms and 50 ms waits, and then the
        // parameters are uploaded again.
        CPciCard& card = m_S.m_Card;
        card.SetOutputBit(4, -1);
        m_S.m_Clock.DelayBusyWait(10000.0f);
        card.SetOutputBit(6, 0);
        m_S.m_Clock.DelayBusyWait(10000.0f);
        card.SetOutputBit(6, -1);
        m_S.m_Clock.DelayBusyWait(50000.0f);
        UploadCardParameters();
    }
}

void CCardParams::SetCardMarkParams()
{
    CMarkParams& mark = m_S.m_Mark;
    // Mark speed is held within 1..15000. Jump speed is capped only from above, and its step is
    // recomputed only when it is positive, because StepFor divides by the speed; a zero jump speed
    // keeps the previous jump step.
    if (mark.m_MarkSpeed < 1.0f)
        mark.m_MarkSpeed = 1.0f;
    if (mark.m_MarkSpeed > kMaxSpeed)
        mark.m_MarkSpeed = kMaxSpeed;
    if (mark.m_JumpSpeed > kMaxSpeed)
        mark.m_JumpSpeed = kMaxSpeed;
    float dataScale = m_S.m_Sys.m_DataScale;
    CStep markStep = StepFor(dataScale, mark.m_MarkSpeed);
    mark.m_MarkStep = markStep.step;
    mark.m_MarkStepPeriod = markStep.period;
    if (mark.m_JumpSpeed > 0) {
        CStep jumpStep = StepFor(dataScale, mark.m_JumpSpeed);
        mark.m_JumpStep = jumpStep.step;
        mark.m_JumpStepPeriod = jumpStep.period;
    }
    UploadCardParameters();
}

void CCardParams::WriteParameterPairs(const std::vector<std::pair<int, int32_t>>& pairs)
{
    for (const auto& [index, value] : pairs) {
        // Each pair takes two byte writes to the same parameter register, index first, each
        // followed by a 10 µs wait.
        m_S.m_Card.WritePciPortByte(kParameterRegister, index);
        m_S.m_Clock.DelayBusyWait(kPairWaitUs);
        m_S.m_Card.WritePciPortByte(kParameterRegister, value);
        m_S.m_Clock.DelayBusyWait(kPairWaitUs);
    }
}

void CCardParams::UploadCardParameters()
{
    CMarkParams& mark = m_S.m_Mark;
    const SystemParams& sys = m_S.m_Sys;
    // The lower limits come after the upper ones, so a maximum power below 0.2 still yields 0.2;
    // type 1 then raises the frequency to at least 20.
    if (mark.m_LaserPower > sys.m_MaxLaserPower)
        mark.m_LaserPower = sys.m_MaxLaserPower;
    if (mark.m_LaserFrequency > sys.m_MaxLaserFrequency)
        mark.m_LaserFrequency = sys.m_MaxLaserFrequency;
    if (mark.m_LaserFrequency < 0.5f)
        mark.m_LaserFrequency = 0.5f;
    if (mark.m_LaserPower < 0.2f)
        mark.m_LaserPower = 0.2f;
    int type = m_S.m_Sys.m_LaserType;
    if (type == 1 && mark.m_LaserFrequency < 20.0f)
        mark.m_LaserFrequency = 20.0f;

    // Every value is computed before the page moves, so a bad value never leaves the card half-written.
    auto timerPair = [](int indexLow, int indexHigh, double us) {
        int32_t t = CardTimerValue(us);
        // For example, 65454 splits into a low byte of 174 and a high byte of 255.
        return std::vector<std::pair<int, int32_t>>{{indexLow, t % 256}, {indexHigh, t / 256}};
    };
    std::vector<std::pair<int, int32_t>> pairs;
    float period = VbCSng(1000.0 / mark.m_LaserFrequency);
    auto append = [&](const std::vector<std::pair<int, int32_t>>& more) { pairs.insert(pairs.end(), more.begin(), more.end()); };
    if (type == 0 || type == 3 || type == 5) {
        // Power is sent as a fraction of 4096 split into two bytes: half the maximum gives 2048,
        // so low byte 0 goes to index 2 and high byte 8 to index 1.
        int32_t p = VbCLng(VbCSng(VbDivide(mark.m_LaserPower, sys.m_MaxLaserPower)) * 4096.0f);
        pairs = {{0, type}, {2, p % 256}, {1, p / 256}};
        if (type != 5) {
            float width = sys.m_FixedPulseWidth;
            // Indices 6 and 5 take the off time, the period minus the pulse width, and indices 4
            // and 3 take the on time; type 5 sends no timer values.
            append(timerPair(6, 5, period - width));
            append(timerPair(4, 3, width));
        }
    } else if (type == 1) {
        pairs = {{0, 1}};
        // Type 1 uses a fixed 5 µs on time; type 2 splits the period by 0.9 x the power fraction.
        append(timerPair(6, 5, period - 5.0f));
        append(timerPair(4, 3, 5.0));
    } else if (type == 2) {
        float r = VbCSng(VbDivide(mark.m_LaserPower, sys.m_MaxLaserPower) * 0.9f);
        pairs = {{0, 2}};
        append(timerPair(6, 5, VbCSng(period * (1.0f - r))));
        append(timerPair(4, 3, VbCSng(period * r)));
    }

    CPciCard& card = m_S.m_Card;
    // The page change, the pairs and the return to the idle page all run inside PagedAccess, and
    // each page change is followed by 100 µs.
    card.PagedAccess([&] {
        card.SetPage(kParameterPage);
        m_S.m_Clock.DelayBusyWait(kPageWaitUs);
        WriteParameterPairs(pairs);
        card.SetPage(kIdlePage);
        m_S.m_Clock.DelayBusyWait(kPageWaitUs);
    });
    // Type 1 then sets its power through the latch and returns the card to the idle page.
    if (type == 1) {
        UploadLaserType1();
        card.SetPage(kIdlePage);
        m_S.m_Clock.DelayBusyWait(kPageWaitUs);
    }
}

// The power of laser type 1 goes to the low four bits of the high latch, inverted in 16 steps.
void CCardParams::UploadLaserType1()
{
    const CMarkParams& mark = m_S.m_Mark;
    // For example, full power gives level 255 and a low nibble of 15 - 15 = 0, while zero power
    // gives 15; the shadow's high nibble is kept.
    int32_t level = VbCLng(VbDivide(mark.m_LaserPower, m_S.m_Sys.m_MaxLaserPower) * 255.0);
    CPciCard& card = m_S.m_Card;
    card.UpdateHighLatch([&](uint8_t shadow) { return static_cast<uint8_t>((shadow & 0xF0) + (15 - level / 16)); });
    // After the latch update, bit 6 is held low for 1000 µs and then raised again.
    card.SetOutputBit(6, 0);
    m_S.m_Clock.DelayBusyWait(1000.0f);
    card.SetOutputBit(6, -1);
}

void CCardParams::PulseLaserOutput(double count)
{
    // After the operator's stop the points fire nothing until the next job start, as the vectors mark nothing;
    // a Shift held as a point starts to fire stops the job before its first pulse.
    CStopLook look(m_S);
    if (m_S.m_bStop || look.LookNow())
        return;
    const CMarkParams& mark = m_S.m_Mark;
    const SystemParams& sys = m_S.m_Sys;
    // count is rounded to whole pulses. Each pulse holds the on level for PulseOnTime and the off
    // level for PulseOffTime.
    int32_t pulses = VbCLng(count);
    look.Delay(static_cast<float>(mark.m_LaserOnLead));
    for (int32_t k = 0; k < pulses && !m_S.m_bStop; ++k) {
        m_S.m_Card.SetOutputBit(sys.m_LaserOutputBit, sys.m_LaserOnLevel);
        look.Delay(mark.m_PulseOnTime);
        // The off level is written before the loop tests the stop again, so a pulse cut short
        // still ends with the output off; once stopped, the off lag is skipped.
        m_S.m_Card.SetOutputBit(sys.m_LaserOutputBit, sys.LaserOffLevel());
        look.Delay(mark.m_PulseOffTime);
    }
    if (!m_S.m_bStop)
        m_S.m_Clock.DelayBusyWait(static_cast<float>(mark.m_LaserOffLag));
}

void CCardParams::EmitLaserPulses()
{
    const CMarkParams& mark = m_S.m_Mark;
    const SystemParams& sys = m_S.m_Sys;
    float period = VbCSng(VbDivide(1000.0, mark.m_LaserFrequency));
    // Each pulse repeats the on write floor(PulseWidth / 2.6) + 1 times: a width of 0 gives one
    // write, a width of 6 gives three.
    int32_t writes = static_cast<int32_t>(std::floor(mark.m_PulseWidth / 2.6)) + 1;
    CStopLook look(m_S);
    for (int16_t k = 0; k < mark.m_PulsesPerStep; ++k) {
        // Pulses are spaced one period after m_LastPulseTime, which carries over between calls, so
        // the spacing also holds across steps. A stop seen after the wait returns before the pulse
        // fires.
        look.WaitUntil(m_S.m_LastPulseTime, period);
        if (m_S.m_bStop)
            return;
        m_S.m_LastPulseTime = m_S.m_Clock.GetTimeMicroseconds();
        for (int32_t w = 0; w < writes; ++w)
            m_S.m_Card.SetOutputBit(sys.m_LaserOutputBit, sys.m_LaserOnLevel);
        m_S.m_Card.SetOutputBit(sys.m_LaserOutputBit, sys.LaserOffLevel());
    }
}

void CCardParams::SetLaserSleep(bool bSleep)
{
    const SystemParams& sys = m_S.m_Sys;
    // Nothing happens when the laser is already in the requested state or when no sleep time is
    // set.
    if (bSleep == !m_S.m_bLaserAwake || sys.m_LaserSleepTime == 0)
        return;
    if (bSleep) {
        m_S.m_Card.SetOutputBit(sys.m_SleepOutputBit, -1);
        // Going to sleep waits m_LaserSleepTime before the state is changed, while waking sets the
        // bit and the state at once.
        m_S.m_Clock.DelayBusyWait(sys.m_LaserSleepTime);
        m_S.m_bLaserAwake = false;
    } else {
        m_S.m_Card.SetOutputBit(sys.m_SleepOutputBit, 0);
        m_S.m_bLaserAwake = true;
    }
}
