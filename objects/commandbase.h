#pragma once
// Base of the undoable commands. A command holds the very drawing objects it acts on (shared, never copies),
// which keeps deleted objects alive for undo, and a transform record for the geometric commands.
// Main thread only.
#include "objects/objlist.h"
#include "objects/transformpar.h"

#include <string>
#include <vector>

class CCommandBase {
public:
    // The most coordinates a move or stretch keeps for an exact undo (16 bytes each).
    static constexpr size_t kExactUndoMaxCoords = 1000000;
    virtual ~CCommandBase() = default;
    // The log text of the command.
    virtual std::string GetName() const = 0;
    // Applies the change.
    virtual void Redo() {}
    // Takes the change back.
    virtual void Undo() {}

    void AddObj(const Sptr<CObjBase>& obj) { m_ObjList.AddObj(obj); }
    bool HasObjects() const { return !m_ObjList.IsEmpty(); }
    const CObjList& GetObjList() const { return m_ObjList; }
    void SetTransformPar(CTransformPar par) { m_TransformPar = par; }

    // Redo, then the selection handles follow the change. Builders call it once to perform a new command.
    void Execute();
    // Undo, then the selection handles follow.
    void Revert();

protected:
    // The command's non-null objects, in order.
    template <class F>
    void ForEachObj(F func) const
    {
        for (const Sptr<CObjBase>& obj : m_ObjList.GetObjVec())
            if (!obj.IsNull())
                func(*obj);
    }
    // Transform of every object of the command.
    void TransformAll(const CTransformPar& par) const
    {
        ForEachObj([&par](CObjBase& obj) { obj.Transform(par); });
    }
    // Keeps the coordinates of the command's objects that a move or stretch changes
    // (CObjBase::GetTransformCoords) for an exact undo; nothing is kept when there are more than
    // kExactUndoMaxCoords (the undo history would hold a copy of a huge drawing for every step).
    void KeepCoordsForUndo();
    // Gives the objects back the coordinates kept last; false (nothing changed) when none were kept, and the
    // undo then takes the inverse transform.
    bool RestoreKeptCoords() const;
    // The last object of the list, null for an empty list or a null entry.
    CObjBase* GetLastObj() const { return m_ObjList.GetLastObj(); }
    // The drawing's current list: appends the non-null objects, each deselected first when bDeselect.
    static void AddToDrawing(const std::vector<Sptr<CObjBase>>& objs, bool bDeselect);
    // Removes, for each non-null object, the first entry of the drawing that holds it, in one pass.
    static void RemoveFromDrawing(const std::vector<Sptr<CObjBase>>& objs);
    // SetSelected on each non-null object (locked ones keep their state).
    static void SelectObjs(const std::vector<Sptr<CObjBase>>& objs, bool bSelect);
    // Takes `out` out of the drawing, then appends `in` (selection flags kept).
    static void SwapInDrawing(const std::vector<Sptr<CObjBase>>& out, const std::vector<Sptr<CObjBase>>& in);
    // Parts of the command's list (empty parts for an empty list).
    std::vector<Sptr<CObjBase>> First() const { return GetObjRange(0, 1); }
    std::vector<Sptr<CObjBase>> AllButFirst() const { return GetObjRange(1, m_ObjList.GetObjVec().size()); }
    std::vector<Sptr<CObjBase>> Last() const;
    std::vector<Sptr<CObjBase>> AllButLast() const;
    // Formats a count or a number the way the log lines show them ("%ld", "%lf").
    static std::string FormatCount(long count);
    static std::string FormatValue(double value);

    CObjList m_ObjList;
    CTransformPar m_TransformPar;

private:
    // Entries [from, to) of the command's list, clamped to its size.
    std::vector<Sptr<CObjBase>> GetObjRange(size_t from, size_t to) const;

    std::vector<Dbxy> m_KeptCoords;  // mm, the objects' coordinates before the last move or stretch
    bool m_bCoordsKept = false;      // m_KeptCoords holds them
};
