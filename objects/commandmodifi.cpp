/*
 * Each modify command keeps an old and a new value record: redo applies the new one and undo the
 * old one. The circle, font and string commands act only on the last object of their list, and
 * only when dynamic_cast shows it has the right type. The fill command acts on every object and
 * snapshots their own fills. The Record functions build a command, set both records, attach the
 * object, push the command onto g_CommandStack and execute it only once the push succeeded.
 */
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
    // A last object of another type, or a null one, gives a null cast, and the command then does
    // nothing.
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

void CCommandModifiFill::Redo()
{
    // Each object's fill is saved before it is overwritten, so undo can restore settings that
    // differed per object. Clearing first keeps a second redo, after an undo, from appending to
    // the old snapshot.
    m_PrevFillPars.clear();
    ForEachObj([this](CObjBase& obj) { m_PrevFillPars.push_back(obj.GetFillPar()); });
    CreatFillAll(m_NewFillPar);
}

void CCommandModifiFill::Undo()
{
    // An undo with no redo before it has no snapshot, so every object gets the single old record.
    if (m_PrevFillPars.empty()) {
        CreatFillAll(m_OldFillPar);
        return;
    }
    size_t i = 0;
    ForEachObj([this, &i](CObjBase& obj) {
        // Objects are paired with snapshots by visiting position; with 2 snapshots and 3 objects,
        // the third gets m_OldFillPar.
        obj.CreatFill(i < m_PrevFillPars.size() ? m_PrevFillPars[i] : m_OldFillPar);
        ++i;
    });
}

void CCommandModifiFont::ApplyToLastTxt(const CFontPar& par) const
{
    if (auto* pTxt = dynamic_cast<CObjTxt*>(GetLastObj())) {
        pTxt->SetFontPar(par);
        // Update rebuilds the text from the record it was just given.
        pTxt->Update();
    }
}

void CCommandModifiFont::Redo() { ApplyToLastTxt(m_NewFontPar); }

void CCommandModifiFont::Undo() { ApplyToLastTxt(m_OldFontPar); }

void CCommandModifiString::ApplyToLastString(const CStringPar& par) const
{
    if (auto* pString = dynamic_cast<CObjString*>(GetLastObj())) {
        pString->SetStringPar(par);
        pString->Update();
    }
}

void CCommandModifiString::Redo() { ApplyToLastString(m_NewStringPar); }

void CCommandModifiString::Undo() { ApplyToLastString(m_OldStringPar); }

namespace {
// Puts a command holding only obj on the history and executes it.
bool RecordOnObj(const Sptr<CCommandBase>& cmd, const Sptr<CObjBase>& obj)
{
    if (obj.IsNull())
        return false;
    // Because this list holds only obj, AddCommandObjs attaches it instead of the drawing's
    // selection.
    CObjList objs;
    objs.AddObj(obj);
    if (!g_CommandStack.AddCommandObjs(cmd, objs))
        return false;
    // The command runs only after it is on the history; a refused command is never executed.
    cmd->Execute();
    return true;
}
}  // namespace

bool RecordFontEdit(const Sptr<CObjBase>& obj, const CFontPar& oldPar, const CFontPar& newPar)
{
    // The raw pointer reaches the derived setters, while cmd owns the object.
    auto* pCmd = new CCommandModifiFont;
    Sptr<CCommandBase> cmd(pCmd);
    pCmd->SetFontPar(oldPar, true);
    pCmd->SetFontPar(newPar, false);
    return RecordOnObj(cmd, obj);
}

bool RecordStringEdit(const Sptr<CObjBase>& obj, const CStringPar& oldPar, const CStringPar& newPar)
{
    auto* pCmd = new CCommandModifiString;
    Sptr<CCommandBase> cmd(pCmd);
    pCmd->SetStringPar(oldPar, true);
    pCmd->SetStringPar(newPar, false);
    return RecordOnObj(cmd, obj);
}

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
    // The circle is found by address among the drawing's shared entries, and the command holds
    // that entry. A circle outside the drawing is refused.
    Sptr<CObjBase> obj = FindInDrawing(&circle);
    if (obj.IsNull())
        return false;
    auto* pCmd = new CCommandModifiCircle;
    Sptr<CCommandBase> cmd(pCmd);
    pCmd->SetCirclePar(oldRadius, oldEdgeCnt, true);
    pCmd->SetCirclePar(newRadius, newEdgeCnt, false);
    pCmd->AddObj(obj);
    // The command already holds obj, so AddCommand attaches no selection to it.
    if (!g_CommandStack.AddCommand(cmd))
        return false;
    cmd->Execute();
    return true;
}
