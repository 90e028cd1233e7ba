#pragma once
// One mark area: a rectangle of the drawing (mm) centred on its base point, which the platform brings under
// the galvo, with the polylines collected for it relative to that centre. A plain value, copied freely.
#include "core/drawcontext.h"
#include "core/geometry.h"
#include "core/numbertext.h"
#include "marking/markingservices.h"
#include "objects/dxfreadmgr.h"

class CArchive;
class CObjBoxIndex;

// Most points one collection of cut data (every area, both lists) may build from the placed workpieces: as
// many as a drawing import may hold.
constexpr size_t kMaxCollectPtCnt = kMaxDxfImportPtCnt;

class CMarkArea {
public:
    // Marker added to the width in area files: the area carries both track offsets.
    static constexpr double kTwoOffsetMark = 10000.0;
    // Widths and heights (mm) an area and the galvo field take: above 0, so that the rectangle holds something,
    // and up to 1000 mm, beyond the largest galvo fields and platforms of these machines, which keeps the
    // 1 mm hatch of a selected area finite.
    static constexpr CNumberRange kSizeRange{0.1, 1000.0};
    static constexpr COLORREF kCurColor = 0x0000FF;
    static constexpr COLORREF kColor = 0x7837FF;

    // At (0, 0), the size of the galvo field.
    CMarkArea();
    CMarkArea(const Dbxy& basePt, const DbSize& size);

    DbRect GetRect() const;
    Dbxy GetBasePt() const { return m_BasePt; }
    // Also sets the real base point.
    void SetBasePt(const Dbxy& pt);
    Dbxy GetRealBasePt() const { return m_RealBasePt; }
    void SetRealBasePt(const Dbxy& pt) { m_RealBasePt = pt; }
    DbSize GetSize() const { return m_Size; }
    Dbxy GetTrack1Offset() const { return m_Track1Offset; }
    Dbxy GetTrack2Offset() const { return m_Track2Offset; }
    void SetSel(bool b) { m_bSel = b; }
    bool IsSel() const { return m_bSel; }
    // Edges included.
    bool IsPtInArea(const Dbxy& pt) const;
    // Width and height within kSizeRange.
    static bool IsValidSize(const DbSize& size) { return kSizeRange.Contains(size.w) && kSizeRange.Contains(size.h); }
    void SetSizeToMirrorRange();

    // Builds the lists to mark. bSel: from the selected components in the area (first list the normal, second
    // the special objects), falling back to the selected drawing objects touching the area when there is no
    // component at all; otherwise the stored source data converted for the product. pIndex (may be null)
    // speeds up the fallback over many areas; it must index the current drawing list. The components' points
    // are taken from *pPtBudget (null: a budget of kMaxCollectPtCnt of its own); false, with both by-object
    // lists emptied and an "[Error]" logged, when they would pass it.
    bool CollectWorkData(bool bSel, CProduct* pProduct, const CObjBoxIndex* pIndex = nullptr,
                         size_t* pPtBudget = nullptr);
    // Appends the polylines of all components in the area to the source data; real data := source data.
    // The points are taken from ptBudget; false, with the source and real data emptied and an "[Error]"
    // logged, when they would pass it.
    bool CollectSrcWorkData(size_t& ptBudget);
    void ClearSrcWorkData();
    // Empties the by-object lists and makes them the lists to mark: the area has no work data then.
    void ClearWorkData();
    // Whether a component lies in the area (stored for HasWorkData).
    bool CheckHasComponent();
    bool HasWorkData() const;
    bool HasWorkData2() const { return !m_WorkData2.empty(); }
    // The first list to mark: the by-object list after a by-object collection, else the real data.
    PolylineList& GetWorkData() { return m_bCollectByObj ? m_WorkData : m_RealWorkData; }
    const PolylineList& GetWorkData() const { return m_bCollectByObj ? m_WorkData : m_RealWorkData; }
    PolylineList& GetWorkData2() { return m_WorkData2; }
    void CalRealBasePt(CProduct* pProduct);
    // Base point and size := the box of the components in the area, when that box has width and height;
    // the real base point stays.
    void AdjustByObj();

    // Dotted outline (red when current or selected), the 1 mm hatch when selected, the first list when
    // bShowWorkData. pClip (mm, may be null) limits the hatch to what can be seen.
    void Draw(CDrawContext* pDC, bool bCurrent, bool bShowWorkData, const DbRect* pClip) const;
    // Draws the components one after the other; false as soon as Shift is held after one was drawn.
    static bool DrawComponents(CDrawContext* pDC, const std::vector<const CObjComponent*>& components);

    // Stores the area in the area-file layout (eight doubles).
    void Store(CArchive& ar) const;
    // Reads one area of either layout into this area; false (area unchanged) on a short or non-finite record or
    // a size outside kSizeRange.
    bool Load(CArchive& ar);

    bool m_bSel = false;
    Dbxy m_BasePt;                 // mm
    Dbxy m_RealBasePt;             // mm; the flows move the platform to it
    DbSize m_Size;                 // mm
    Dbxy m_Track1Offset;           // mm
    Dbxy m_Track2Offset;           // mm
    PolylineList m_WorkData;
    PolylineList m_WorkData2;
    PolylineList m_SrcWorkData;
    PolylineList m_RealWorkData;
    bool m_bCollectByObj = false;
    bool m_bHasComponent = false;

private:
    bool CollectByObj(CProduct* pProduct, const Dbxy& offset, const CObjBoxIndex* pIndex, size_t& ptBudget);
    void CollectDrawingObjs(const CObjBoxIndex* pIndex);
    void DrawHatch(CDrawContext* pDC, const CPen& pen, const DbRect* pClip) const;
};
