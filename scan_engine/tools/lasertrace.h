#pragma once
// The laser-on path of the simulated CH365 card, rebuilt from its access trace: the two galvo DAC codes
// (loaded through 0xFFDB/0xFFD7 and the control byte 0xC8 for X, 0x8C for Y at 0xFFCF) give the spot, the
// laser output's latch bit (0xFFDE for outputs 0-7, 0xFFDD for 8-15) gives the laser state.
#include "platform/ch365/ch365dll.h"

#include <cstddef>
#include <cstdint>
#include <vector>

struct CSpotPoint {
    int16_t x;  // DAC codes
    int16_t y;
};

// One stretch of the spot's path while the laser was on, from where the laser came on.
using CLaserRun = std::vector<CSpotPoint>;

class CLaserTrace {
public:
    // `laserOutput` 0-15; `bOnWhenLow`: the laser is on while its latch bit reads 0.
    CLaserTrace(int laserOutput, bool bOnWhenLow);

    // One access of the trace, in trace order.
    void Take(const CH365SimTraceEntry& entry);
    // Takes the card's trace so far and empties it, so that a long job never outgrows the trace.
    void Drain();

    // In the order the laser came on; a run of one point is a laser pulse on a standing spot.
    const std::vector<CLaserRun>& Runs() const { return m_Runs; }
    size_t MoveCount() const;

private:
    void MoveSpot(int channel, int16_t code);
    void SwitchLaser(bool bOn);

    uint16_t m_LatchAddress;
    uint8_t m_LatchMask;
    bool m_bOnWhenLow;
    bool m_bLaserOn = false;
    uint8_t m_DacLow = 0;
    uint8_t m_DacHigh = 0;
    CSpotPoint m_Spot{0, 0};
    std::vector<CLaserRun> m_Runs;
};
