#pragma once
// The system parameters of the PCI path (the fields of `SystemParams` that the engine reads, with their
// record labels) and the marking parameters of the current job or pen.
#include <cmath>
#include <cstdint>

struct SystemParams {
    int32_t m_Orientation = 0;           // S1, 0-3
    int32_t m_FieldWidth = 110;          // S2, mm
    int32_t m_FieldHeight = 110;         // S3, mm
    int16_t m_LaserType = 0;             // S9: of the last set-up or template; selects the parameter upload
    float m_MaxLaserPower = 15.0f;       // S10, unit of the laser power
    float m_MaxLaserFrequency = 50.0f;   // S11, kHz
    int16_t m_FixedPulseWidth = 8;       // S12, µs (laser types 0 and 3)
    float m_DacScaleX = 1.0f;            // S16
    float m_DacScaleY = 1.0f;            // S17
    float m_FlyingSpeedX = 0.0f;         // S18, counts per ms
    float m_FlyingSpeedY = 0.0f;         // S19
    int32_t m_Mode = 10;                 // S23, 2 = flying
    float m_LaserSleepTime = 0.0f;       // S24, µs
    int16_t m_DirectionLevel = 0;        // S28
    int16_t m_LaserOnLevel = -1;         // S29, the `SetOutputBit` value that switches the laser on
    float m_FieldK[4] = {0, 0, 0, 0};    // S33-S36
    int32_t m_FieldDivisions = 1;        // S37
    int16_t m_DacWriteWait = 0;          // S39, non-zero: 10 µs after each DAC register write
    float m_DataScale = 280.0f;          // S40, DAC counts per mm
    double m_DrumStepsPerRev = 2000.0;   // S44
    int32_t m_StepperRampLength = 0;     // S48, steps
    int32_t m_StepperStartPeriod = 0;    // S52, µs
    int16_t m_StepOutputBit = 1;         // S61
    int16_t m_DirectionOutputBit = 0;    // S62
    int16_t m_LaserOutputBit = 7;        // S65
    int16_t m_SleepOutputBit = 4;        // S66
    int16_t m_ForwardLimitInput = 4;     // S68
    int16_t m_BackwardLimitInput = 3;    // S69

    // The `SetOutputBit` value that switches the laser off.
    int16_t LaserOffLevel() const { return m_LaserOnLevel ? 0 : -1; }
};

// A data scale the PCI path can compute with: a finite number of DAC counts per mm above zero.
inline bool IsUsableDataScale(float scale) { return std::isfinite(scale) && scale > 0; }

struct CMarkParams {
    float m_MarkSpeed = 0;           // mm/s
    float m_JumpSpeed = 0;           // mm/s, 0 = jump in one move
    float m_StepperBasePeriod = 0;   // µs
    float m_JumpWaitFactor = 0;      // µs per count
    float m_JumpWaitLimit = 0;       // µs
    int32_t m_EndWaitLimit = 0;      // µs (dr_time)
    int32_t m_EndWaitFactor = 0;     // tenths of a µs per count
    int32_t m_DrumPlacementWait = 0;
    int32_t m_LaserOnLead = 0;       // tof, µs
    int32_t m_LaserOnLag = 0;        // toh, µs
    int32_t m_LaserOffLead = 0;      // tcf, µs
    int32_t m_LaserOffLag = 0;       // tch, µs
    int16_t m_PulsesPerStep = 0;
    float m_LaserPower = 0;          // unit of the maximum laser power
    float m_LaserFrequency = 0;      // kHz
    float m_PulseWidth = 0;          // µs, not 0: pulse mode
    int32_t m_PulseModeStep = 0;     // counts
    float m_SettleFactor = 0;        // ms waited after new parameters
    int32_t m_RepeatCount = 0;
    int32_t m_CurrentPen = 0;
    // Derived by `SetCardMarkParams`.
    int32_t m_MarkStep = 0;          // counts
    int32_t m_MarkStepPeriod = 0;    // µs
    int32_t m_JumpStep = 0;          // counts
    int32_t m_JumpStepPeriod = 0;    // µs
    // Software pulse times of laser type 2, µs.
    float m_PulseOnTime = 0;
    float m_PulseOffTime = 0;
};

// The eleven values of the last `Marking_para`, as the client sent them.
struct CJobValues {
    float ms = 0;             // mark speed, mm/s
    float mms = 0;            // jump speed, mm/s
    int32_t tcf = 0;          // laser-off lead, µs
    int32_t tch = 0;          // laser-off lag, µs
    int32_t tof = 0;          // laser-on lead, µs
    int32_t toh = 0;          // laser-on lag, µs
    double su = 0;            // mm per 1000 DAC counts
    float laserpower = 0;     // percent
    float laserfre = 0;       // kHz
    float lasermaxpower = 0;  // percent
    int32_t dr_time = 0;      // µs
};
