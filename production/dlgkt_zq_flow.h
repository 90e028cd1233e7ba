#pragma once
// The line-flow panel's logic ("流程控制", dialog 348): the state of both conveyor tracks and of the machine
// (RefreshState, every 200 ms from the widget's timer), each track's automatic run and manual steps, the
// cutting program's files and parameters, and the login, mark-area and position dialogs. Window-free: the
// widget in production/ui shows the state, installs the dialogs and hands the edits' texts to OnApplyPar.
// The panel holds no machine state besides its own two tray commands and the cycle-stop boxes.
#include "core/drawcontext.h"
#include "core/geometry.h"

#include <array>
#include <atomic>
#include <functional>
#include <string>

struct CCutPar;

// The texts of the parameter edits as the operator typed them.
struct CLineParTexts {
    std::string m_CutSpeed;        // mm/s
    std::string m_CutCnt;
    std::string m_SpecialCutCnt;
    std::string m_CycleCnt;
    std::string m_OffsetX;         // mm
    std::string m_OffsetY;         // mm
};

// The controls of one track: its start button, six step buttons, cycle-stop box, step label, count field and
// the buttons of its manual operations.
struct CTrackCtrlIds {
    int m_Start;
    std::array<int, 6> m_Steps;  // "上料", "等待", "识别定位", "激光切割", "去边框", "下料"
    int m_ManualLoadDone, m_Tray, m_ClearCnt, m_CycleStop, m_StepLabel, m_WorkCnt;
};

// What RefreshState shows: a colour and text per button of both tracks and the shared buttons.
struct CLineFlowView {
    struct CButton {
        COLORREF m_Color = 0;
        const char* m_pText = nullptr;  // null: the text does not change
    };
    std::array<CButton, 2> m_Start;               // track 1, track 2
    std::array<std::array<COLORREF, 6>, 2> m_Steps;
    std::array<COLORREF, 2> m_ManualLoadDone{};   // 1223, 1224
    COLORREF m_Init = 0;
    COLORREF m_SelWork = 0;
    std::array<int, 2> m_Step{};
    std::array<int, 2> m_WorkCnt{};
    bool m_bModeEnabled = true;
    std::string m_CutTime;
    std::string m_LastTime;
};

class CDlgKT_ZQ_Flow {
public:
    static const int IDD = 348;
    static const int kRefreshTimer = 1;
    static const int kRefreshMs = 200;
    enum : int { IDC_OPEN_DXF = 1003, IDC_USER_LOGIN = 1049, IDC_APPLY_PAR = 1054, IDC_OPEN_MAK = 1055,
                 IDC_SAVE_MAK = 1056, IDC_MARK_AREA = 1057, IDC_ADJUST_POS = 1058, IDC_SPECIAL_OBJ = 1066,
                 IDC_FULL_AUTO = 1099, IDC_SEL_WORK = 1103, IDC_CUT_TIME = 1159, IDC_CUT_SPEED = 1160,
                 IDC_CUT_CNT = 1161, IDC_SPECIAL_CUT_CNT = 1162, IDC_OFFSET_X = 1165, IDC_OFFSET_Y = 1166,
                 IDC_CYCLE_CNT = 1168, IDC_INIT = 1217, IDC_LAST_TIME = 1227 };
    static const CTrackCtrlIds kTrackIds[2];
    static constexpr COLORREF kGreen = 0x00FF00;
    static constexpr COLORREF kYellow = 0x00FFFF;
    static constexpr COLORREF kRed = 0x0000FF;
    static constexpr COLORREF kLightBlue = 0xEAD999;
    static constexpr COLORREF kGrey = 0xA0A0A0;
    static constexpr COLORREF kPink = 0x7837FF;
    static constexpr COLORREF kTeal = 0x87F11D;
    // The step of each step button's RunStep ("等待" runs 4).
    static constexpr std::array<int, 6> kStepOfButton = {21, 4, 8, 10, 15, 17};

    int GetIDD() const { return IDD; }
    // Opens the modal login dialog (installed by the widget); none: nothing opens.
    void SetLoginDialog(std::function<void()> runDialog) { m_RunLoginDialog = std::move(runDialog); }
    void SetMarkAreaDialog(std::function<void()> runDialog) { m_RunMarkAreaDialog = std::move(runDialog); }
    void SetAdjustPosDialog(std::function<void()> runDialog) { m_RunAdjustPosDialog = std::move(runDialog); }
    // The widget writes the fields and boxes to its controls; run on the user-interface thread.
    void SetShowHandler(std::function<void()> handler) { m_OnShow = std::move(handler); }

    // ---- State (user-interface thread).
    // Nothing once the program exits; otherwise the view of both tracks and the machine.
    bool RefreshState(CLineFlowView& view) const;
    // The button a track's step colours and its colour; false for a step that colours none.
    static bool StepButton(int step, int& buttonIdx, COLORREF& color);

    // ---- Buttons (user-interface thread); track is 1 or 2. The buttons that command the machine or change what
    // a track cuts ask the machine gate; those the line-flow pane gates by the automatic run stay silent then.
    // Those that open a file dialog hold the working state as a work change while it is open.
    // The track's own operations (start, stop, steps, tray, count, cycle stop) go to the line program.
    void OnStartStop(int track);           // "开始" / "停止"
    void OnStepButton(int track, int idx); // the six step buttons, idx as CTrackCtrlIds::m_Steps
    void OnManualLoadDone(int track);      // "手动上料完成"
    void OnTray(int track);                // "夹紧气缸": open, then clamp; a refused press changes nothing
    void OnClearCnt(int track);            // "清零"
    void OnCycleStop(int track, bool bChecked);
    void OnInitDevice();                   // "初始化"
    void OpenProgram(bool bDxf);           // "打开DXF" / "打开MAK"
    void OnSaveMak();                      // "保存MAK"
    void OnSpecialObj();                   // "特殊对象"
    void OnSelWork();                      // "选择加工"
    // "半自动模式" clicked to bChecked; returns the state the box shows afterwards (the line's mode when the
    // change was refused).
    bool OnFullAutoBox(bool bChecked);
    void OnUserLogin();                    // "用户登陆"
    void OnMarkArea();                     // "加工区域"
    void OnAdjustPos();                    // "位置调整"
    // "应用参数": nothing is applied when a field is not a finite number or leaves its range (CCommonFlowMgr's
    // kCutSpeedRange, the counts' ranges, GetOffsetRange); otherwise the fields show the values as kept (the cut
    // speed in whole mm/s), and "参数应用成功" follows only once both cutting files were written.
    void OnApplyPar(const CLineParTexts& texts);
    // The program's .par and .are files into the line and the common flows; the fields from the flows.
    void LoadPar();
    // Any thread (the track's PLC reader): the track's cycle-stop box is unchecked on the user-interface
    // thread; 1 is track 1, any other value track 2.
    void UncheckTrackBox(int track);

    // Red until a login through the button.
    COLORREF GetLoginColor() const { return m_LoginColor; }
    bool IsCycleStopChecked(int track) const { return m_bCycleStop[TrackIdx(track)]; }
    bool IsTrayOpen(int track) const { return m_bTrayOpen[TrackIdx(track)]; }

    // ---- Fields (what the edits show).
    float m_CutSpeed = 800;  // mm/s
    int m_CutCnt = 1;
    int m_SpecialCutCnt = 1;
    int m_CycleCnt = 1;
    Dbxy m_Offset;           // mm

private:
    static int TrackIdx(int track) { return track == 1 ? 0 : 1; }
    void RefreshTrack(int track, CLineFlowView& view) const;
    void Show();
    // The fields' texts as cutting values; false (the field named in a message) when one holds no number or
    // leaves its range.
    bool ParseTexts(const CLineParTexts& texts, CCutPar& par);
    // The cutting values into the pane's fields, shown.
    void ShowCutPar(const CCutPar& par);

    std::function<void()> m_RunLoginDialog;
    std::function<void()> m_RunMarkAreaDialog;
    std::function<void()> m_RunAdjustPosDialog;
    std::function<void()> m_OnShow;
    COLORREF m_LoginColor = kRed;
    std::array<bool, 2> m_bTrayOpen{};
    std::array<std::atomic<bool>, 2> m_bCycleStop{};
    bool m_bApplying = false;
};

// The panel the main frame hosts; the tracks' readers uncheck its boxes.
CDlgKT_ZQ_Flow* GetKT_ZQ_Flow();
