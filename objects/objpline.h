#pragma once
// Polyline (type 1): lines, polylines, rectangles, imported lines and arcs. Snap points are the segment
// midpoints. Saves its cut offsets and shows them on its page.
#include "core/sptr.h"
#include "objects/objbase.h"

class CObjPline : public CObjBase {
public:
    CObjPline() = default;

    void WriteData(std::vector<TaggedValue>& values) const override;
    void ReadData(const TaggedValueBlock& block) override;
    std::string GetTypeName() const override { return "多线段"; }
    CObjBase* Clone() const override { return new CObjPline(*this); }
    int GetType() const override { return OBJ_PLINE; }
    // The cut offsets, bound to the page; the values shown are kept for a refusal.
    CPropertyGridProperty* CreatSpecialProperty(CModule* pOwner) override;
    // A changed cut offset outside kPageCoordRange is refused with its field named; the offsets shown stay.
    bool CheckSpecialProperty() override;

    // Replaces the outline by the two end nodes; the midpoint becomes the snap point.
    void CreatLine(double x1, double y1, double x2, double y2);
    // Replaces the outline by the rectangle from (x, y) of size w x h (mm).
    void CreatRectBySize(double x, double y, double w, double h);
    // Appends the rectangle (left, bottom)-(right, top) to the present outline.
    void CreatRectByEdges(double left, double right, double top, double bottom);
    // Appends (x1, y1), (x1, y2), (x2, y2), (x2, y1), (x1, y1) as nodes and the edge midpoints as snap
    // points (x1 edge, y2 edge, y1 edge, x2 edge).
    void CreatRect(double x1, double y1, double x2, double y2);
    // Snap points := the midpoints of all segments.
    void UpdateCatchPts();
    void AddMidCatchPt(double x1, double y1, double x2, double y2);
    // Appends copies of the other's outline points (last to first when bReverse), node flags kept.
    void AppendObjPts(const Sptr<CObjBase>& other, bool bReverse);
    void AppendObjPts(const CObjBase& other, bool bReverse);

protected:
    CObjPline(const CObjPline& other) = default;

private:
    Dbxy m_ShownCutOffset;  // mm, the cut offsets the page showed, or last took
};
