#pragma once
// The undo history: an undo stack of at most 100 commands and a redo stack that only receives commands taken
// off the undo stack and is emptied by every new command. It also tells whether the drawing differs from the
// one last opened or saved (the save point): the command on top of the undo stack at that moment marks it, so
// undoing back to it counts as unchanged. Main thread only.
#include "core/sptr.h"
#include "objects/commandbase.h"

#include <deque>

class CCommandStack {
public:
    static constexpr size_t kMaxUndo = 100;

    CCommandStack() = default;
    ~CCommandStack() = default;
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
    // Empty both stacks; the drawing keeps its changed state. The object-property page is rebuilt, as it may
    // show an object that only a command held.
    void ClearAll();
    // The drawing was rebuilt as a whole (an import, a loaded file, another list made current): ClearAll,
    // and the drawing counts as changed until the next save point.
    void ResetHistory();

    // The drawing now is what the mark file holds (it was just opened or saved, or is a new empty drawing).
    void SetSavePoint();
    // An edit that no command records (a line of the selected object's own group).
    void MarkChanged() { m_bSavePointLost = true; }
    // True when the drawing differs from the save point.
    bool IsChangedSinceSave() const;

private:
    void PushUndo(const Sptr<CCommandBase>& cmd);
    void DropOldest();
    Sptr<CCommandBase> GetTopUndo() const;

    std::deque<Sptr<CCommandBase>> m_UndoStack;  // back is the top
    std::deque<Sptr<CCommandBase>> m_RedoStack;  // back is the top
    // The top of the undo stack at the save point (an empty pointer: the stack was empty). Held, so that no
    // later command can get its address.
    Sptr<CCommandBase> m_SavePointCmd;
    bool m_bSavePointLost = false;  // the save point can no longer be reached by undo or redo
};

extern CCommandStack g_CommandStack;
