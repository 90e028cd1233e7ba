#pragma once
// The device-control panel's logic ("设备控制", dialog 346): initialisation, opening a cutting program, the
// stations (products), the start preparation, the grab-offset adjustment, the cutting parameters, and the
// counters and work time. Window-free: the widget in production/ui shows the state, hands the edits' texts
// to OnApplyPar and runs the one-shot refresh timer through its CPanelTimerHost.
#include "core/drawcontext.h"
#include "core/geometry.h"
#include "core/subject.h"
#include "motion/dlgplatformctrl.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <string>

// The texts of the parameter edits as the operator typed them; the adjustments are hidden edits.
struct CCutParTexts {
    std::string m_LaserCurrent;  // %
    std::string m_LaserFre;      // kHz
    std::string m_PenSpeed;      // mm/s
    std::string m_CutCnt;
    std::string m_CycleCnt;
    std::string m_AdjustOffsetX;  // mm
    std::string m_AdjustOffsetY;  // mm
    std::string m_SizeAdjustX;    // mm
    std::string m_SizeAdjustY;    // mm
    std::string m_RotateAdjust;
};

class DlgCutDeviceCtrl : public CObserver {
public:
    static const int IDD = 346;
    static const int kRefreshTimer = 1;
    static const int kRefreshMs = 200;
    enum : int { IDC_OPEN_DXF = 1003, IDC_INIT = 1051, IDC_START = 1052, IDC_APPLY_PAR = 1054, IDC_OPEN_MAK = 1055,
                 IDC_STATION1 = 1058, IDC_ADJUST_POS = 1062, IDC_SELECT = 1103 };
    static const int kStationCnt = 4;
    // COLORREF values (0x00BBGGRR).
    static constexpr COLORREF kRed = 0x0000FF;
    static constexpr COLORREF kGreen = 0x00FF00;
    static constexpr COLORREF kGrey = 0xA0A0A0;
    static constexpr COLORREF kYellow = 0x00FFFF;
    static constexpr COLORREF kPink = 0x7837FF;  // red 255, green 55, blue 120

    int GetIDD() const { return IDD; }
    void SetTimerHost(CPanelTimerHost* pHost) { m_pTimerHost = pHost; }
    // The widget writes the state to its controls; run on the user-interface thread (posted there).
    void SetShowHandler(std::function<void()> handler) { m_OnShow = std::move(handler); }

    // Any thread (the command runner after each command, the product manager): the refresh runs 200 ms after
    // the last call, once for a burst.
    void Update() override;
    // User-interface thread, from the host's timer.
    void OnTimer(int id);

    void OnInitDialog();
    // Parameter fields from the modules; the counters as RefreshWorkInfo.
    void LoadPar();
    // Counters, work time, adjustments and cycle count from the modules.
    void RefreshWorkInfo();

    // ---- Buttons (user-interface thread). Those that command the machine or change what a track cuts ask the
    // machine gate first; those that ask a question or open a file dialog hold the working state of their kind
    // from before it to their end ("开始加工" as a cut).
    void OnInitDevice();          // "初始化设备"
    void OnOpenProgram(bool bDxf);  // "打开DXF" / "打开MAK"
    void OnSelect();              // "选择"
    void OnStart();               // "开始加工"
    void OnStation(int idx);      // "工位1" .. "工位4", idx 0..3
    void OnAdjustPos();           // "位置调整"
    // "应用参数": nothing is applied when a field (the hidden adjustments included) is not a finite number, the
    // speed is not above 0, the laser frequency lies outside CLaserDeviceMgr::kFreRange or the cut count
    // outside kCutCntRange. "参数应用成功" only once the pen file, the laser source and the work-parameter
    // file took the values; each failure is shown instead.
    void OnApplyPar(const CCutParTexts& texts);
    // The parameter fields as their edits show them. The hidden adjustments keep every digit: nobody sees
    // them, and "应用参数" must write back exactly the values they were loaded with.
    CCutParTexts GetParTexts() const;

    COLORREF GetButtonColor(int id) const;
    bool IsRefreshArmed() const { return m_bRefreshArmed; }

    // ---- Fields (what the controls show).
    double m_LaserCurrent = 7.5;  // %
    int m_LaserFre = 50;          // kHz, the laser module's frequency set-point
    float m_PenSpeed = 300.0f;    // mm/s
    int m_CutCnt = 1;
    int m_CycleCnt = 1;
    int m_CurWorkCnt = 0;
    int m_TotalWorkCnt = 0;
    std::string m_WorkTime;
    Dbxy m_AdjustOffset;  // mm
    Dbxy m_SizeAdjust;    // mm
    double m_RotateAdjust = 0;

private:
    // The values of the parameter edits, read before any of them is applied.
    struct CCutParValues {
        double m_LaserCurrent = 0;
        int m_LaserFre = 0;
        double m_PenSpeed = 0;
        int m_CutCnt = 0;
        int m_CycleCnt = 0;
        Dbxy m_AdjustOffset;
        Dbxy m_SizeAdjust;
        double m_RotateAdjust = 0;
    };

    void Show();
    void RefreshStationColors();
    void ReadAdjustments();
    // The values of the texts, or false after the first bad field was reported.
    static bool ParseTexts(const CCutParTexts& texts, CCutParValues& values);
    // The laser set-points and the pen; false after an error was shown.
    bool ApplyLaserAndPen(double current, int fre, double speed);

    CPanelTimerHost* m_pTimerHost = nullptr;
    std::function<void()> m_OnShow;
    std::atomic<bool> m_bRefreshArmed{false};
    std::atomic<int64_t> m_RefreshDueMs{0};
    std::map<int, COLORREF> m_Colors;
};

// The selected-only switch of the device panel ("选择"), handed to the start question.
extern bool g_bSelectCut;

// The panel the main frame hosts; the program's command runner and product manager refresh it.
DlgCutDeviceCtrl* GetCutDeviceCtrl();
