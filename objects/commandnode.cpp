/*
 * The add and delete node commands apply one index and point to every object, so inserting and
 * deleting at the same index undo each other. The move command sets one node of the last object to
 * the old or the new point.
 */
#include "objects/commandnode.h"

void CCommandNodeBase::SetNodePar(int idx, const Dbxy& pt)
{
    m_NodeIdx = idx;
    m_NodePt = pt;
}

void CCommandNodeBase::InsertNodes() const
{
    ForEachObj([this](CObjBase& obj) { obj.InsertNode(m_NodeIdx, m_NodePt.x, m_NodePt.y); });
}

void CCommandNodeBase::DelNodes() const
{
    ForEachObj([this](CObjBase& obj) { obj.DelNode(m_NodeIdx); });
}

void CCommandMoveNode::SetNodePar(int idx, const Dbxy& oldPt, const Dbxy& newPt)
{
    m_NodeIdx = idx;
    m_OldPt = oldPt;
    m_NewPt = newPt;
}

void CCommandMoveNode::SetLastObjNode(const Dbxy& pt) const
{
    if (CObjBase* pObj = GetLastObj())
        pObj->SetNodePt(m_NodeIdx, pt.x, pt.y);
}

void CCommandMoveNode::Redo() { SetLastObjNode(m_NewPt); }

void CCommandMoveNode::Undo() { SetLastObjNode(m_OldPt); }
