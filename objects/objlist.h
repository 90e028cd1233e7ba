#pragma once
// The ordered list of shared drawing objects: a drawing, a composite's children, an undo command's objects,
// a mouse tool's objects. One object may sit in several lists; it dies with the last reference. The order is
// the drawing, file and marking order. Operations with bOnlySel act on the selected objects only when it is
// true. Main thread only.
#include "core/drawcontext.h"
#include "core/geometry.h"
#include "core/sptr.h"
#include "core/taggedvalue.h"
#include "objects/objbase.h"

#include <vector>

class CObjPline;

class CObjList {
public:
    std::vector<Sptr<CObjBase>>& GetObjVec() { return m_ObjVec; }
    const std::vector<Sptr<CObjBase>>& GetObjVec() const { return m_ObjVec; }
    int GetCount() const { return static_cast<int>(m_ObjVec.size()); }
    bool IsEmpty() const { return m_ObjVec.empty(); }
    void Clear() { m_ObjVec.clear(); }

    // ---- Building and removing.
    // Takes ownership of the new object.
    void AddNewObj(CObjBase* pObj) { m_ObjVec.emplace_back(pObj); }
    void AddObj(const Sptr<CObjBase>& obj) { m_ObjVec.push_back(obj); }
    // To the outline of the last object; nothing for an empty list.
    void AddPtToLastObj(const CDataPoint& pt);
    void DelSelObj();
    // The first entry holding this very object; nothing when none.
    void DelObj(const Sptr<CObjBase>& obj);
    void DelLastObj();
    // Removes every object with fewer than 2 outline points.
    void DelInvalidObj();
    // Null for an empty list; the list keeps ownership.
    CObjBase* GetLastObj() const;
    // An empty pointer when none is selected.
    Sptr<CObjBase> GetFirstSelObj() const;
    bool IsIndexValid(int idx) const { return idx >= 0 && idx < GetCount(); }

    // ---- Copying.
    // The same shared objects into the target.
    void CopyObjTo(CObjList& target, bool bOnlySel) const;
    // New objects (Clone) into the target.
    void CloneObjTo(CObjList& target, bool bOnlySel) const;
    // Gives each object to an undo command (its AddObj takes a Sptr<CObjBase>), sharing it.
    template <class TCommand>
    void AddObjToCmd(TCommand* pCmd, bool bOnlySel) const
    {
        for (const Sptr<CObjBase>& obj : m_ObjVec)
            if (!bOnlySel || obj->IsSelected())
                pCmd->AddObj(obj);
    }

    // ---- Files: one object record (6 ... 7) per object.
    void SaveObjList(std::vector<TaggedValue>& values) const;
    // The object records of the objects [from, to).
    void SaveObjs(std::vector<TaggedValue>& values, size_t from, size_t to) const;
    // Empties the list first while the display settings ask so, then appends one object per record whose
    // type the factory knows; other records are skipped with everything nested in them.
    void LoadObjList(const TaggedValueBlock& block);
    // The object of one object record (its block without the markers): a new object (caller owns it), or null
    // when its type is absent, 0 or unknown to the factory.
    static CObjBase* LoadObj(const TaggedValueBlock& record);
    // What LoadObjList does with the objects of a block, for objects already read: empties the list first while
    // the display settings ask so, then appends the loaded ones in order. `loaded` ends empty.
    void TakeObjs(CObjList& loaded);

    // ---- Drawing.
    // Selected objects with the selection pen, the others in their own pen colour.
    void Draw(CDrawContext* pDC) const;
    // In R2_XORPEN: all with the XOR pen, or only the selected ones with the selection pen.
    void XorDraw(CDrawContext* pDC, bool bOnlySel) const;
    // The last object in R2_XORPEN with the XOR pen; nothing for an empty list.
    void XorDrawLastObj(CDrawContext* pDC) const;

    // ---- Hit tests and selection.
    bool HasSelObj() const;
    int GetSelCount() const;
    bool IsObjInRect(const DbRect& rect) const;
    bool IsSelObjInRect(const DbRect& rect) const;
    bool IsSelNodeInRect(const DbRect& rect) const;
    // The first object crossing the box; an empty pointer when none.
    Sptr<CObjBase> GetObjInRect(const DbRect& rect) const;
    // The first object with a node in the box; an empty pointer when none.
    Sptr<CObjBase> GetObjByNodeInRect(const DbRect& rect) const;
    // Selects every object hit; deselects nobody. True when any was hit, even a locked one.
    bool SelectInRect(const DbRect& rect, bool bAllInside);
    void SelectAll();
    void NotSelectAll();
    void InvertSelect();
    // True only when exactly one selected rectangle object exists; out gets the box of each one counted.
    bool GetSelRectObjBox(DbRect& out) const;

    // ---- Boxes (the empty default box when there is none).
    DbRect GetRect(bool bOnlySel) const;
    DbRect GetSelRect() const { return GetRect(true); }
    // The empty default box for an index outside the list.
    DbRect GetObjRect(int idx) const;

    // ---- Geometry, marking data, fills.
    void Transform(const CTransformPar& par, bool bOnlySel);
    // idx -1: every object; a valid index: that object; anything else: nothing.
    void TransformObj(const CTransformPar& par, int idx);
    // SetNodePt on the first object; nothing for an empty list.
    void SetFirstObjNodePt(int idx, double x, double y);
    void CollectPtData(std::vector<std::vector<Dbxy>>& data, bool bOnlySel) const;
    void CreatFill(const CFillPar& par, bool bOnlySel);
    // Segments with snap points of the unselected objects, and of the selected ones when bIncludeSel.
    void GetLinesInRect(std::vector<DbLine>& lines, const DbRect& rect, bool bIncludeSel) const;
    void ResetSortFlag();
    // Joins the selected objects end to end (ends meet within 0.01 mm on each axis) into a new polyline
    // (ownership to the caller). Null when nothing is selected, when a selected object has no points, when
    // the start piece touches nothing, and when any selected object is left out of the chain.
    CObjPline* JoinObj() const;
    // The single selected object's page; null unless exactly one is selected.
    CPropertyGridProperty* CreatSelObjSpecialProperty(CModule* pOwner) const;
    void OnSelObjSpecialPropertyChanged() const;

private:
    std::vector<Sptr<CObjBase>> m_ObjVec;
};
