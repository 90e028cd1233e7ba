#pragma once
// The debug panel's logic ("调试窗口", dialog 198): PCI port and serial tests, the drawing-data dialogs and
// imports, the marking, cutting and camera flows by hand, the grab-offset adjustment, the routing of editing
// keys to the drawing view, and the hidden command edit (1001) of the drawing tools. Window-free: the widget
// in production/ui reads its controls into the fields, installs the modal dialogs and forwards what
// RouteKey sends to the view.
#include "core/drawcontext.h"

#include <functional>
#include <map>
#include <string>

class CDlgTest {
public:
    static const int IDD = 198;
    static const int IDC_CMD_EDIT = 1001;
    static const int kSerialBaud = 115200;
    static const int kSerialAnswerMs = 200;
    static const int VK_RETURN = 0x0D;

    enum class EKeyRoute { Swallow, ToView, ToDialog };
    // The modal dialogs the widget installs: placed workpieces (1110), mark areas (1080).
    enum class EDialog { ObjComponent, MarkArea };

    int GetIDD() const { return IDD; }
    void SetDialogRunner(EDialog dialog, std::function<void()> run) { m_Dialogs[dialog] = std::move(run); }
    // The main frame's command line: its typed input, and its clearing (installed by the widget).
    void SetCmdLine(std::function<void(const std::string&)> setInput, std::function<void()> clear)
    {
        m_SetCmdInput = std::move(setInput);
        m_ClearCmdLine = std::move(clear);
    }

    // Button face colours of OnInitDialog; the button class's default for the others.
    static COLORREF GetButtonColor(int id);

    // ---- PCI port test (level 3; ports 0..15 only, anything else does nothing and logs nothing). Switching an
    // output asks the machine gate (the laser is one of them).
    void OnOpenPort();   // "打开"
    void OnClosePort();  // "关闭"
    void OnReadPort();   // "读取": m_strState "状态: ON" / "状态: OFF"
    // "发送" (level 3): m_strSend and CR LF to serial port m_ComNum, 200 ms, the answer into m_strRecv. Any port
    // may be the cutting laser's: it holds the working state as a laser switch (the gate's refusal shown).
    void OnSend();

    // ---- Data (drawing, areas, components); each change asks the machine gate.
    void OnObjComponent();    // "ObjComp设置"
    void OnMarkArea();        // "MarkArea设置"
    void OnCreatObjByShape(); // "Creat Obj By Shape"
    void OnDxf();             // "DXF"
    void OnPlt();             // "PLT"
    void OnReadObj();         // "Read Obj"
    void OnSaveObj();         // "Save Obj"
    void OnMak();             // "MAK"

    // ---- Flows by hand (level 3); bSel is the state of "Selected". The marking, cutting, measuring and
    // position flows ask the machine gate first; the camera catch only grabs.
    void OnPciMark(bool bSel);
    // Every product in index order; a product whose run ends stopped, refused or failed ends the loop.
    void OnPciMultiMark(bool bSel);
    void OnPlatformCut(bool bSel);
    void OnCameraTrigger();   // "Camera识别触发"
    void OnCameraCatch();     // "Camera抓取定位": the level check only
    void OnObjView();         // "Obj 观察"
    void OnSetMark();         // "指定mark"
    void OnMeasureVision();   // "校准振镜vision.dat"
    void OnAdjustPos();       // "位置调整"
    void OnEntry();           // "入口1" / "入口2": the level check only

    // ---- Keys and the command edit.
    // Where a key event of the panel goes: Enter key-downs are swallowed; key-downs of Ctrl, Esc, the arrows,
    // Delete, A, Y and Z and the key-up of Ctrl go to the drawing view; the rest to the dialog.
    static EKeyRoute RouteKey(int vk, bool bDown);
    // The command edit's text changed (caret at `caret`): without a blank the frame's command line shows it
    // with "_" at the caret; with a blank the text goes to the current mouse tool and the edit is emptied
    // (true: the widget empties the box).
    bool OnCmdEditChange(const std::string& text, int caret);

    // ---- Fields.
    int m_PortNum = 0;
    std::string m_strState = "状态: ";
    double m_Input1 = 1.0;
    int m_ComNum = 1;
    std::string m_strSend = "Trigger,1\r\n";
    std::string m_strRecv;
    int m_MarkTimes = 1;
    int m_MarkLoops = 1;
    std::string m_strCmd;

private:
    bool IsPortValid() const { return m_PortNum >= 0 && m_PortNum <= 15; }
    void SwitchPort(bool bOn);
    void RunDialog(EDialog dialog);

    std::map<EDialog, std::function<void()>> m_Dialogs;
    std::function<void(const std::string&)> m_SetCmdInput;
    std::function<void()> m_ClearCmdLine;
};

// Set while a "PCI Mark" press is inside the flow: a second press returns at once.
extern bool g_bPciMarking;

// The panel the main frame hosts.
CDlgTest* GetDlgTest();
