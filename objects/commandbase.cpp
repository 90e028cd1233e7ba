/*
 * Implements the shared work of undoable commands. Execute and Revert wrap Redo and Undo and then
 * refresh the selection rectangle through g_pEasyOperationMgr. KeepCoordsForUndo and
 * RestoreKeptCoords store and restore the objects' transform coordinates for an exact undo. The
 * static helpers edit the drawing's object vector in place. The range helpers return slices of the
 * command's own list.
 */
#include "objects/commandbase.h"
#include "core/numbertext.h"

#include "objects/easyoperationmgr.h"
#include "objects/objcontainer.h"

#include <algorithm>
#include <cstdio>
#include <unordered_map>

void CCommandBase::Execute()
{
    Redo();
    g_pEasyOperationMgr->RefreshSelRect();
}

void CCommandBase::Revert()
{
    Undo();
    g_pEasyOperationMgr->RefreshSelRect();
}

void CCommandBase::KeepCoordsForUndo()
{
    // Cleared first, so coordinates from an earlier keep are never mixed with new ones.
    m_KeptCoords.clear();
    ForEachObj([this](const CObjBase& obj) { obj.GetTransformCoords(m_KeptCoords); });
    // For example, objects with 1000001 coordinates in total exceed the limit, and nothing is
    // kept.
    m_bCoordsKept = m_KeptCoords.size() <= kExactUndoMaxCoords;
    if (!m_bCoordsKept)
        std::vector<Dbxy>().swap(m_KeptCoords);
}

bool CCommandBase::RestoreKeptCoords() const
{
    if (!m_bCoordsKept)
        return false;
    size_t at = 0;
    // One index at is carried across every object, so the objects are walked in the order they had
    // when kept. The list must not change between keeping and restoring.
    ForEachObj([this, &at](CObjBase& obj) { obj.SetTransformCoords(m_KeptCoords, at); });
    return true;
}

void CCommandBase::AddToDrawing(const std::vector<Sptr<CObjBase>>& objs, bool bDeselect)
{
    std::vector<Sptr<CObjBase>>& drawing = GetObjContainer().GetObjVec().GetObjVec();
    for (const Sptr<CObjBase>& obj : objs) {
        if (obj.IsNull())
            continue;
        if (bDeselect)
            obj->SetSelected(false);
        drawing.push_back(obj);
    }
}

void CCommandBase::RemoveFromDrawing(const std::vector<Sptr<CObjBase>>& objs)
{
    // How many entries of each object are still to go: removing the first entry per object, object after
    // object, takes the first n entries of an object named n times.
    std::unordered_map<const CObjBase*, int> pending;
    for (const Sptr<CObjBase>& obj : objs)
        if (!obj.IsNull())
            ++pending[obj.GetPtr()];
    // Returns early when every entry is null, so the drawing's vector is not copied for nothing.
    if (pending.empty())
        return;
    std::vector<Sptr<CObjBase>>& drawing = GetObjContainer().GetObjVec().GetObjVec();
    std::vector<Sptr<CObjBase>> kept;
    kept.reserve(drawing.size());
    // For example, objs {A, A, B} and a drawing {A, B, A, A} give pending A = 2 and B = 1. The
    // pass drops the first A, then B, then the second A, and keeps the last A, leaving {A}.
    for (const Sptr<CObjBase>& entry : drawing) {
        auto it = pending.find(entry.GetPtr());
        if (it != pending.end() && it->second > 0)
            --it->second;
        else
            kept.push_back(entry);
    }
    // The swap replaces the drawing's list in one step. The entries that remain keep their order.
    drawing.swap(kept);
}

void CCommandBase::SelectObjs(const std::vector<Sptr<CObjBase>>& objs, bool bSelect)
{
    for (const Sptr<CObjBase>& obj : objs)
        if (!obj.IsNull())
            obj->SetSelected(bSelect);
}

void CCommandBase::SwapInDrawing(const std::vector<Sptr<CObjBase>>& out, const std::vector<Sptr<CObjBase>>& in)
{
    RemoveFromDrawing(out);
    AddToDrawing(in, false);
}

std::vector<Sptr<CObjBase>> CCommandBase::Last() const
{
    size_t count = m_ObjList.GetObjVec().size();
    // A list of 3 gives the range [2, 3). An empty list gives [0, 0), which is empty.
    return GetObjRange(count > 0 ? count - 1 : 0, count);
}

std::vector<Sptr<CObjBase>> CCommandBase::AllButLast() const
{
    size_t count = m_ObjList.GetObjVec().size();
    // A list of 3 gives [0, 2). A list of 1 or 0 gives an empty result.
    return GetObjRange(0, count > 0 ? count - 1 : 0);
}

std::vector<Sptr<CObjBase>> CCommandBase::GetObjRange(size_t from, size_t to) const
{
    const std::vector<Sptr<CObjBase>>& objs = m_ObjList.GetObjVec();
    to = std::min(to, objs.size());
    // Clamping both ends keeps the iterators inside the vector. For example, First() on an empty
    // list gives (0, 1), which becomes (0, 0).
    from = std::min(from, to);
    return {objs.begin() + from, objs.begin() + to};
}

std::string CCommandBase::FormatCount(long count) { return IntToStr(count); }

std::string CCommandBase::FormatValue(double value) { return FormatLf(value); }
