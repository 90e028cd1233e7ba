#pragma once
// The content paths' vector output on the PCI path of the calling thread's engine.
#include "scan_engine/enginestate.h"
#include "scan_engine/markoutput.h"

class CEngineMarkOutput final : public IMarkOutput {
public:
    explicit CEngineMarkOutput(CEngineState& state) : m_S(state) {}

    void MoveMarkTo(float x1, float y1, float x2, float y2) override;
    void SetPen(int16_t on) override;
    bool IsPenDown() const override { return m_S.m_Pen != 0; }
    float CurrentX() const override;
    float CurrentY() const override;
    void MoveStepAxis(int32_t steps, bool bRamp) override;
    int32_t DrumPosition() const override { return m_S.m_DrumPos; }
    // Nothing once the operator stopped the job.
    void DelayBusyWait(double us) override;
    float DataScale() const override { return m_S.m_Sys.m_DataScale; }

private:
    CEngineState& m_S;
};
