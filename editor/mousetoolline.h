#pragma once
// The line tool (2: one two-node polyline per segment) and the polyline tool (3: the segments joined into one
// polyline at the end). Each point taken starts a pending segment that follows the cursor; a typed length (and
// angle) ends the pending segment there. A right click or Esc drops the pending segment and commits the
// finished ones as one creation. Steps: 0 before the first point, 1 while drawing, 6 ended.
#include "editor/mousetool.h"

class CMouseToolLine : public CMouseTool {
public:
    CMouseToolLine();

    void OnLButtonDown(unsigned nFlags, CPoint point, CDrawContext* pDC) override;
    void OnLButtonUp(unsigned nFlags, CPoint point, CDrawContext* pDC) override;
    // Ends the tool (the holder then selects the pointer).
    void OnRButtonDown(unsigned nFlags, CPoint point, CDrawContext* pDC) override;
    void OnMouseMove(unsigned nFlags, CPoint point, CDrawContext* pDC) override;
    void OnEscape() override;
    // At step 1: "length" (in the direction last shown) or "length,angle" (degrees); the length must be > 0.
    bool OnCmdLineInput(const std::string& text) override;

    double GetLength() const { return m_Length; }  // mm
    double GetAngle() const { return m_Angle; }    // degrees, counter-clockwise from +X

protected:
    // Takes a point (mm): a new pending segment starts there.
    void AddPoint(const Dbxy& pt);
    // Drops the pending segment, commits the finished ones, ends at step 6.
    void Finish();
    // What is committed: the finished segments as they stand.
    virtual void PrepareCommit() {}

private:
    double m_Length = 0.0;  // mm
    double m_Angle = 0.0;   // degrees
};

class CMouseToolPline : public CMouseToolLine {
protected:
    // The finished segments become one polyline through all their points.
    void PrepareCommit() override;
};
