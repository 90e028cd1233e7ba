#include "scan_engine/enginemarkoutput.h"

#include "scan_engine/vbruntime.h"
#include "scan_engine/vectoroutput.h"

void CEngineMarkOutput::MoveMarkTo(float, float, float, float)
{
    throw CVbError(VBERR_INVALID_CALL, "Vector output is not available");
}

void CEngineMarkOutput::SetPen(int16_t on) { CVectorOutput(m_S).SetPen(on); }

float CEngineMarkOutput::CurrentX() const { return static_cast<float>(VbDivide(m_S.m_CurX, m_S.m_Sys.m_DataScale)); }

float CEngineMarkOutput::CurrentY() const { return static_cast<float>(VbDivide(m_S.m_CurY, m_S.m_Sys.m_DataScale)); }

void CEngineMarkOutput::MoveStepAxis(int32_t, bool)
{
    throw CVbError(VBERR_INVALID_CALL, "The drum stepper is not available");
}
