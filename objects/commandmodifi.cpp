#include "objects/commandmodifi.h"

#include "objects/commandstack.h"
#include "objects/objcircle.h"
#include "objects/objcontainer.h"

void CCommandModifiCircle::SetCirclePar(double radius, int edgeCnt, bool bOld)
{
    (bOld ? m_OldRadius : m_NewRadius) = radius;
    (bOld ? m_OldEdgeCnt : m_NewEdgeCnt) = edgeCnt;
}

void CCommandModifiCircle::ReCreatLastCircle(double radius, int edgeCnt) const
{
    if (auto* pCircle = dynamic_cast<CObjCircle*>(GetLastObj()))
        pCircle->ReCreat(radius, edgeCnt);
}

void CCommandModifiCircle::Redo() { ReCreatLastCircle(m_NewRadius, m_NewEdgeCnt); }

void CCommandModifiCircle::Undo() { ReCreatLastCircle(m_OldRadius, m_OldEdgeCnt); }

void CCommandModifiFill::SetFillPar(CFillPar par, bool bOld) { (bOld ? m_OldFillPar : m_NewFillPar) = par; }

void CCommandModifiFill::CreatFillAll(const CFillPar& par) const
{
    ForEachObj([&par](CObjBase& obj) { obj.CreatFill(par); });
}

void CCommandModifiFill::Redo() { CreatFillAll(m_NewFillPar); }

void CCommandModifiFill::Undo() { CreatFillAll(m_OldFillPar); }

namespace {
// The drawing's entry that holds the object, or an empty pointer.
Sptr<CObjBase> FindInDrawing(const CObjBase* pObj)
{
    for (const Sptr<CObjBase>& obj : GetObjContainer().GetObjVec().GetObjVec())
        if (obj.GetPtr() == pObj)
            return obj;
    return {};
}
}  // namespace

bool RecordCircleEdit(CObjCircle& circle, double oldRadius, int oldEdgeCnt, double newRadius, int newEdgeCnt)
{
    Sptr<CObjBase> obj = FindInDrawing(&circle);
    if (obj.IsNull())
        return false;
    auto* pCmd = new CCommandModifiCircle;
    Sptr<CCommandBase> cmd(pCmd);
    pCmd->SetCirclePar(oldRadius, oldEdgeCnt, true);
    pCmd->SetCirclePar(newRadius, newEdgeCnt, false);
    pCmd->AddObj(obj);
    if (!g_CommandStack.AddCommand(cmd))
        return false;
    cmd->Execute();
    return true;
}
