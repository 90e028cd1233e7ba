/*
 * Commands enter the history through AddCommandObjs, which fills a command that has no objects
 * before PushUndo. Undo and Redo move one command between the two deques, calling Revert or
 * Execute on it. m_SavePointCmd and m_bSavePointLost together track the save point.
 */
#include "objects/commandstack.h"

#include "core/logmgr.h"
#include "objects/commandmodifi.h"
#include "objects/markobjpropertiemgr.h"
#include "objects/objcircle.h"
#include "objects/objcontainer.h"

CCommandStack g_CommandStack;

namespace {
void LogFileOnly(const std::string& text)
{
    CLogLine line(text);
    line.SetFileOnly();
    GetLog().WriteLine(line);
}
}  // namespace

bool CCommandStack::AddCommand(const Sptr<CCommandBase>& cmd) { return AddCommandObjs(cmd, CObjList()); }

bool CCommandStack::AddCommandObjs(const Sptr<CCommandBase>& cmd, const CObjList& objs)
{
    if (cmd.IsNull())
        return false;
    // Objects are attached only to a command that has none: the given list with false, or else the
    // drawing's list with true.
    if (!cmd->HasObjects()) {
        if (!objs.IsEmpty())
            objs.AddObjToCmd(cmd.GetPtr(), false);
        else
            GetObjContainer().GetObjVec().AddObjToCmd(cmd.GetPtr(), true);
    }
    // A command that is still empty is not pushed.
    if (!cmd->HasObjects())
        return false;
    PushUndo(cmd);
    return true;
}

void CCommandStack::PushUndo(const Sptr<CCommandBase>& cmd)
{
    LogFileOnly(cmd->GetName());
    m_UndoStack.push_back(cmd);
    if (m_UndoStack.size() > kMaxUndo)
        DropOldest();
    // A new command makes the undone states unreachable, so the redo stack is emptied.
    m_RedoStack.clear();
}

// The state below the oldest command goes out of reach; when it was the save point, so does the save point.
// When the dropped command marked the save point, the save point is now the bottom of the stack.
void CCommandStack::DropOldest()
{
    if (m_SavePointCmd.IsNull())
        m_bSavePointLost = true;
    else if (m_SavePointCmd == m_UndoStack.front())
        m_SavePointCmd = Sptr<CCommandBase>();
    m_UndoStack.pop_front();
}

Sptr<CCommandBase> CCommandStack::GetTopUndo() const
{
    return m_UndoStack.empty() ? Sptr<CCommandBase>() : m_UndoStack.back();
}

void CCommandStack::SetSavePoint()
{
    m_SavePointCmd = GetTopUndo();
    m_bSavePointLost = false;
}

bool CCommandStack::IsChangedSinceSave() const
{
    // Saving with A on top and then pushing B leaves B on top, which counts as changed; undoing B
    // brings A back on top, which counts as unchanged.
    return m_bSavePointLost || !(GetTopUndo() == m_SavePointCmd);
}

void CCommandStack::Undo()
{
    if (m_UndoStack.empty())
        return;
    Sptr<CCommandBase> cmd = m_UndoStack.back();
    cmd->Revert();
    m_RedoStack.push_back(cmd);
    m_UndoStack.pop_back();
    LogFileOnly("_undo 撤销" + cmd->GetName());
}

void CCommandStack::Redo()
{
    if (m_RedoStack.empty())
        return;
    Sptr<CCommandBase> cmd = m_RedoStack.back();
    cmd->Execute();
    m_UndoStack.push_back(cmd);
    m_RedoStack.pop_back();
    LogFileOnly("_redo 重做" + cmd->GetName());
}

void CCommandStack::ClearAll()
{
    // This is computed before the stacks are emptied, because afterwards the top is empty and the
    // comparison would mean nothing.
    m_bSavePointLost = IsChangedSinceSave();
    m_SavePointCmd = Sptr<CCommandBase>();
    m_UndoStack.clear();
    m_RedoStack.clear();
    if (g_pMarkObjPropertieMgr)
        g_pMarkObjPropertieMgr->RefreshPane();
}

void CCommandStack::ResetHistory()
{
    ClearAll();
    m_bSavePointLost = true;
}
