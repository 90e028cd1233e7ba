#pragma once
// A single point (type 2), held as the two corners (x - 0.01, y + 0.01) and (x + 0.01, y - 0.01); its
// position is always the centre of their box.
#include "objects/objbase.h"

class CObjPoint : public CObjBase {
public:
    CObjPoint() = default;

    // The position only: (12, x), (13, y).
    void WriteData(std::vector<TaggedValue>& values) const override;
    void ReadData(const TaggedValueBlock& block) override;
    std::string GetTypeName() const override { return "点"; }
    CObjBase* Clone() const override { return new CObjPoint(*this); }
    // A screen-constant cross; drawn whatever the visible flag, without node marks or fill.
    void DrawWithPen(CDrawContext* pDC, const CPen& pen) override;
    int GetType() const override { return OBJ_POINT; }
    // One polyline of the position alone.
    void CollectPtData(std::vector<std::vector<Dbxy>>& data) const override;

    // Appends the two corners of a point at (x, y) mm.
    void SetPt(double x, double y);

protected:
    CObjPoint(const CObjPoint& other) = default;
};
