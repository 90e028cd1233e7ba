#pragma once
// The trim tool (11): a press on a segment cuts away the part of it between its nearest crossings with the
// unselected objects on either side of the click; what is left of the object becomes up to two new polylines
// (points only), recorded as one trim command. A press near an end of the segment, on a segment that nothing
// crosses, or on an object whose own outline does not hold the segment (a composite) changes nothing.
#include "editor/mousetoolnode.h"

#include <vector>

class CCommandBase;

class CMouseToolCut : public CMouseToolNode {
public:
    void OnLButtonDown(unsigned nFlags, CPoint point, CDrawContext* pDC) override;

private:
    // Trims at the pick square (mm); false when nothing was trimmed.
    bool TrimAt(const DbRect& pickRect);
    // The picked object's first segment in the square, snap points included; false when there is none or it
    // is a snap point.
    static bool GetPickedSegment(const CObjBase& obj, const DbRect& pickRect, Dbxy& p1, Dbxy& p2);
    // The box of the segment, widened by 0.01 mm across an axis-parallel segment.
    static DbRect GetSegmentBox(const Dbxy& p1, const Dbxy& p2);
    // Crossings of the segment with the unselected objects' segments, inside the box. Segments on the
    // segment's own line give none.
    static std::vector<Dbxy> GetCrossPts(const Dbxy& p1, const Dbxy& p2, const DbRect& segBox);
    // The crossings on either side of the click, along the segment; false when the click has none on a side
    // or both are one point.
    static bool FindCutPts(const Dbxy& p1, const Dbxy& p2, const DbRect& pickRect, std::vector<Dbxy> pts,
                           Dbxy& c1, Dbxy& c2);
    // The pieces left of the object (0 to 2 new polylines) into `pieces`; false when the object's own outline
    // does not hold the segment.
    static bool SplitObj(const Dbxy& p1, const Dbxy& p2, const CObjBase& obj, const Dbxy& c1, const Dbxy& c2,
                         CObjList& pieces);
    // The cut point nearer to a, and the other (c2 is the nearer at equal distances).
    static void OrderCutPts(const Dbxy& c1, const Dbxy& c2, const Dbxy& a, Dbxy& nearPt, Dbxy& farPt);
    static bool IsSameSegment(const Dbxy& a, const Dbxy& b, const Dbxy& p1, const Dbxy& p2);
    // The pieces replace the object in the drawing; one trim command.
    void CommitTrim(const Sptr<CObjBase>& obj, const CObjList& pieces);
    // The piece joins the tool's list and the command.
    void AddPiece(const Sptr<CObjBase>& piece, CCommandBase& cmd);
};
