#pragma once
// The measure tool (9): two clicks measure the distance, the offsets and the angles between two points and
// write them to the log; the next click starts a new measurement. While the mouse moves a red line runs from
// the first point to the cursor and the command line shows the distance. Not single-use. Steps: 0 and 1
// alternate (one measurement per two clicks); 6 after Esc during a measurement.
#include "editor/mousetool.h"

class CMouseToolMeasure : public CMouseTool {
public:
    CMouseToolMeasure();

    void OnLButtonDown(unsigned nFlags, CPoint point, CDrawContext* pDC) override;
    void OnLButtonUp(unsigned nFlags, CPoint point, CDrawContext* pDC) override;
    void OnMouseMove(unsigned nFlags, CPoint point, CDrawContext* pDC) override;
    // During a measurement it ends the tool; otherwise nothing.
    void OnEscape() override;
    void EndOperation() override;

    double GetDistance() const { return m_Distance; }  // mm

private:
    // The results of a measurement from the first point (the down point) to p2 (mm).
    void LogMeasurement(const Dbxy& p2);

    double m_Distance = 0.0;  // mm
};
