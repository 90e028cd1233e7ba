#pragma once
// The two set-point tools. Tool 21 hands every clicked point to the set-point strategy (CSetPointMgr);
// tool 20 ignores clicks. Neither is selected by any command; both keep the base behaviour otherwise (a
// right click is the view's cancel action).
#include "editor/mousetool.h"

class CMouseToolPtMoveToCCD : public CMouseTool {
public:
    void OnLButtonDown(unsigned nFlags, CPoint point, CDrawContext* pDC) override;
};

class CMouseToolSetMarkPt : public CMouseTool {
public:
    // The (snapped) point in mm to CSetPointMgr::OnSetPoint; the step stays 0.
    void OnLButtonDown(unsigned nFlags, CPoint point, CDrawContext* pDC) override;
};
