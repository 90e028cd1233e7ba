#pragma once
// The node tools: add a node on a segment (12), delete a node (13), break an object into two polylines at a
// node (14) and drag a node of the selection (15). Every press of the first three is one complete edit; the
// move-node tool takes a press, a drag and a release and is single-use. Each edit is made on the object
// itself and recorded as one undo command; a press that picks nothing changes nothing and records nothing.
//
// What a press picks (the click point in mm, snapped by the tool holder): the pick square around it; the
// picked object, the first object of the drawing touching the square; the picked segment, the object's first
// segment touching the square; the picked node, that segment's start point when it lies in the square,
// otherwise its end point when that does.
#include "editor/mousetool.h"
#include "objects/datapoint.h"

class CMouseToolNode : public CMouseTool {
protected:
    struct CPick {
        Sptr<CObjBase> m_Obj;  // empty: nothing picked
        bool m_bHasSeg = false;
        DbLine m_Seg;
        bool m_bHasNode = false;
        Dbxy m_Node;  // mm
    };

    // The pick square (mm) around a logical point.
    static DbRect GetPickRect(CPoint point);
    // Picked segment and node of the object (an empty pointer picks nothing); snap points do not count.
    static CPick PickOn(const Sptr<CObjBase>& obj, const DbRect& rect);
    // PickOn the first object of the drawing that touches the square.
    static CPick PickAt(const DbRect& rect);
};

// Adds a node in the middle of the part of the picked segment inside the pick square. A press with an end
// of the segment in the square adds nothing.
class CMouseToolAddNode : public CMouseToolNode {
public:
    void OnLButtonDown(unsigned nFlags, CPoint point, CDrawContext* pDC) override;
};

// Deletes the picked node; the first point of an object, and objects of 2 points or fewer, keep theirs.
// Refusals are logged as errors.
class CMouseToolDelNode : public CMouseToolNode {
public:
    void OnLButtonDown(unsigned nFlags, CPoint point, CDrawContext* pDC) override;
};

// Replaces the picked object by two new selected polylines that share the picked node: points 0..i and
// i..n-1. Its first and last point break nothing.
class CMouseToolBreakNode : public CMouseToolNode {
public:
    void OnLButtonDown(unsigned nFlags, CPoint point, CDrawContext* pDC) override;
};

// Drags a node of a selected object: the press takes it (step 1), moves with the button held move it and show
// the selection in XOR, the release records the move and ends the tool (step 6). Cancelling, or replacing the
// tool, before the release puts the node back.
class CMouseToolMoveNode : public CMouseToolNode {
public:
    ~CMouseToolMoveNode() override;

    void OnLButtonDown(unsigned nFlags, CPoint point, CDrawContext* pDC) override;
    void OnLButtonUp(unsigned nFlags, CPoint point, CDrawContext* pDC) override;
    void OnMouseMove(unsigned nFlags, CPoint point, CDrawContext* pDC) override;
    void OnEscape() override;
    bool IsOneShot() const override { return true; }

private:
    // The taken node back at its old position (nothing when none is taken).
    void RestoreNode();

    int m_NodeIdx = -1;
    Dbxy m_OldPt;  // mm
    Dbxy m_NewPt;  // mm
};
