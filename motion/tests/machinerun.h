#pragma once
// A whole machine run on the motion card, shared by the virtual-clock sequence test and the benchmark: homing of
// X, X2 and Y by their limits (started together) and of Z on the card, moves off the switches, zeroing, then
// point-to-point platform moves with a wait for standstill after each. Expects the card started and the
// platform in use.
#include <string>
#include <vector>

class CMotor;

struct CMachineRunResult {
    bool m_bOk = false;
    std::string m_Error;
    long long m_MachineMs = 0;  // clock time the run took
};

// Waits (bounded by the clock) until the card reports every motor stopped; false on time-out.
bool WaitMotorsStopped(const std::vector<CMotor*>& motors, long long timeoutMs);

CMachineRunResult RunMachineSequence(int platformMoves, double moveDis);
