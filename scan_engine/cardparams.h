#pragma once
// System and marking parameters of the PCI path, the step sizes derived from them, the laser parameter
// upload to the card's parameter register for each laser type, and the laser pulse and sleep outputs.
#include "scan_engine/enginestate.h"

#include <utility>
#include <vector>

class CCardParams {
public:
    explicit CCardParams(CEngineState& state) : m_S(state) {}

    // -1: the system-parameter defaults (the latch shadows are left as the process holds them), laser outputs
    // enabled, laser awake, record flag off, last corrected position 0, step markers now.
    // 0: the orientation table and the step markers now.
    void InitSystemParameters(int32_t mode);
    // The job's values from `Marking_para` on the PCI path: marking parameters, data scale 1000 / su
    // (error 11 for su 0, error 5 when it is not a finite number above zero; the data scale is kept), steps and
    // upload, the settle wait and the laser-type steps.
    void ApplyMarkingPara(const CJobValues& job);
    // Speeds clamped, mark and jump steps and periods, then `UploadCardParameters`.
    void SetCardMarkParams();
    // Power and frequency clamped to their limits, then the laser type's index/value pairs written to the
    // parameter register at 0x7BDF, all inside one paged access.
    void UploadCardParameters();
    // Laser type 2 pulse train at the current point: `count` pulses (rounded) between the on-lead and off-lag;
    // nothing, and no wait, once the operator stopped the job. Its waits look at the held Shift (CStopLook).
    void PulseLaserOutput(double count);
    // Pulse mode: pulses-per-step pulses, each no sooner than one laser period after the previous one and
    // lasting pulse width / 2.6 + 1 writes of the on-level, then one of the off-level; the period's wait looks at
    // the held Shift (CStopLook), and a stop fires no further pulse.
    void EmitLaserPulses();
    void SetLaserSleep(bool bSleep);
    void InitOutputBit15(int16_t flag) { m_S.m_Card.SetOutputBit(15, flag); }

private:
    void WriteParameterPairs(const std::vector<std::pair<int, int32_t>>& pairs);
    void UploadLaserType1();

    CEngineState& m_S;
};

// 65536 - µs x 8.17, rounded: the card's timer value for a time in µs (error 6 outside 0..65535).
int32_t CardTimerValue(double us);
