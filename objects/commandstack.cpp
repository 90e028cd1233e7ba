#include "objects/commandstack.h"

#include "core/logmgr.h"
#include "objects/commandmodifi.h"
#include "objects/objcircle.h"
#include "objects/objcontainer.h"

CCommandStack g_CommandStack;

CCommandStack::CCommandStack() { SetCircleEditRecorder(&RecordCircleEdit); }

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
    if (!cmd->HasObjects()) {
        if (!objs.IsEmpty())
            objs.AddObjToCmd(cmd.GetPtr(), false);
        else
            GetObjContainer().GetObjVec().AddObjToCmd(cmd.GetPtr(), true);
    }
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
        m_UndoStack.pop_front();
    m_RedoStack.clear();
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
    m_UndoStack.clear();
    m_RedoStack.clear();
}
