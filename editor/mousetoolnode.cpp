/*
 * The node tools pick an object, a segment and a node from the pick square around a press, and
 * then edit the object in place. Add, delete and break each finish their edit within a single
 * press and wrap it in an undo command through RecordCommand. Move-node takes a node on the press,
 * moves it on the live object while the button is held, and records the move on release. The
 * object and old position it holds are what RestoreNode uses to put the node back on Escape or
 * destruction.
 */
#include "editor/mousetoolnode.h"

#include "core/logmgr.h"
#include "objects/commanddrawing.h"
#include "objects/commandnode.h"
#include "objects/commandstack.h"
#include "objects/globaldrawmgr.h"
#include "editor/mousetoolhost.h"
#include "objects/objcontainer.h"
#include "objects/objpline.h"

#include <initializer_list>
#include <vector>

namespace {

// The first selected object of the drawing with a node in the box; an empty pointer when none.
Sptr<CObjBase> GetSelObjByNodeInRect(const DbRect& rect)
{
    // Only selected objects count, so the move tool cannot take a node of an unselected object
    // even when it is on top.
    for (const Sptr<CObjBase>& obj : g_ObjContainer.GetObjVec().GetObjVec())
        if (!obj.IsNull() && obj->IsSelected() && obj->HasNodeInRect(rect))
            return obj;
    return Sptr<CObjBase>();
}

// A new selected polyline with the object's points first..last (node flags kept).
Sptr<CObjBase> MakePiece(const CObjBase& obj, int first, int last)
{
    Sptr<CObjBase> piece(new CObjPline);
    // Both bounds are inclusive, so first..last copies last-first+1 points.
    for (int i = first; i <= last; ++i)
        piece->AddPt(obj.GetPtList()[i]);
    piece->SetSelected(true);
    return piece;
}

void RecordCommand(CCommandBase* pCmd, std::initializer_list<Sptr<CObjBase>> objs)
{
    // The Sptr takes ownership of the new command, so callers pass a fresh object and do not
    // delete it.
    Sptr<CCommandBase> cmd(pCmd);
    for (const Sptr<CObjBase>& obj : objs)
        cmd->AddObj(obj);
    g_CommandStack.AddCommand(cmd);
}

} // namespace

// ---- Picking

DbRect CMouseToolNode::GetPickRect(CPoint point)
{
    const Dbxy pt = g_pGlobalDrawMgr->LogicPtToDbxy(point);
    return g_pGlobalDrawMgr->GetPickRect(pt.x, pt.y, 1.0);
}

CMouseToolNode::CPick CMouseToolNode::PickOn(const Sptr<CObjBase>& obj, const DbRect& rect)
{
    CPick pick;
    pick.m_Obj = obj;
    if (obj.IsNull())
        return pick;
    std::vector<DbLine> lines;
    obj->GetLinesInRect(lines, rect, false);
    if (lines.empty())
        return pick;
    pick.m_bHasSeg = true;
    pick.m_Seg = lines.front();
    // The segment's start is tested before its end, so when both lie in the square the start
    // becomes the node.
    for (const Dbxy& end : {pick.m_Seg.m_pt1.GetPt(), pick.m_Seg.m_pt2.GetPt()}) {
        if (IsPtInRect(end, rect)) {
            pick.m_bHasNode = true;
            pick.m_Node = end;
            break;
        }
    }
    return pick;
}

CMouseToolNode::CPick CMouseToolNode::PickAt(const DbRect& rect)
{
    return PickOn(g_ObjContainer.GetObjInRect(rect), rect);
}

// ---- Add node

void CMouseToolAddNode::OnLButtonDown(unsigned, CPoint point, CDrawContext*)
{
    const DbRect rect = GetPickRect(point);
    const CPick pick = PickAt(rect);
    if (!pick.m_bHasSeg)
        return;
    const Dbxy p1 = pick.m_Seg.m_pt1.GetPt();
    const Dbxy p2 = pick.m_Seg.m_pt2.GetPt();
    // A press near an existing end picks that node rather than the segment, so no node is added
    // beside it.
    if (IsPtInRect(p1, rect) || IsPtInRect(p2, rect))
        return;
    const Dbxy pt = GetLineRectCrossCenter(p1, p2, rect);
    // The new node goes right after the segment's start in point order; a segment from point 3 to
    // 4 gives i = 3, the node becomes point 4 and the old point 4 becomes 5.
    const int i = pick.m_Obj->FindPt(p1);
    if (i < 0)
        return;
    pick.m_Obj->InsertNode(i + 1, pt.x, pt.y);
    pick.m_Obj->SetSelected(true);
    auto* pCmd = new CCommandAddNode;
    pCmd->SetNodePar(i + 1, pt);
    RecordCommand(pCmd, {pick.m_Obj});
    Host().RefreshView();
}

// ---- Delete node

void CMouseToolDelNode::OnLButtonDown(unsigned, CPoint point, CDrawContext*)
{
    const DbRect rect = GetPickRect(point);
    const CPick pick = PickAt(rect);
    if (pick.m_Obj.IsNull()) {
        GetLog().Log("对象不在范围之内", 1);
        return;
    }
    // This check comes before the segment check, so a two-point object is refused with a log even
    // when the press misses its segments.
    if (pick.m_Obj->GetPtCnt() <= 2) {
        GetLog().Log("只能删除3个点以上的对象", 1);
        return;
    }
    if (!pick.m_bHasSeg)
        return;
    if (!pick.m_bHasNode) {
        GetLog().Log("节点不在范围内", 1);
        return;
    }
    const int i = pick.m_Obj->FindPt(pick.m_Node);
    // i is 0 for the first point, which is kept, and -1 when the node is not found.
    if (i <= 0)
        return;
    // A point that is no node is not deleted; recording it would make undo insert a point that never left.
    const int cnt = pick.m_Obj->GetPtCnt();
    pick.m_Obj->DelNode(i);
    if (pick.m_Obj->GetPtCnt() == cnt)
        return;
    auto* pCmd = new CCommandDelNode;
    pCmd->SetNodePar(i, pick.m_Node);
    RecordCommand(pCmd, {pick.m_Obj});
    Host().RefreshView();
}

// ---- Break at a node

void CMouseToolBreakNode::OnLButtonDown(unsigned, CPoint point, CDrawContext*)
{
    const CPick pick = PickAt(GetPickRect(point));
    if (!pick.m_bHasNode)
        return;
    const CObjBase& obj = *pick.m_Obj;
    const int i = obj.FindPt(pick.m_Node);
    const int n = obj.GetPtCnt();
    // At the last point the second piece would be a single point, which nobody can see or pick.
    if (i <= 0 || i >= n - 1)
        return;
    // Both pieces hold point i: with n = 5 and i = 2 they are points 0..2 and 2..4, three points
    // each.
    const Sptr<CObjBase> first = MakePiece(obj, 0, i);
    const Sptr<CObjBase> second = MakePiece(obj, i, n - 1);
    g_ObjContainer.AddObj(first);
    g_ObjContainer.AddObj(second);
    g_ObjContainer.DelObj(pick.m_Obj);
    // The command gets the removed original first, then the two pieces, after the container
    // already holds the new state.
    RecordCommand(new CCommandBreakNode, {pick.m_Obj, first, second});
    Host().RefreshView();
}

// ---- Move node

CMouseToolMoveNode::~CMouseToolMoveNode() { RestoreNode(); }

void CMouseToolMoveNode::OnLButtonDown(unsigned, CPoint point, CDrawContext*)
{
    // A second press during a drag is ignored.
    if (!IsIdle())
        return;
    const DbRect rect = GetPickRect(point);
    const CPick pick = PickOn(GetSelObjByNodeInRect(rect), rect);
    if (!pick.m_bHasNode)
        return;
    const int i = pick.m_Obj->FindPt(pick.m_Node);
    if (i < 0)
        return;
    m_NodeIdx = i;
    m_ObjList.AddObj(pick.m_Obj);
    m_OldPt = pick.m_Node;
    m_NewPt = pick.m_Node;
    // Step 1 is what OnMouseMove and the drag wait for.
    NextStep();
}

void CMouseToolMoveNode::OnMouseMove(unsigned nFlags, CPoint point, CDrawContext* pDC)
{
    if (GetStep() != 1 || !(nFlags & MK_LBUTTON) || m_ObjList.IsEmpty())
        return;
    // XOR-drawing the same picture twice erases it, so the previous frame is drawn again before
    // the node moves.
    if (!IsFirstMove())
        g_ObjContainer.XorDraw(pDC, true);
    SetFirstMove(false);
    m_NewPt = g_pGlobalDrawMgr->LogicPtToDbxy(point);
    // The node moves on the object itself, so the drawing already shows the new position before
    // any command exists.
    m_ObjList.SetFirstObjNodePt(m_NodeIdx, m_NewPt.x, m_NewPt.y);
    g_ObjContainer.XorDraw(pDC, true);
}

void CMouseToolMoveNode::OnLButtonUp(unsigned, CPoint, CDrawContext*)
{
    if (!m_ObjList.IsEmpty()) {
        auto* pCmd = new CCommandMoveNode;
        pCmd->SetNodePar(m_NodeIdx, m_OldPt, m_NewPt);
        Sptr<CCommandBase> cmd(pCmd);
        if (g_CommandStack.AddCommandObjs(cmd, m_ObjList))
            cmd->Execute();
    }
    // Emptying the list means a later RestoreNode from the destructor finds no object and leaves
    // the moved node in place.
    m_ObjList.Clear();
    EndOperation();
    SetStep(kStepFinished);
}

void CMouseToolMoveNode::OnEscape()
{
    RestoreNode();
    CMouseTool::OnEscape();
}

void CMouseToolMoveNode::RestoreNode()
{
    m_ObjList.SetFirstObjNodePt(m_NodeIdx, m_OldPt.x, m_OldPt.y);
    m_ObjList.Clear();
}
