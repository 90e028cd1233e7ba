#pragma once
// The copy tool (8): the first click takes the base point, every further click places a copy of the selection
// moved by the click's offset from the base point. The copies stay in the tool's list (placed ones deselected,
// those of the click in progress selected) until Esc or a right click, which add the placed copies to the
// drawing as one copy command. Not single-use; typed values are not taken. Steps: 0 before the base point, 1
// while placing copies, 6 ended.
#include "editor/mousetooldrag.h"

class CMouseToolCopy : public CMouseTool {
public:
    CMouseToolCopy();

    void OnLButtonDown(unsigned nFlags, CPoint point, CDrawContext* pDC) override;
    void OnLButtonUp(unsigned nFlags, CPoint point, CDrawContext* pDC) override;
    void OnMouseMove(unsigned nFlags, CPoint point, CDrawContext* pDC) override;
    // Ends the tool, keeping the placed copies.
    void OnEscape() override;
    // The unplaced copies are dropped, the placed ones added to the drawing (one command); ends at step 6.
    void EndOperation() override;

    Dbxy GetBasePt() const { return m_BasePt; }  // mm

private:
    Dbxy m_BasePt;  // mm; the offsets are those of the copy being placed
};
