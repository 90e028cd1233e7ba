/*
 * Rebuilds the laser-on spot path from the card's access trace. Take looks only at writes: it
 * buffers the two DAC bytes until a control write loads X or Y, and it reads the laser state from
 * the configured latch bit. Turning the laser on starts a new run at the current spot, and each
 * spot change while it is on adds a point.
 */
#include "scan_engine/tools/lasertrace.h"

#include "platform/ch365/ch365registers.h"

using namespace ch365bus;

// Output 10, for example, uses the high latch with mask 1 << 2 = 0x04.
CLaserTrace::CLaserTrace(int laserOutput, bool bOnWhenLow)
    : m_LatchAddress(laserOutput < 8 ? kOutputsLow : kOutputsHigh),
      m_LatchMask(static_cast<uint8_t>(1u << (laserOutput % 8))), m_bOnWhenLow(bOnWhenLow)
{
}

void CLaserTrace::Take(const CH365SimTraceEntry& entry)
{
    if (entry.op != 'W')
        return;
    if (entry.busAddress == kDacLow)
        m_DacLow = entry.value;
    else if (entry.busAddress == kDacHigh)
        m_DacHigh = entry.value;
    else if (entry.busAddress == kDacControl && (entry.value == kLoadX || entry.value == kLoadY))
        MoveSpot(entry.value == kLoadX ? 0 : 1, static_cast<int16_t>(m_DacHigh << 8 | m_DacLow));
    else if (entry.busAddress == m_LatchAddress)
        SwitchLaser(((entry.value & m_LatchMask) == 0) == m_bOnWhenLow);
}

void CLaserTrace::Drain()
{
    size_t count = CH365Sim_GetTraceCount();
    CH365SimTraceEntry entry{};
    for (size_t i = 0; i < count; ++i)
        if (CH365Sim_GetTraceEntry(i, &entry))
            Take(entry);
    CH365Sim_ClearTrace();
}

void CLaserTrace::MoveSpot(int channel, int16_t code)
{
    int16_t& axis = channel == 0 ? m_Spot.x : m_Spot.y;
    // An unchanged axis adds no point, so reloading the same code does not add a move.
    if (axis == code)
        return;
    axis = code;
    if (m_bLaserOn)
        m_Runs.back().push_back(m_Spot);
}

void CLaserTrace::SwitchLaser(bool bOn)
{
    if (bOn == m_bLaserOn)
        return;
    m_bLaserOn = bOn;
    if (!bOn)
        return;
    m_Runs.push_back({m_Spot});
}

size_t CLaserTrace::MoveCount() const
{
    size_t moves = 0;
    for (const CLaserRun& run : m_Runs)
        moves += run.size() - 1;
    return moves;
}
