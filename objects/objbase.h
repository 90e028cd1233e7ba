#pragma once
// Base of every drawing object: an outline of millimetre points, snap points, hatch fill lines, a pen and the
// selection, lock and visibility flags. Objects live in object lists as Sptr<CObjBase>; the derived classes
// override what differs. Main thread only.
#include "core/drawcontext.h"
#include "core/geometry.h"
#include "core/numbertext.h"
#include "core/taggedvalue.h"
#include "objects/sequentialpoint.h"
#include "objects/transformpar.h"

#include <string>
#include <vector>

class CModule;
class CPropertyGridProperty;

// Hatch-fill settings.
struct CFillPar {
    bool m_bFill = false;
    double m_LineGap = 0.01;  // mm between hatch lines
    double m_Angle = 90.0;    // degrees, counter-clockwise from +x
};


class CObjBase {
public:
    // Type codes (saved in every object record).
    enum ObjType { OBJ_BASE = 0, OBJ_PLINE = 1, OBJ_POINT = 2, OBJ_CIRCLE = 3, OBJ_COMPOSITE = 4, OBJ_TXT = 5,
                   OBJ_STRING = 7, OBJ_CHAR = 8 };

    // Unselected, unlocked, visible, in the current pen.
    CObjBase();
    CObjBase& operator=(const CObjBase&) = delete;

    // ---- Virtual operations, in slot order.
    // Body of the object record: the outline as point records.
    virtual void WriteData(std::vector<TaggedValue>& values) const;
    // Appends the outline from the record's point records (call on a new object).
    virtual void ReadData(const TaggedValueBlock& block);
    virtual ~CObjBase() = default;
    virtual std::string GetTypeName() const { return "objbase"; }
    // A new copy (ownership to the caller); the base class returns a new, empty object.
    virtual CObjBase* Clone() const { return new CObjBase; }
    // In the colour of the object's pen; nothing when invisible.
    virtual void Draw(CDrawContext* pDC);
    // Outline, node marks when selected, fill lines; nothing when invisible.
    virtual void DrawWithPen(CDrawContext* pDC, const CPen& pen);
    virtual bool IsInRect(const DbRect& rect, bool bAllInside) const;
    virtual int GetType() const { return OBJ_BASE; }
    // The object's own settings page (owner told of edits), or null.
    virtual CPropertyGridProperty* CreatSpecialProperty(CModule* pOwner);
    virtual void OnSpecialPropertyChanged() {}
    // Ignored while locked.
    virtual void SetSelected(bool b);
    virtual void Transform(const CTransformPar& par);
    virtual DbRect GetRect() const;
    virtual Dbxy GetCenterPt() const { return GetRect().GetCenterPt(); }
    // Called when this is the only selected object.
    virtual void OnSingleSel() {}
    // Appends the outline as one polyline (marking data).
    virtual void CollectPtData(std::vector<std::vector<Dbxy>>& data) const;
    // Appends each fill line as one polyline.
    virtual void CollectFillData(std::vector<std::vector<Dbxy>>& data) const;
    // Keeps par as the object's fill settings and rebuilds the fill lines from it (none when fill is off).
    virtual void CreatFill(CFillPar par);
    // Outline segments in the box, then (bWithSnapPts) snap points in the box as point segments.
    virtual void GetLinesInRect(std::vector<DbLine>& lines, const DbRect& rect, bool bWithSnapPts) const;
    virtual void SpareHook(int a, int b) { (void)a; (void)b; }
    // After an edit of the object's own page (its values already in the page's members): true when every value
    // lies in its range; otherwise the page's values are as before the edit, the refusal names the field
    // (ShowInvalidParMsg) and the result is false.
    virtual bool CheckSpecialProperty() { return true; }
    // The coordinates a move or stretch changes (outline, snap points, fill lines), appended in a fixed order;
    // SetTransformCoords takes them back from coords[at] on and advances `at`. The undo of a move or stretch
    // restores them, and so gives back exactly the coordinates there were.
    virtual void GetTransformCoords(std::vector<Dbxy>& coords) const;
    virtual void SetTransformCoords(const std::vector<Dbxy>& coords, size_t& at);

    // ---- The numbers of the object page (mm): coordinates and offsets within kPageCoordRange, 100 m either way,
    // about as far as the drawing's logical mapping reaches (CGlobalDrawMgr::kMaxLogic); sizes above 0 up to its
    // upper end. A value outside is refused with its field named.
    static constexpr CNumberRange kPageCoordRange{-100000.0, 100000.0};
    static bool IsPageSize(double v) { return v > 0 && v <= kPageCoordRange.m_Max; }

    // ---- Object record: header (8 type, 9 pen, 64 rectangle flag) then WriteData. The list frames it.
    void Save(std::vector<TaggedValue>& values) const;
    // Pen and rectangle flag when present, then ReadData.
    void Load(const TaggedValueBlock& block);

    // ---- Outline and snap points.
    CSequentialPoint& GetPtList() { return m_PtList; }
    const CSequentialPoint& GetPtList() const { return m_PtList; }
    const CSequentialPoint& GetCatchPtList() const { return m_CatchPtList; }
    const std::vector<CSequentialPoint>& GetFillLines() const { return m_FillLines; }
    void AddPt(const CDataPoint& pt) { m_PtList.AddPt(pt); }
    void AddCatchPt(const CDataPoint& pt) { m_CatchPtList.AddPt(pt); }
    // Appends copies of the other object's outline points.
    void AppendPtList(const CObjBase& other) { m_PtList.Append(other.m_PtList); }
    // Empties the outline and the snap points.
    void ClearPts();
    int GetPtCnt() const { return m_PtList.GetCount(); }
    bool HasTooFewPts() const { return GetPtCnt() < 2; }
    void DelLastPt() { m_PtList.DelLastPt(); }
    // NOTE: the outline must not be empty.
    Dbxy GetFirstPt() const { return m_PtList.GetFirstPt(); }
    Dbxy GetLastPt() const { return m_PtList.GetLastPt(); }
    int FindPt(const Dbxy& pt) const { return m_PtList.FindPt(pt); }
    void DelNode(int idx) { m_PtList.DelNode(idx); }
    void SetNodePt(int idx, double x, double y) { m_PtList.SetNodePt(idx, x, y); }
    // Before the point at idx; idx == count appends (undo of deleting the last node).
    void InsertNode(int idx, double x, double y) { m_PtList.InsertNode(idx, x, y); }
    bool HasNodeInRect(const DbRect& rect) const { return m_PtList.HasNodeInRect(rect); }

    // ---- Flags and values.
    bool IsSelected() const { return m_bSelected; }
    void SetLocked(bool b) { m_bLocked = b; }
    bool IsLocked() const { return m_bLocked; }
    void SetVisible(bool b) { m_bVisible = b; }
    bool IsVisible() const { return m_bVisible; }
    int GetPenIdx() const { return m_PenIdx; }
    void SetPenIdx(int idx) { m_PenIdx = idx; }
    void SetSorted(bool b) { m_bSorted = b; }
    bool IsSorted() const { return m_bSorted; }
    void SetRectObj(bool b) { m_bRectObj = b; }
    bool IsRectObj() const { return m_bRectObj; }
    CFillPar GetFillPar() const { return m_FillPar; }
    double GetCutOffset_x() const { return m_CutOffset_x; }  // mm
    double GetCutOffset_y() const { return m_CutOffset_y; }  // mm
    void SetCutOffset(double x, double y) { m_CutOffset_x = x; m_CutOffset_y = y; }

protected:
    // The copy every Clone builds on: flags, pen, outline and snap points; no fill lines, default fill
    // settings, cut offsets 0.
    CObjBase(const CObjBase& other);

    // One line of the object's own page, bound straight to the member (no parameter file); edits go into the
    // member and then to pOwner. Member types: int, double.
    template <class T>
    static void AddSpecialParam(CPropertyGridProperty* pGroup, CModule* pOwner, T& member,
                                const std::string& caption, const std::string& description);

    // Fill lines drawn with the pen, and transformed.
    void DrawFillLines(CDrawContext* pDC, const CPen& pen) const;
    void TransformFillLines(const CTransformPar& par);

    CSequentialPoint m_PtList;
    CSequentialPoint m_CatchPtList;
    std::vector<CSequentialPoint> m_FillLines;
    CFillPar m_FillPar;
    bool m_bSelected = false;
    bool m_bLocked = false;
    bool m_bVisible = true;
    int m_PenIdx = 0;
    bool m_bSorted = false;
    double m_CutOffset_x = 0.0;  // mm
    double m_CutOffset_y = 0.0;  // mm
    bool m_bRectObj = false;
};
