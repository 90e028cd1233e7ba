#pragma once
// The vector output that the content paths (text, plot files, hatch lines, matrix codes) mark through.
// The engine binds it to the PCI path's segment operation and pen switch; tests record it.
#include <cstdint>

class IMarkOutput {
public:
    // From (x1, y1) to (x2, y2) in mm: marked while the pen is down, a jump while it is up.
    virtual void MoveMarkTo(float x1, float y1, float x2, float y2) = 0;
    // on != 0: pen down (laser on).
    virtual void SetPen(int16_t on) = 0;
    virtual bool IsPenDown() const = 0;
    // The spot's current position, mm.
    virtual float CurrentX() const = 0;
    virtual float CurrentY() const = 0;
    // The drum stepper: turn by `steps` (sign = direction); its position in steps.
    virtual void MoveStepAxis(int32_t steps, bool bRamp) = 0;
    virtual int32_t DrumPosition() const = 0;
    virtual void DelayBusyWait(double us) = 0;
    // The data scale S40, counts per mm.
    virtual float DataScale() const = 0;

protected:
    ~IMarkOutput() = default;
};
