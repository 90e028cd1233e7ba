#pragma once
// A vector output that records the segments and pen switches of a content path.
#include "scan_engine/markoutput.h"

#include <string>
#include <vector>

struct CRecordedOp {
    char op;         // 'M' segment, 'P' pen, 'S' drum steps, 'W' wait
    float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    bool bPenDown = false;  // pen state of the segment or the new pen
    double value = 0;       // steps or µs
};

class CRecordingOutput : public IMarkOutput {
public:
    explicit CRecordingOutput(float scale = 100.0f) : m_Scale(scale) {}
    void MoveMarkTo(float x1, float y1, float x2, float y2) override
    {
        m_Ops.push_back({'M', x1, y1, x2, y2, m_bPen});
        m_X = x2;
        m_Y = y2;
    }
    void SetPen(int16_t on) override
    {
        m_bPen = on != 0;
        m_Ops.push_back({'P', 0, 0, 0, 0, m_bPen});
    }
    bool IsPenDown() const override { return m_bPen; }
    float CurrentX() const override { return m_X; }
    float CurrentY() const override { return m_Y; }
    void MoveStepAxis(int32_t steps, bool) override
    {
        m_Ops.push_back({'S', 0, 0, 0, 0, m_bPen, double(steps)});
        m_Drum += steps;
    }
    int32_t DrumPosition() const override { return m_Drum; }
    void DelayBusyWait(double us) override { m_Ops.push_back({'W', 0, 0, 0, 0, m_bPen, us}); }
    float DataScale() const override { return m_Scale; }

    std::vector<CRecordedOp> Segments(bool bMarkedOnly = false) const
    {
        std::vector<CRecordedOp> s;
        for (const CRecordedOp& op : m_Ops)
            if (op.op == 'M' && (!bMarkedOnly || op.bPenDown))
                s.push_back(op);
        return s;
    }

    std::vector<CRecordedOp> m_Ops;
    float m_Scale;
    bool m_bPen = false;
    float m_X = 0, m_Y = 0;
    int32_t m_Drum = 0;
};
