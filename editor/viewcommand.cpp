/*
 * Holds the fixed command table and the toolbar layout, both file-local and const, and looks
 * entries up by id. Pointers returned by FindViewCommand point into the table, so they stay valid
 * as long as it does.
 */
#include "editor/viewcommand.h"

namespace {

using U = ViewCmdUpdate;

// Editing the drawing needs level 2; undo and redo change the drawing as much as the edits themselves.
const std::vector<CViewCommand> kCommands = {
    {ID_EDIT_UNDO_CMD, "ID_EDIT_UNDO_CMD", "\n撤销", 2, U::CanUndo, -1},
    {ID_EDIT_REDO_CMD, "ID_EDIT_REDO_CMD", "\n重做", 2, U::CanRedo, -1},
    {ID_ZOOM_IN, "ID_ZOOM_IN", "\n放大", 0, U::Always, -1},
    {ID_ZOOM_OUT, "ID_ZOOM_OUT", "\n缩小", 0, U::Always, -1},
    {ID_VIEW_WORK_AREA, "ID_VIEW_WORK_AREA", "\n工作区域观察", 0, U::Always, -1},
    {ID_SEL_ALL, "ID_SEL_ALL", "\n全选", 0, U::Always, -1},
    {ID_SEL_INVERT, "ID_SEL_INVERT", "\n反选", 0, U::Always, -1},
    {ID_MEASURE, "ID_MEASURE", "\n测量距离", 0, U::Always, 9},
    {ID_DRAW_POINT, "ID_DRAW_POINT", "\n点", 2, U::CheckTool, 18},
    {ID_DRAW_LINE, "ID_DRAW_LINE", "\n直线", 2, U::CheckTool, 2},
    {ID_DRAW_PLINE, "ID_DRAW_PLINE", "\n多线段", 2, U::CheckTool, 3},
    {ID_DRAW_RECT, "ID_DRAW_RECT", "\n矩形", 2, U::CheckTool, 1},
    {ID_DRAW_CIRCLE, "ID_DRAW_CIRCLE", "\n圆", 2, U::CheckTool, 4},
    {ID_DELETE, "ID_DELETE", "\n删除", 2, U::HasSel, -1},
    {ID_COPY_TOOL, "ID_COPY_TOOL", "\n复制", 2, U::HasSel, 8},
    {ID_ARRAY, "ID_ARRAY", "\n阵列", 2, U::HasSel, -1},
    {ID_MIRROR_H, "ID_MIRROR_H", "\n水平镜像", 2, U::HasSel, -1},
    {ID_MIRROR_V, "ID_MIRROR_V", "\n垂直镜像", 2, U::HasSel, -1},
    {ID_ROTATE_LEFT90, "ID_ROTATE_LEFT90", "\n左旋转90度", 2, U::HasSel, -1},
    {ID_ROTATE_RIGHT90, "ID_ROTATE_RIGHT90", "\n右旋转90度", 2, U::HasSel, -1},
    {ID_MOVE_TO_ORIGIN, "ID_MOVE_TO_ORIGIN", "\n移动到原点", 1, U::HasSel, -1},
    {ID_MOVE, "ID_MOVE", "\n移动", 2, U::HasSel, 6},
    {ID_ROTATE, "ID_ROTATE", "\n旋转", 2, U::HasSel, 7},
    {ID_TRIM, "ID_TRIM", "\n修剪", 2, U::Always, 11},
    {ID_ADD_NODE, "ID_ADD_NODE", "\n添加节点", 2, U::Always, 12},
    {ID_DEL_NODE, "ID_DEL_NODE", "\n删除节点", 2, U::Always, 13},
    {ID_BREAK_NODE, "ID_BREAK_NODE", "\n打断节点", 2, U::Always, 14},
    {ID_JOIN, "ID_JOIN", "\n合并", 2, U::HasSel, -1},
    {ID_REVERSE_NODES, "ID_REVERSE_NODES", "\n反转节点顺序", 2, U::HasSel, -1},
    {ID_EXPLODE, "ID_EXPLODE", "\n分解", 2, U::HasSel, -1},
};

// A 0 entry marks a separator: no command has id 0, so FindViewCommand(0) returns null and the
// toolbar inserts a separator there. ID_EXPLODE is in the table but not in this list, so it has no
// button.
const std::vector<int> kToolbar = {
    ID_EDIT_UNDO_CMD, ID_EDIT_REDO_CMD, 0,
    ID_ZOOM_IN, ID_ZOOM_OUT, ID_VIEW_WORK_AREA, 0,
    ID_SEL_ALL, ID_SEL_INVERT, ID_MEASURE, 0,
    ID_DRAW_POINT, ID_DRAW_LINE, ID_DRAW_PLINE, ID_DRAW_RECT, ID_DRAW_CIRCLE, 0,
    ID_DELETE, ID_COPY_TOOL, ID_ARRAY, ID_MIRROR_H, ID_MIRROR_V, ID_ROTATE_LEFT90, ID_ROTATE_RIGHT90,
    ID_MOVE_TO_ORIGIN, ID_MOVE, ID_ROTATE, 0,
    ID_TRIM, ID_ADD_NODE, ID_DEL_NODE, ID_BREAK_NODE, ID_JOIN, ID_REVERSE_NODES,
};

}  // namespace

const std::vector<CViewCommand>& GetViewCommands() { return kCommands; }

// Linear scan of the 30 entries. The first match wins, so a duplicated id would hide its later
// entry.
const CViewCommand* FindViewCommand(int id)
{
    for (const CViewCommand& cmd : kCommands) {
        if (cmd.m_Id == id)
            return &cmd;
    }
    return nullptr;
}

const std::vector<int>& GetViewToolbarIds() { return kToolbar; }

// Takes the text after the first newline. A string "status\ntip" gives "tip", and "\ntip" (the
// form of every table entry) also gives "tip". A string with no newline is returned whole.
std::string GetViewCmdTooltip(const CViewCommand& cmd)
{
    size_t pos = cmd.m_Tooltip.find('\n');
    return pos == std::string::npos ? cmd.m_Tooltip : cmd.m_Tooltip.substr(pos + 1);
}
