#pragma once
// Circle or regular polygon (type 3): a closed polygon around a centre, which is also its only snap point.
// It keeps the values it was last built with and, apart, the values its page shows and saves.
#include "objects/dxfreadmgr.h"
#include "objects/objbase.h"

class CObjCircle : public CObjBase {
public:
    // The edge counts the page takes: a polygon has 3 at least, and Creat builds no more than kMaxArcPtCnt.
    static constexpr CNumberRange kEdgeCntRange{3, kMaxArcPtCnt};

    CObjCircle() = default;

    // The outline, then (24 radius), (25 diameter), (26 edge count) of the page.
    void WriteData(std::vector<TaggedValue>& values) const override;
    // The outline, then the three values (kept when absent) as page and as built values.
    void ReadData(const TaggedValueBlock& block) override;
    std::string GetTypeName() const override { return "圆"; }
    CObjBase* Clone() const override { return new CObjCircle(*this); }
    int GetType() const override { return OBJ_CIRCLE; }
    CPropertyGridProperty* CreatSpecialProperty(CModule* pOwner) override;
    // A changed page value outside its range (a radius or diameter not IsPageSize, an edge count outside
    // kEdgeCntRange) is refused with its field named; the page values are the built ones again.
    bool CheckSpecialProperty() override;
    // After a page edit: rebuilds with the page values when they differ from the built ones (a diameter
    // edit wins over the radius) and hands the change to the edit recorder.
    void OnSpecialPropertyChanged() override;
    // Around (0, 0) with radius diameter / 2.
    virtual void CreatByDiameter(double diameter, int edgeCnt);

    // Builds the outline: a node at the start angle, plain points every whole-degree step 360 / n while below
    // the end angle, the first point again when closed; the centre as snap point. n = 0 or less takes the
    // automatic count for the radius; above 360 edges the step is 360.0 / n, so every count ends.
    void Creat(const CCirclePar& par);
    // The number of outline points Creat gives for par, counted without making them.
    static size_t PtCntOf(const CCirclePar& par);
    // Creat around the centre of the present outline's box, closed, 0 to 360 degrees.
    void ReCreat(double radius, int edgeCnt);

    double GetRadius() const { return m_Radius; }        // mm, as built
    double GetDiameter() const { return m_Diameter; }    // mm, as built
    int GetEdgeCnt() const { return m_EdgeCnt; }         // as built
    // The page values (what the property page edits).
    void SetPagePar(double radius, double diameter, int edgeCnt);
    // The page values and the built ones, as a stored circle brings them (its outline is stored apart).
    void SetStoredPar(double radius, double diameter, int edgeCnt);
    double GetPageRadius() const { return m_PageRadius; }
    double GetPageDiameter() const { return m_PageDiameter; }
    int GetPageEdgeCnt() const { return m_PageEdgeCnt; }

protected:
    CObjCircle(const CObjCircle& other) = default;

private:
    double m_Radius = 1.0;    // mm, as built
    double m_Diameter = 2.0;  // mm, as built
    int m_EdgeCnt = 32;       // as built
    double m_PageRadius = 1.0;
    double m_PageDiameter = 2.0;
    int m_PageEdgeCnt = 32;
};
