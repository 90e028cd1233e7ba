#pragma once
// The pen switch of the PCI path: laser on and off with the four laser delays, and the operator's stop
// request (Shift stops at once; Space asks " yes=exit,no=continue.") each time the pen goes up.
#include "scan_engine/enginestate.h"

class CVectorOutput {
public:
    explicit CVectorOutput(CEngineState& state) : m_S(state) {}

    // on != 0: pen down (laser on).
    void SetPen(int16_t on);
    // Laser off and pen up without delays, when the laser output stands at its on-level or the pen is down.
    void LeaveLaserOff();

private:
    void LaserOutput(bool bOn);
    void CheckStopKeys();
    // The thread's pending window messages and the host form's timer.
    void LetMessagesRun();

    CEngineState& m_S;
};
