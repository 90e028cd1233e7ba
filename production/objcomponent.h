#pragma once
// A placed workpiece (component): one position on the work area where a part is cut, with its centre, size,
// round or rectangular outline, state flags and the drawing object it was made from. A plain value held by
// value in the placed-workpiece manager's vectors; copies share the bound objects.
#include "core/drawcontext.h"
#include "core/geometry.h"
#include "core/sptr.h"
#include "objects/objbase.h"

#include <vector>

using PolylineList = std::vector<std::vector<Dbxy>>;

// What one collection of cut data needs of the common flows.
struct CCollectPar {
    int m_CutPassCnt = 1;      // times an object is cut
    int m_SpecialPassCnt = 1;  // times a special object is cut in the second list
    bool m_bSpecialMode = false;  // collecting the second list: only special objects
};

// How the manager draws its components (its parameters).
struct CComponentLook {
    COLORREF m_NoSelColor = 0x00FF00;
    COLORREF m_SelColor = 0x0000FF;
    COLORREF m_ViewedObjColor = 0x00FF00;
    bool m_bDrawFillColor = false;
    bool m_bShowRealObj = false;
};

class CObjComponent {
public:
    static constexpr COLORREF kDisabledColor = 0xA0A0A0;
    static constexpr COLORREF kSpecialColor = 0xEAD999;
    static constexpr COLORREF kMarkCrossColor = 0x0000FF;
    // Pen index of the objects of special components.
    static constexpr int kSpecialPen = 1;

    // 5.0 x 4.2 mm at (0, 0).
    CObjComponent();
    CObjComponent(double x, double y, double w, double h);

    Dbxy GetBasePt() const { return m_BasePt; }
    void SetBasePt(const Dbxy& pt) { m_BasePt = pt; }
    DbSize GetSize() const { return m_Size; }
    void SetSize(const DbSize& size) { m_Size = size; }
    DbRect GetRect() const;

    void SetSel(bool b) { m_bSel = b; }
    bool IsSel() const { return m_bSel; }
    void SetCircle(bool b) { m_bCircle = b; }
    bool IsCircle() const { return m_bCircle; }
    bool IsEnable() const { return m_bEnable; }
    void Disable() { m_bEnable = false; }
    void SetCollected(bool b) { m_bCollected = b; }
    bool IsCollected() const { return m_bCollected; }
    void SetViewed(bool b) { m_bViewed = b; }
    bool IsViewed() const { return m_bViewed; }
    void SetRealPt(const Dbxy& pt) { m_RealPt = pt; }
    Dbxy GetRealPt() const { return m_RealPt; }
    bool IsMark() const { return m_bMark; }
    void SetMark(bool b) { m_bMark = b; }
    bool IsFirstMark() const { return m_bFirstMark; }
    void SetFirstMark(bool b) { m_bFirstMark = b; }
    bool IsMark3() const { return m_bMark3; }
    void SetMark3(bool b) { m_bMark3 = b; }

    void AddBindObj(Sptr<CObjBase> pObj) { m_BindObjVec.push_back(pObj); }
    // The first bound object, or an empty pointer.
    Sptr<CObjBase> GetBindObj() const;

    // bCenter: an enabled component whose centre lies in the area (edges included). Otherwise: the boxes
    // overlap (disabled components too).
    bool IsInRect(const DbRect& area, bool bCenter) const;
    // Appends the bound object's cut data, pass count times, when the component is enabled, not yet collected
    // and centred in the area; in special mode only a special component adds (with the special pass count).
    // A non-special component becomes collected. The points appended are taken from ptBudget; false, with
    // nothing appended, when they would pass it.
    bool CollectWorkData(const DbRect& area, PolylineList& list, const CCollectPar& par, size_t& ptBudget);
    // Moves the centre, and with bMoveObj the bound object.
    void Move(double dx, double dy, bool bMoveObj);
    // Its bound object is on the special pen (never without one).
    bool IsSpecialObj() const;
    // The bound object's pen: 0 becomes the special pen, anything else 0.
    void SwitchSpecial();
    void LockBindObj(bool b);
    // Outline or filled shape in the colour of its state; a cross through a locating mark.
    void Draw(CDrawContext* pDC, const CComponentLook& look) const;

private:
    COLORREF GetDrawColor(const CComponentLook& look) const;

    Dbxy m_BasePt;
    DbSize m_Size;
    bool m_bSel = false;
    bool m_bCircle = false;
    bool m_bCollected = false;
    bool m_bViewed = false;
    bool m_bEnable = true;
    bool m_bMark = false;
    bool m_bFirstMark = false;
    bool m_bMark3 = false;
    Dbxy m_RealPt;
    std::vector<Sptr<CObjBase>> m_BindObjVec;
};
