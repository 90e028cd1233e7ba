#pragma once
// The undo history: an undo stack of at most 100 commands and a redo stack that only receives commands taken
// off the undo stack and is emptied by every new command. Main thread only.
#include "core/sptr.h"
#include "objects/commandbase.h"

#include <deque>

class CCommandStack {
public:
    static constexpr size_t kMaxUndo = 100;

    CCommandStack();
    ~CCommandStack() { ClearAll(); }
    CCommandStack(const CCommandStack&) = delete;
    CCommandStack& operator=(const CCommandStack&) = delete;

    // AddCommandObjs with no objects: a command without objects takes the selected objects of the drawing.
    bool AddCommand(const Sptr<CCommandBase>& cmd);
    // A command without objects takes the given ones, or when there are none the drawing's selected objects.
    // True when the command went onto the history. False when it still has no objects: it is not kept, and
    // the caller, who still holds it, must not execute it.
    bool AddCommandObjs(const Sptr<CCommandBase>& cmd, const CObjList& objs);
    // One step back or forward; nothing when the stack concerned is empty.
    void Undo();
    void Redo();
    bool CanUndo() const { return !m_UndoStack.empty(); }
    bool CanRedo() const { return !m_RedoStack.empty(); }
    size_t GetUndoCount() const { return m_UndoStack.size(); }
    size_t GetRedoCount() const { return m_RedoStack.size(); }
    // Empty both stacks (the two are the same).
    void ClearAll();
    void ResetHistory() { ClearAll(); }

private:
    void PushUndo(const Sptr<CCommandBase>& cmd);

    std::deque<Sptr<CCommandBase>> m_UndoStack;  // back is the top
    std::deque<Sptr<CCommandBase>> m_RedoStack;  // back is the top
};

extern CCommandStack g_CommandStack;
