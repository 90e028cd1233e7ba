// Whether the drawing changed since it was last opened or saved: the undo history's save point.
#include "objects/commands.h"
#include "objects/objpline.h"
#include "objects/tests/drawingtest.h"

namespace {

class SavePointTest : public CDrawingTest {
protected:
    void SetUp() override
    {
        CDrawingTest::SetUp();
        auto* pLine = new CObjPline;
        pLine->CreatLine(0, 0, 10, 0);
        m_Line = Sptr<CObjBase>(pLine);
        Drawing().AddObj(m_Line);
    }
    // One undoable move of the line, as a tool makes it.
    void MoveLine(double dx)
    {
        // MoveLine registers the command and its object on the global stack before running
        // Execute. A failing ASSERT_TRUE here returns from MoveLine only, so the calling test goes
        // on.
        Sptr<CCommandBase> cmd(new CCommandMove);
        CTransformPar par;
        par.m_Offset_x = dx;
        cmd->SetTransformPar(par);
        CObjList objs;
        objs.AddObj(m_Line);
        ASSERT_TRUE(g_CommandStack.AddCommandObjs(cmd, objs));
        cmd->Execute();
    }
    static bool Changed() { return g_CommandStack.IsChangedSinceSave(); }

    Sptr<CObjBase> m_Line;
};

TEST_F(SavePointTest, ANewDrawingIsUnchanged) { EXPECT_FALSE(Changed()); }

TEST_F(SavePointTest, UndoingBackToTheSavePointIsUnchangedAndRedoingPastItIsChanged)
{
    // Trace: the save point sits after the first move. Undoing the second move lands on it.
    // Undoing the first goes behind it. Each redo then steps forward again.
    MoveLine(1);
    g_CommandStack.SetSavePoint();
    MoveLine(2);
    EXPECT_TRUE(Changed());
    g_CommandStack.Undo();
    EXPECT_FALSE(Changed());
    g_CommandStack.Undo();
    EXPECT_TRUE(Changed()) << "before the save point";
    g_CommandStack.Redo();
    EXPECT_FALSE(Changed());
    g_CommandStack.Redo();
    EXPECT_TRUE(Changed());
}

TEST_F(SavePointTest, ANewCommandAfterUndoingPastTheSavePointLeavesItOutOfReach)
{
    // Undoing the saved move and making a new one discards the saved command from the redo side of
    // the history.
    MoveLine(1);
    g_CommandStack.SetSavePoint();
    g_CommandStack.Undo();
    MoveLine(1);  // the same offset, but another command: the saved command can no longer be redone
    EXPECT_TRUE(Changed());
    // This undo reaches the state from before the saved command, which differs from the saved
    // state too.
    g_CommandStack.Undo();
    EXPECT_TRUE(Changed());
}

TEST_F(SavePointTest, TheSavePointFollowsTheOldestCommandOutOfTheHistory)
{
    struct Case {
        const char* what;
        size_t movesBeforeSave;
        bool bReachable;  // undoing everything that can be undone comes back to the save point
    };
    const Case cases[] = {
        {"saved with an empty history", 0, false},
        {"saved after the command that is dropped first", 1, true},
        {"saved after two commands", 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one fixture, so each case clears the history first and the undo count
        // can then be checked from zero.
        g_CommandStack.ClearAll();
        for (size_t i = 0; i < c.movesBeforeSave; ++i)
            MoveLine(1);
        g_CommandStack.SetSavePoint();
        // The moves total kMaxUndo + 1, one more than the history keeps, so the oldest move is
        // dropped. In case 1 that is exactly the move the save point follows.
        for (size_t i = c.movesBeforeSave; i <= CCommandStack::kMaxUndo; ++i)
            MoveLine(1);
        ASSERT_EQ(g_CommandStack.GetUndoCount(), CCommandStack::kMaxUndo);
        // This undoes at most the moves made after the save and stops when nothing is left. Case 0
        // stops after kMaxUndo undos with the save point still behind the dropped move. Case 1
        // stops exactly on the save point, and case 2 stops on it one undo sooner.
        for (size_t i = c.movesBeforeSave; i <= CCommandStack::kMaxUndo && g_CommandStack.CanUndo(); ++i)
            g_CommandStack.Undo();
        EXPECT_EQ(!c.bReachable, Changed());
    }
}

TEST_F(SavePointTest, ClearingTheHistoryKeepsTheChangedStateAndRebuildingMakesItChanged)
{
    g_CommandStack.ClearAll();
    EXPECT_FALSE(Changed()) << "an unchanged drawing stays unchanged";
    MoveLine(1);
    // Clearing the history leaves the drawing's changed state as it was.
    g_CommandStack.ClearAll();
    EXPECT_TRUE(Changed()) << "the move is still in the drawing";
    g_CommandStack.SetSavePoint();
    // ResetHistory marks the drawing changed even directly after a save point.
    g_CommandStack.ResetHistory();
    EXPECT_TRUE(Changed()) << "a drawing rebuilt as a whole differs from the file";
}

TEST_F(SavePointTest, OpeningOrSavingAMarkFileIsTheSavePointAndAFailedSaveIsNot)
{
    MoveLine(1);
    // blocker is a plain file, so no path beneath it can be created and this save fails.
    m_Dir.WriteBytes("blocker", Hex("00"));
    m_Ui.QueueFilePath(m_Dir.File("blocker/sub.mak"));
    CTaggedFile().SaveMarkFileAs();
    EXPECT_TRUE(Changed()) << "failed save";
    // An empty queued path cancels the save dialog.
    m_Ui.QueueFilePath("");
    CTaggedFile().SaveMarkFileAs();
    EXPECT_TRUE(Changed()) << "cancelled save";

    m_Ui.QueueFilePath(m_Dir.File("a.mak"));
    CTaggedFile().SaveMarkFileAs();
    EXPECT_FALSE(Changed()) << "saved";
    MoveLine(1);
    m_Ui.QueueFilePath(m_Dir.File("a.mak"));
    // Opening the just-saved file sets the save point again, although a move came after the save.
    CTaggedFile().OpenMarkFile();
    EXPECT_FALSE(Changed()) << "opened";

    m_Ui.QueueFilePath(m_Dir.File("a.mak"));
    // OpenObjFile adds the file's objects to the current drawing rather than replacing it, so the
    // drawing counts as changed.
    CTaggedFile().OpenObjFile();
    EXPECT_TRUE(Changed()) << "objects added from a file";
}

}  // namespace
