#pragma once
// An object made of child objects (type 4): an imported PLT drawing and the base of the text and barcode
// objects. It draws, tests, measures, transforms and exports its children; its own outline is normally
// empty, and its own fill lines lie over all children.
#include "objects/datapoint.h"
#include "objects/objbase.h"
#include "objects/objlist.h"

class CObjComposite : public CObjBase {
public:
    CObjComposite() = default;

    // The children as nested object records.
    void WriteData(std::vector<TaggedValue>& values) const override;
    void ReadData(const TaggedValueBlock& block) override;
    std::string GetTypeName() const override { return "组合对象"; }
    // Clones every child.
    CObjBase* Clone() const override { return new CObjComposite(*this); }
    // The children through CObjList::Draw, then the own fill lines with the pen; the visible flag is not
    // tested here.
    void DrawWithPen(CDrawContext* pDC, const CPen& pen) override;
    // Any child in the box (with the same mode).
    bool IsInRect(const DbRect& rect, bool bAllInside) const override;
    int GetType() const override { return OBJ_COMPOSITE; }
    // Its own flag, then each child's (each child's lock applies).
    void SetSelected(bool b) override;
    // Moves and rotates the base and second point, then transforms the children and the own fill lines.
    void Transform(const CTransformPar& par) override;
    // The base's, then the base and second point and each child's.
    void GetTransformCoords(std::vector<Dbxy>& coords) const override;
    void SetTransformCoords(const std::vector<Dbxy>& coords, size_t& at) override;
    DbRect GetRect() const override { return m_ObjList.GetRect(false); }
    void CollectPtData(std::vector<std::vector<Dbxy>>& data) const override;
    // Every child's segments with its snap points.
    void GetLinesInRect(std::vector<DbLine>& lines, const DbRect& rect, bool bWithSnapPts) const override;
    // Regenerates the children from the object's own settings; nothing for a plain composite.
    virtual void ReCreat() {}

    // ReCreat, then every child takes the composite's selected state.
    void Update();
    // Base point (x, y), second point (x + size, y).
    void SetBasePt(double x, double y);
    // A node starts a new polyline child; any other point goes to the last child (nothing without one).
    void AddStrokePt(const CDataPoint& pt);

    CObjList& GetObjList() { return m_ObjList; }
    const CObjList& GetObjList() const { return m_ObjList; }
    Dbxy GetBasePt() const { return m_BasePt; }
    Dbxy GetSecondPt() const { return m_SecondPt; }
    double GetSize() const { return m_Size; }  // mm

protected:
    CObjComposite(const CObjComposite& other);

    CObjList m_ObjList;
    Dbxy m_BasePt;
    Dbxy m_SecondPt;
    double m_Size = 10.0;  // mm
};
