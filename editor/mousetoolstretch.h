#pragma once
// The stretch tool (19): the hover switch makes it current over a selection handle, the drag stretches the
// selection about the box corner opposite that handle (CEasyOperationMgr), the release makes one stretch
// command. The middle handles of the vertical edges stretch in X, those of the horizontal edges in Y, the
// corners in both directions by the same amount. Single-use. Steps: 0 before the press, 1 while dragging,
// 6 ended.
#include "editor/mousetooldrag.h"

class CMouseToolStretch : public CMouseToolDrag {
public:
    // One stretch command with the records of the last drag (without a drag they change nothing).
    void OnLButtonUp(unsigned nFlags, CPoint point, CDrawContext* pDC) override;
    // Records and preview follow the drag of the current handle from basePt to curPt (mm).
    void DragTo(const Dbxy& basePt, const Dbxy& curPt) override;
    bool IsOneShot() const override { return true; }

    const CTransformPar& GetStretchX() const { return m_StretchX; }
    const CTransformPar& GetStretchY() const { return m_StretchY; }

    // A corner drag: the larger offset of curPt from basePt is cut to the size of the smaller one, each
    // keeping its direction.
    static Dbxy EvenCornerDrag(const Dbxy& basePt, const Dbxy& curPt);

private:
    // The stretch record of one axis (0 X, 1 Y) for the drag.
    static CTransformPar MakeStretch(int axis, const Dbxy& basePt, const Dbxy& curPt);

    CTransformPar m_StretchX;
    CTransformPar m_StretchY;
};
