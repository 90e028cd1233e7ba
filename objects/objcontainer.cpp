/*
 * Routes drawing operations to the current object list, which is either a list set from outside or
 * the container's own list. The own list also holds temporary objects, which are drawn over the
 * current list. Selection changes refresh the selection handles and the workpiece selection
 * through the objects services. Rotate, mirror, reverse and recorded moves go through the command
 * stack.
 */
#include "objects/objcontainer.h"

#include "objects/commandstack.h"
#include "objects/commands.h"
#include "objects/easyoperationmgr.h"
#include "objects/globaldrawmgr.h"
#include "objects/objectsservices.h"
#include "objects/objlist.h"
#include "objects/objpline.h"

#include <unordered_map>
#include <utility>

CObjContainer g_ObjContainer;

CObjContainer& GetObjContainer() { return g_ObjContainer; }
CObjContainer& GetGlobalObjContainer() { return g_ObjContainer; }

namespace {

void RefreshSelRect()
{
    // Nothing happens while no operation manager exists.
    if (g_pEasyOperationMgr)
        g_pEasyOperationMgr->RefreshSelRect();
}

// Puts the command on the undo history and performs it; a command that found no objects is dropped.
void RunCommand(const Sptr<CCommandBase>& cmd, const CTransformPar& par)
{
    // The parameters are set before the stack takes the command, so Execute already works with
    // them.
    cmd->SetTransformPar(par);
    if (g_CommandStack.AddCommand(cmd))
        cmd->Execute();
}

}  // namespace

// The current list starts as the own list, so temporary and drawing objects share it until
// SetCurObjList.
CObjContainer::CObjContainer() : m_pOwnList(std::make_unique<CObjList>()), m_pCurList(m_pOwnList.get()) {}

CObjContainer::~CObjContainer() = default;

void CObjContainer::SetCurObjList(CObjList* pList)
{
    // Temporary objects are dropped before the switch; the container does not own pList, which
    // must stay alive while it is current.
    m_pOwnList->Clear();
    m_pCurList = pList;
    // After the switch: the handles and the object-property page are those of the new list's selection.
    RefreshSelRect();
    g_CommandStack.ResetHistory();
}

void CObjContainer::AddNewObj(CObjBase* pObj) { m_pCurList->AddNewObj(pObj); }

void CObjContainer::AddObj(Sptr<CObjBase> pObj) { m_pCurList->AddObj(pObj); }

void CObjContainer::AddObjList(CObjList& list)
{
    // The same objects are shared, not copied; null entries are skipped and each object joins
    // unselected.
    for (Sptr<CObjBase>& obj : list.GetObjVec()) {
        if (obj.IsNull())
            continue;
        obj->SetSelected(false);
        m_pCurList->AddObj(obj);
    }
}

void CObjContainer::DelObj(Sptr<CObjBase> pObj) { m_pCurList->DelObj(pObj); }

// One pass over the drawing, however many objects go: each listed object removes its first entry.
void CObjContainer::DelObjList(CObjList& list)
{
    std::unordered_map<const CObjBase*, int> toDelete;
    for (const Sptr<CObjBase>& obj : list.GetObjVec())
        if (!obj.IsNull())
            ++toDelete[obj.GetPtr()];
    // erase_if keeps the order of the remaining objects. Example: A listed twice and present three
    // times loses its first two entries and keeps the third.
    std::erase_if(m_pCurList->GetObjVec(), [&toDelete](const Sptr<CObjBase>& obj) {
        auto it = toDelete.find(obj.GetPtr());
        if (it == toDelete.end() || it->second == 0)
            return false;
        --it->second;
        return true;
    });
}

void CObjContainer::DelSelObj() { m_pCurList->DelSelObj(); }

void CObjContainer::DelAllObj()
{
    // Deleting goes through the selection, so the handle refresh and the workpiece selection of
    // SelectAll happen as well.
    SelectAll();
    DelSelObj();
}

void CObjContainer::AddTempObj(Sptr<CObjBase> pObj) { m_pOwnList->AddObj(pObj); }

void CObjContainer::ClearTempObj() { m_pOwnList->Clear(); }

void CObjContainer::CloneObjTo(CObjList& target, bool bOnlySel) { m_pCurList->CloneObjTo(target, bOnlySel); }

void CObjContainer::Draw(CDrawContext* pDC)
{
    if (GetObjectsServices().IsObjDrawSuppressed())
        return;
    // The own list comes after the current one, so temporary objects lie on top; it is skipped
    // when it is the current list, so that it is not drawn twice.
    m_pCurList->Draw(pDC);
    if (m_pOwnList.get() != m_pCurList)
        m_pOwnList->Draw(pDC);
}

void CObjContainer::XorDraw(CDrawContext* pDC, bool bOnlySel) { m_pCurList->XorDraw(pDC, bOnlySel); }

bool CObjContainer::IsObjInRect(const DbRect& rect) { return m_pCurList->IsObjInRect(rect); }

bool CObjContainer::IsSelObjInRect(const DbRect& rect) { return m_pCurList->IsSelObjInRect(rect); }

bool CObjContainer::IsSelNodeInRect(const DbRect& rect) { return m_pCurList->IsSelNodeInRect(rect); }

Sptr<CObjBase> CObjContainer::GetObjInRect(const DbRect& rect) { return m_pCurList->GetObjInRect(rect); }

Sptr<CObjBase> CObjContainer::GetObjByNodeInRect(const DbRect& rect) { return m_pCurList->GetObjByNodeInRect(rect); }

bool CObjContainer::HasSelObj() { return m_pCurList->HasSelObj(); }

DbRect CObjContainer::GetSelRect() { return m_pCurList->GetSelRect(); }

int CObjContainer::GetToolAtPt(double x, double y)
{
    // One pass over the drawing: a selected node under the cursor wins over a selected object under it.
    const DbRect pick = g_pGlobalDrawMgr->GetPickRect(x, y, 1.0);
    bool bSelObj = false;
    for (const Sptr<CObjBase>& obj : m_pCurList->GetObjVec()) {
        // Only selected objects count; 0 means no selected object is under the pick box.
        if (!obj->IsSelected())
            continue;
        if (obj->HasNodeInRect(pick))
            return 15;
        bSelObj = bSelObj || obj->IsInRect(pick, false);
    }
    return bSelObj ? 5 : 0;
}

void CObjContainer::GetLinesInRect(std::vector<DbLine>& out, const DbRect& rect, bool bAll)
{
    m_pCurList->GetLinesInRect(out, rect, bAll);
    if (!bAll || m_pOwnList.get() == m_pCurList)
        return;
    const std::vector<Sptr<CObjBase>>& temp = m_pOwnList->GetObjVec();
    // The temporary list's last object is left out, and only bAll adds temporary lines at all.
    for (size_t i = 0; i + 1 < temp.size(); ++i)
        if (!temp[i].IsNull())
            temp[i]->GetLinesInRect(out, rect, true);
}

void CObjContainer::SelectAll()
{
    m_pCurList->SelectAll();
    RefreshSelRect();
    GetObjectsServices().SelectAllWorkpieces();
}

void CObjContainer::NotSelectAll()
{
    m_pCurList->NotSelectAll();
    GetObjectsServices().UnselectAllWorkpieces();
    RefreshSelRect();
}

void CObjContainer::InvertSelect()
{
    m_pCurList->InvertSelect();
    RefreshSelRect();
    GetObjectsServices().InvertWorkpieceSelection();
}

bool CObjContainer::SelectByRect(const DbRect& rect, bool bAllInside)
{
    // Without multiple selection, selecting all and then inverting clears the previous selection,
    // of objects and workpieces alike, before the box acts.
    if (!g_pGlobalDrawMgr->IsMultipleSel()) {
        SelectAll();
        InvertSelect();
    }
    // Layer objects are tried first; only when that editing mode is off, or the box selects none
    // of them, does the box select workpieces.
    if (g_pGlobalDrawMgr->IsEditLayerObj() && m_pCurList->SelectInRect(rect, bAllInside)) {
        RefreshSelRect();
        return true;
    }
    // A single selected rectangle object is the frame that selects workpieces.
    DbRect frame = rect;
    if (DbRect box; m_pCurList->GetSelRectObjBox(box)) {
        GetObjectsServices().UnselectAllWorkpieces();
        frame = box;
    }
    return GetObjectsServices().SelectWorkpiecesInRect(frame);
}

bool CObjContainer::MoveSelObj(double dx, double dy, bool bRecordUndo)
{
    if (!HasSelObj())
        return false;
    CTransformPar par;
    par.m_Type = CTransformPar::MOVE;
    par.m_Offset_x = dx;
    par.m_Offset_y = dy;
    // Unrecorded moves change the objects directly and leave no undo entry.
    if (bRecordUndo) {
        RunCommand(Sptr<CCommandBase>(new CCommandMove), par);
    } else {
        m_pCurList->Transform(par, true);
        RefreshSelRect();
    }
    return true;
}

void CObjContainer::RotateSelObj(double angle)
{
    if (!HasSelObj())
        return;
    CTransformPar par;
    par.m_Type = CTransformPar::ROTATE;
    par.m_BasePt = GetSelRect().GetCenterPt();
    par.m_Angle = angle;
    RunCommand(Sptr<CCommandBase>(new CCommandRotato), par);
}

void CObjContainer::MirrorSelObj(int direction)
{
    if (!HasSelObj())
        return;
    CTransformPar par;
    par.m_Type = CTransformPar::MIRROR;
    par.m_Axis = direction;
    par.m_BasePt = GetSelRect().GetCenterPt();
    RunCommand(Sptr<CCommandBase>(new CCommandMirror), par);
}

void CObjContainer::ReverseSelObj()
{
    if (!HasSelObj())
        return;
    CTransformPar par;
    par.m_Type = CTransformPar::REVERSE;
    RunCommand(Sptr<CCommandBase>(new CCommandReverse), par);
}

bool CObjContainer::JoinSelObj()
{
    CObjPline* pJoined = m_pCurList->JoinObj();
    if (!pJoined)
        return false;
    // The shared pointer takes ownership of the new polyline before anything else uses it.
    Sptr<CObjBase> joined(pJoined);
    Sptr<CCommandBase> cmd(new CCommandJion);
    // Unlike RunCommand, this only records the command: AddCommand's result goes unused and
    // Execute is not called, because the container performs the join itself below.
    g_CommandStack.AddCommand(cmd);
    cmd->AddObj(joined);
    joined->SetSelected(true);
    // The source objects go first, while the joined one is not yet in the list; adding it before
    // DelSelObj would delete it too, since it is selected.
    DelSelObj();
    AddObj(joined);
    return true;
}

CPropertyGridProperty* CObjContainer::CreatSpecialProperty(CModule* pOwner)
{
    return m_pCurList->CreatSelObjSpecialProperty(pOwner);
}

void CObjContainer::OnSpecialPropertyChanged() { m_pCurList->OnSelObjSpecialPropertyChanged(); }
