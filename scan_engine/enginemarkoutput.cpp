/*
 * Each call builds a CVectorOutput on the shared engine state and forwards to it; positions are
 * reported in data units.
 */
#include "scan_engine/enginemarkoutput.h"

#include "scan_engine/vbruntime.h"
#include "scan_engine/vectoroutput.h"

void CEngineMarkOutput::MoveMarkTo(float x1, float y1, float x2, float y2)
{
    CVectorOutput(m_S).MoveMarkTo(x1, y1, x2, y2);
}

void CEngineMarkOutput::SetPen(int16_t on) { CVectorOutput(m_S).SetPen(on); }

// Counts divided by the data scale give data units.
float CEngineMarkOutput::CurrentX() const { return static_cast<float>(VbDivide(m_S.m_CurX, m_S.m_Sys.m_DataScale)); }

float CEngineMarkOutput::CurrentY() const { return static_cast<float>(VbDivide(m_S.m_CurY, m_S.m_Sys.m_DataScale)); }

void CEngineMarkOutput::MoveStepAxis(int32_t steps, bool bRamp)
{
    // bRamp passes as -1 for true and 0 for false.
    CVectorOutput(m_S).MoveStepAxis(steps, bRamp ? -1 : 0);
}

void CEngineMarkOutput::DelayBusyWait(double us)
{
    if (!m_S.m_bStop)
        m_S.m_Clock.DelayBusyWait(static_cast<float>(us));
}
