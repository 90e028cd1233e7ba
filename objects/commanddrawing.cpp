/*
 * Create, delete, copy and array commands move their whole object lists in and out of the drawing
 * through the base helpers, and each one's redo is another one's undo. Join, trim and break keep
 * old and new objects in one list in a fixed order, and SwapInDrawing exchanges one group for the
 * other; redo and undo pass the two groups in opposite order. The history names show the object
 * count: for delete whenever there are objects, for the others only above one.
 */
#include "objects/commanddrawing.h"

namespace {
// "[数量] : <n>" when the condition holds.
std::string CountText(bool bShow, const std::string& count) { return bShow ? "[数量] : <" + count + ">" : ""; }
}  // namespace

std::string CCommandCreat::GetName() const
{
    std::string typeName;
    // The type name comes from the first non-null object; an empty list, or one with only null
    // entries, gives an empty type name.
    for (const Sptr<CObjBase>& obj : m_ObjList.GetObjVec()) {
        if (!obj.IsNull()) {
            typeName = obj->GetTypeName();
            break;
        }
    }
    int count = m_ObjList.GetCount();
    // Three circles give the count text; a single object gets none.
    return "_creat 创建-----" + typeName + "  " + CountText(count > 1, FormatCount(count));
}

void CCommandCreat::Redo() { AddToDrawing(m_ObjList.GetObjVec(), true); }

void CCommandCreat::Undo() { RemoveFromDrawing(m_ObjList.GetObjVec()); }

std::string CCommandDelete::GetName() const
{
    // Unlike create, copy and array, delete shows the count even for a single object.
    return "_erase 删除-----" + CountText(HasObjects(), FormatCount(m_ObjList.GetCount()));
}

void CCommandDelete::Redo() { RemoveFromDrawing(m_ObjList.GetObjVec()); }

void CCommandDelete::Undo() { AddToDrawing(m_ObjList.GetObjVec(), true); }

std::string CCommandCopy::GetName() const
{
    int count = m_ObjList.GetCount();
    return "_copy 复制-----" + CountText(count > 1, FormatCount(count));
}

void CCommandCopy::Redo() { AddToDrawing(m_ObjList.GetObjVec(), true); }

void CCommandCopy::Undo() { RemoveFromDrawing(m_ObjList.GetObjVec()); }

std::string CCommandArray::GetName() const
{
    int count = m_ObjList.GetCount();
    return "_array 阵列-----" + CountText(count > 1, FormatCount(count));
}

void CCommandArray::SetSourceObjs(const CObjList& list) { list.CopyObjTo(m_SourceList, true); }

void CCommandArray::Redo()
{
    // Sources are kept apart from m_ObjList so that redo can take them out before adding the
    // copies, and undo can reverse both steps.
    RemoveFromDrawing(m_SourceList.GetObjVec());
    AddToDrawing(m_ObjList.GetObjVec(), true);
}

void CCommandArray::Undo()
{
    RemoveFromDrawing(m_ObjList.GetObjVec());
    AddToDrawing(m_SourceList.GetObjVec(), true);
}

void CCommandJion::Redo()
{
    // Join and break select their objects with true in both directions; cut's redo passes false
    // and its undo selects nothing.
    SelectObjs(m_ObjList.GetObjVec(), true);
    SwapInDrawing(AllButLast(), Last());
}

void CCommandJion::Undo()
{
    SelectObjs(m_ObjList.GetObjVec(), true);
    SwapInDrawing(Last(), AllButLast());
}

void CCommandCut::Redo()
{
    SelectObjs(m_ObjList.GetObjVec(), false);
    SwapInDrawing(First(), AllButFirst());
}

void CCommandCut::Undo() { SwapInDrawing(AllButFirst(), First()); }

void CCommandBreakNode::Redo()
{
    SelectObjs(m_ObjList.GetObjVec(), true);
    SwapInDrawing(First(), AllButFirst());
}

void CCommandBreakNode::Undo()
{
    SelectObjs(m_ObjList.GetObjVec(), true);
    SwapInDrawing(AllButFirst(), First());
}
