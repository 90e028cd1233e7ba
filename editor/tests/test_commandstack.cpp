/*
 * Tests the global command stack, g_CommandStack: adding commands with their objects, undo and
 * redo, the limit of 100 undo entries, clearing, and the log line each command writes. The fixture
 * sends the log to Debug.txt in a temporary folder and adds one two-point line. PushMove attaches
 * a move to that line, adds it to the stack and only then executes it. LineX reads the line's
 * first x so a test can follow how far the moves carried it. LogLines reads the log back so a test
 * can compare it with the expected text.
 */
#include "core/filemgr.h"
#include "core/logmgr.h"
#include "core/tests/logcapture.h"
#include "core/tests/tempdir.h"
#include "objects/commands.h"
#include "editor/tests/edittest.h"
#include "objects/objcircle.h"

#include <functional>

namespace {

// The undo history with a log that writes Debug.txt into a fresh program folder.
class CommandStackTest : public CEditTest {
protected:
    void SetUp() override
    {
        // The base setup runs first, so the drawing exists before the log file is opened and the
        // line is added.
        CEditTest::SetUp();
        m_Log.InitFile();
        // The line starts at x 0, so after n moves of 1 LineX is n.
        m_Line = AddPline({{0, 0}, {1, 0}});
    }
    std::vector<std::string> LogLines() const
    {
        std::vector<std::string> lines;
        // Tests that expect nothing to be logged need this to come back empty.
        CFileMgr().ReadFileLines(m_Dir.File("Debug.txt"), lines);
        return lines;
    }
    // A move of the line by dx, pushed and executed.
    Sptr<CCommandBase> PushMove(double dx)
    {
        Sptr<CCommandBase> cmd(new CCommandMove);
        CTransformPar par;
        par.m_Offset_x = dx;
        cmd->SetTransformPar(par);
        CObjList objs;
        objs.AddObj(m_Line);
        // Adding the command does not move the line. After 101 pushes LineX is 101, not 202, so
        // the Execute below is what applies each move.
        EXPECT_TRUE(g_CommandStack.AddCommandObjs(cmd, objs));
        cmd->Execute();
        return cmd;
    }
    double LineX() const { return m_Line->GetFirstPt().x; }

    CTempDir m_Dir;
    CLogCapture m_Log;
    Sptr<CObjBase> m_Line;
};

// With 101 moves of 1, the oldest one falls out of the 100-entry history. Undoing everything
// therefore leaves x at 101 - 100 = 1, and redoing everything brings it back to 101.
TEST_F(CommandStackTest, KeepsTheLastHundredCommands)
{
    for (int i = 0; i < 101; ++i)
        PushMove(1);
    EXPECT_EQ(g_CommandStack.GetUndoCount(), 100u);
    EXPECT_EQ(LineX(), 101);
    while (g_CommandStack.CanUndo())
        g_CommandStack.Undo();
    EXPECT_EQ(LineX(), 1) << "the first move can no longer be undone";
    EXPECT_EQ(g_CommandStack.GetRedoCount(), 100u);
    while (g_CommandStack.CanRedo())
        g_CommandStack.Redo();
    EXPECT_EQ(LineX(), 101);
}

// 100 pushes, 100 undos and 100 redos give 300 lines in that order. The undo and redo lines repeat
// the command's own name after their prefix, and the move offsets are printed with six decimals.
TEST_F(CommandStackTest, UndoAndRedoAreLoggedWithTheCommandName)
{
    for (int i = 0; i < 100; ++i)
        PushMove(1);
    for (int i = 0; i < 100; ++i)
        g_CommandStack.Undo();
    for (int i = 0; i < 100; ++i)
        g_CommandStack.Redo();
    const std::string name = "_move 移动--------[距离x ] : <1.000000> [距离y ] : <0.000000>";
    std::vector<std::string> lines = LogLines();
    // This is ASSERT rather than EXPECT so the indexing below never reads past a short log.
    ASSERT_EQ(lines.size(), 300u);
    for (int i = 0; i < 100; ++i) {
        EXPECT_EQ(lines[i], name);
        EXPECT_EQ(lines[100 + i], "_undo 撤销" + name);
        EXPECT_EQ(lines[200 + i], "_redo 重做" + name);
    }
}

// Moves of 1 and 2 put x at 3, and the undo puts it at 1. Pushing a move of 5 empties redo, so x
// is 6 and the later Redo changes nothing.
TEST_F(CommandStackTest, NewCommandEmptiesRedo)
{
    PushMove(1);
    PushMove(2);
    g_CommandStack.Undo();
    ASSERT_TRUE(g_CommandStack.CanRedo());
    PushMove(5);
    EXPECT_FALSE(g_CommandStack.CanRedo());
    g_CommandStack.Redo();
    EXPECT_EQ(LineX(), 6);
}

// Undo and Redo on empty stacks change nothing and write no log line.
TEST_F(CommandStackTest, EmptyStacksDoNothing)
{
    g_CommandStack.Undo();
    g_CommandStack.Redo();
    EXPECT_FALSE(g_CommandStack.CanUndo());
    EXPECT_FALSE(g_CommandStack.CanRedo());
    EXPECT_TRUE(LogLines().empty());
}

TEST_F(CommandStackTest, ClearAllAndResetHistoryEmptyBothStacks)
{
    // The same scenario runs once with each clearing member, called through a member pointer.
    // Every round first leaves one entry on each stack.
    for (auto clear : {&CCommandStack::ClearAll, &CCommandStack::ResetHistory}) {
        PushMove(1);
        PushMove(1);
        g_CommandStack.Undo();
        (g_CommandStack.*clear)();
        EXPECT_FALSE(g_CommandStack.CanUndo());
        EXPECT_FALSE(g_CommandStack.CanRedo());
    }
}

// A delete with no objects, built while nothing is selected, is refused. The reference count of 1
// shows the stack kept no reference, and nothing is logged.
TEST_F(CommandStackTest, CommandWithoutObjectsIsReportedAndStaysWithItsBuilder)
{
    Sptr<CCommandBase> cmd(new CCommandDelete);
    EXPECT_FALSE(g_CommandStack.AddCommand(cmd));
    EXPECT_EQ(cmd.GetCount(), 1) << "the builder still owns the command";
    EXPECT_FALSE(cmd->HasObjects());
    EXPECT_FALSE(g_CommandStack.CanUndo());
    EXPECT_TRUE(LogLines().empty());
}

// In this test only `other` is selected, so a command added without a list takes just that object.
TEST_F(CommandStackTest, CommandTakesTheGivenObjectsElseTheSelection)
{
    Sptr<CObjBase> other = AddPline({{0, 5}, {1, 5}}, true);
    Sptr<CCommandBase> bySelection(new CCommandDelete);
    ASSERT_TRUE(g_CommandStack.AddCommand(bySelection));
    EXPECT_EQ(ObjsInOrder(bySelection->GetObjList()), std::vector<const CObjBase*>{other.GetPtr()});

    Sptr<CCommandBase> byList(new CCommandDelete);
    CObjList objs;
    objs.AddObj(m_Line);
    ASSERT_TRUE(g_CommandStack.AddCommandObjs(byList, objs));
    EXPECT_EQ(ObjsInOrder(byList->GetObjList()), std::vector<const CObjBase*>{m_Line.GetPtr()});

    Sptr<CCommandBase> ownObjs(new CCommandDelete);
    ownObjs->AddObj(m_Line);
    // The command already holds m_Line, and its object count is still 1 after the list is offered.
    ASSERT_TRUE(g_CommandStack.AddCommandObjs(ownObjs, objs));
    EXPECT_EQ(ownObjs->GetObjList().GetCount(), 1) << "a command with objects takes no more";
}

// ---- Log texts

CTransformPar Record(int type, int axis = 0)
{
    // The other fields keep their default values. The helpers below fill in only what their log
    // text needs.
    CTransformPar par;
    par.m_Type = type;
    par.m_Axis = axis;
    return par;
}

// m_Make builds the command, m_ObjCnt is how many fresh lines are attached to it, and m_Name is
// the log line that is expected.
struct CNameCase {
    std::function<CCommandBase*()> m_Make;
    int m_ObjCnt;
    std::string m_Name;
};

// Returns the same pointer, so a case's lambda can build and configure a command in one
// expression.
CCommandBase* WithPar(CCommandBase* pCmd, const CTransformPar& par)
{
    pCmd->SetTransformPar(par);
    return pCmd;
}

CTransformPar Move(double dx, double dy)
{
    CTransformPar par = Record(CTransformPar::MOVE);
    par.m_Offset_x = dx;
    par.m_Offset_y = dy;
    return par;
}

CTransformPar Rotate(double angle)
{
    CTransformPar par = Record(CTransformPar::ROTATE);
    par.m_Angle = angle;
    return par;
}

CTransformPar Stretch(int axis, double oldSize, double newSize)
{
    CTransformPar par = Record(CTransformPar::STRETCH, axis);
    par.m_OldSize = oldSize;
    par.m_NewSize = newSize;
    // For example, 10 to 15 gives 5 and 4 to 2.5 gives -1.5.
    par.m_SizeDiff = newSize - oldSize;
    return par;
}

// The table shows these rules: create, copy and array print a count only for more than one object,
// and an angle of 270 is logged as -90 while -270 stays -270. Stretch axis 0 logs X and axis 1
// logs Y.
TEST_F(CommandStackTest, EachCommandLogsItsName)
{
    const CNameCase cases[] = {
        {[] { return new CCommandCreat; }, 3, "_creat 创建-----多线段  [数量] : <3>"},
        {[] { return new CCommandCreat; }, 1, "_creat 创建-----多线段  "},
        {[] { return new CCommandDelete; }, 2, "_erase 删除-----[数量] : <2>"},
        {[] { return WithPar(new CCommandMove, Move(1.5, -2)); }, 1,
         "_move 移动--------[距离x ] : <1.500000> [距离y ] : <-2.000000>"},
        {[] { return WithPar(new CCommandRotato, Rotate(270)); }, 1, "_rotato 旋转-------- [角度] : <-90.000000>"},
        {[] { return WithPar(new CCommandRotato, Rotate(-270)); }, 1,
         "_rotato 旋转-------- [角度] : <-270.000000>"},
        {[] { return new CCommandMirror; }, 1, "镜像"},
        {[] { return new CCommandReverse; }, 2, "_reverse 反转结点顺序-----[对象数量] : <2>"},
        {[] { return WithPar(new CCommandStretch, Stretch(0, 10, 15)); }, 1,
         "_stretch 拉伸-------- [方向] : <X> [旧尺寸] : <10.000000> [新尺寸] : <15.000000>"},
        {[] { return WithPar(new CCommandStretch, Stretch(1, 4, 2.5)); }, 1,
         "_stretch 拉伸-------- [方向] : <Y> [旧尺寸] : <4.000000> [新尺寸] : <2.500000>"},
        {[] { return new CCommandJion; }, 3, "_jion 合并-----"},
        {[] { return new CCommandCopy; }, 2, "_copy 复制-----[数量] : <2>"},
        {[] { return new CCommandCopy; }, 1, "_copy 复制-----"},
        {[] { return new CCommandArray; }, 3, "_array 阵列-----[数量] : <3>"},
        {[] { return new CCommandArray; }, 1, "_array 阵列-----"},
        {[] { return new CCommandCut; }, 3, "_cut 修剪-----"},
        {[] { return new CCommandBreakNode; }, 3, "_break 打断节点-----"},
        {[] { return new CCommandAddNode; }, 1, "_add_node 添加节点-----"},
        {[] { return new CCommandDelNode; }, 1, "_del_node 删除节点-----"},
        {[] { return new CCommandMoveNode; }, 1, "_moveNode 移动节点"},
        {[] { return new CCommandModifiCircle; }, 1, "修改circle"},
        {[] { return new CCommandModifiFill; }, 1, "修改fill"},
    };
    for (const CNameCase& c : cases) {
        Sptr<CCommandBase> cmd(c.m_Make());
        CObjList objs;
        for (int i = 0; i < c.m_ObjCnt; ++i)
            objs.AddNewObj(MakePline({{0, 0}, {1, 1}}));
        ASSERT_TRUE(g_CommandStack.AddCommandObjs(cmd, objs));
        // The log grows across the cases, so only its last line belongs to the current case.
        EXPECT_EQ(LogLines().back(), c.m_Name);
    }
}

}  // namespace
