#pragma once
// The drawing that the operator edits: the object list of the current template, plus an own list of the
// objects a mouse tool is still drawing. Every editing path goes through here; the geometric edits of the
// selection are built as undoable commands. Main thread only.
#include "core/geometry.h"
#include "core/sptr.h"

#include <memory>
#include <vector>

class CDrawContext;
class CModule;
class CObjBase;
class CObjList;
class CPropertyGridProperty;
struct DbLine;

class CObjContainer {
public:
    CObjContainer();
    ~CObjContainer();
    CObjContainer(const CObjContainer&) = delete;
    CObjContainer& operator=(const CObjContainer&) = delete;

    // ---- Lists
    // Clears the own list, makes the list current (not owned), puts the selection handles on its selection,
    // then resets the undo history.
    void SetCurObjList(CObjList* pList);
    CObjList& GetObjVec() { return *m_pCurList; }
    // Takes ownership of a new object and appends it to the current list.
    void AddNewObj(CObjBase* pObj);
    void AddObj(Sptr<CObjBase> pObj);
    // Appends every non-empty entry, deselected.
    void AddObjList(CObjList& list);
    // Removes the first entry that holds the same object; nothing when absent.
    void DelObj(Sptr<CObjBase> pObj);
    void DelObjList(CObjList& list);
    void DelSelObj();
    // Selects all (placed workpieces too), then deletes the selected objects.
    void DelAllObj();
    void AddTempObj(Sptr<CObjBase> pObj);
    void ClearTempObj();
    CObjList& GetTempObjList() { return *m_pOwnList; }
    // Appends clones of all (or the selected) objects of the current list to the target.
    void CloneObjTo(CObjList& target, bool bOnlySel);

    // ---- Drawing
    void Draw(CDrawContext* pDC);
    void XorDraw(CDrawContext* pDC, bool bOnlySel);

    // ---- Hit tests (boxes in mm)
    bool IsObjInRect(const DbRect& rect);
    bool IsSelObjInRect(const DbRect& rect);
    bool IsSelNodeInRect(const DbRect& rect);
    // First object touching the box, or an empty pointer.
    Sptr<CObjBase> GetObjInRect(const DbRect& rect);
    Sptr<CObjBase> GetObjByNodeInRect(const DbRect& rect);
    bool HasSelObj();
    // Union of the selected objects' boxes; the empty default box when nothing is selected.
    DbRect GetSelRect();
    // Tool the pointer switches to over (x, y) mm: 15 move node, 5 move, 0 none.
    int GetToolAtPt(double x, double y);
    // Segments for snapping: of unselected objects, or (bAll) of every object and of the own list but its
    // last object.
    void GetLinesInRect(std::vector<DbLine>& out, const DbRect& rect, bool bAll);

    // ---- Selection (objects and placed workpieces together)
    void SelectAll();
    void NotSelectAll();
    void InvertSelect();
    // True when anything got selected.
    bool SelectByRect(const DbRect& rect, bool bAllInside);

    // ---- Edits of the selection, each one undoable command
    // False when nothing is selected. Without bRecordUndo the objects are moved without a command.
    bool MoveSelObj(double dx, double dy, bool bRecordUndo = true);
    // Degrees, counter-clockwise, about the centre of the selection box.
    void RotateSelObj(double angle);
    // Direction 0 mirrors left-right, 1 top-bottom, about the centre of the selection box.
    void MirrorSelObj(int direction);
    void ReverseSelObj();
    // Joins the selected polylines that meet end to end into one; false when nothing was joined.
    bool JoinSelObj();
    void ExplodeSelObj() {}

    // ---- The single selected object's own property group
    CPropertyGridProperty* CreatSpecialProperty(CModule* pOwner);
    void OnSpecialPropertyChanged();

private:
    std::unique_ptr<CObjList> m_pOwnList;
    CObjList* m_pCurList;
};

extern CObjContainer g_ObjContainer;
CObjContainer& GetObjContainer();
CObjContainer& GetGlobalObjContainer();
