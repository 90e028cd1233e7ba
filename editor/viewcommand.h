#pragma once
// The drawing commands of the main frame's toolbar that the drawing view carries out: ids, names, tooltips,
// the user level each needs, and the rule that enables or checks its button.
#include <string>
#include <vector>

enum ViewCommandId {
    ID_DRAW_RECT = 32772,
    ID_DRAW_LINE = 32773,
    ID_SEL_ALL = 32775,
    ID_SEL_INVERT = 32776,
    ID_ZOOM_IN = 32779,
    ID_ZOOM_OUT = 32780,
    ID_EDIT_UNDO_CMD = 32781,
    ID_EDIT_REDO_CMD = 32782,
    ID_MIRROR_V = 32786,
    ID_ROTATE = 32787,
    ID_MEASURE = 32788,
    ID_DRAW_CIRCLE = 32789,
    ID_MOVE_TO_ORIGIN = 32790,
    ID_TRIM = 32791,
    ID_BREAK_NODE = 32793,
    ID_EXPLODE = 32796,
    ID_ARRAY = 32797,
    ID_DELETE = 32801,
    ID_MIRROR_H = 32802,
    ID_ROTATE_LEFT90 = 32803,
    ID_ROTATE_RIGHT90 = 32804,
    ID_JOIN = 32805,
    ID_VIEW_WORK_AREA = 32809,
    ID_MOVE = 32810,
    ID_COPY_TOOL = 32811,
    ID_DRAW_PLINE = 32814,
    ID_DRAW_POINT = 32818,
    ID_REVERSE_NODES = 32819,
    ID_ADD_NODE = 32820,
    ID_DEL_NODE = 32821,
};

// When a command's button is enabled or checked.
enum class ViewCmdUpdate {
    Always,     // enabled, never checked
    CanUndo,    // enabled while the undo stack holds a command
    CanRedo,    // enabled while the redo stack holds a command
    CheckTool,  // enabled; checked while its tool is the current one
    HasSel,     // enabled while something is selected
};

struct CViewCommand {
    int m_Id = 0;
    std::string m_Name;     // resource name, e.g. "ID_DRAW_LINE"
    std::string m_Tooltip;  // status text "\n" tooltip, as the resource string
    int m_Level = 0;        // user level the command needs (0: none)
    ViewCmdUpdate m_Update = ViewCmdUpdate::Always;
    int m_ToolId = -1;      // mouse tool the command selects, -1 none
};

struct CViewCmdState {
    bool m_bEnabled = true;
    bool m_bChecked = false;
    bool operator==(const CViewCmdState&) const = default;
};

// Every command the view handles, in toolbar order, then those on no button.
const std::vector<CViewCommand>& GetViewCommands();
// Null for an id the view does not handle.
const CViewCommand* FindViewCommand(int id);
// The buttons of the main toolbar in order; 0 stands for a separator.
const std::vector<int>& GetViewToolbarIds();
// The tooltip part of a command's string (after the "\n").
std::string GetViewCmdTooltip(const CViewCommand& cmd);
