#pragma once
// The common flows (module id 43, "常用流程"): the machine's built-in work flows and their settings. Each flow
// takes the device's working state before it changes anything, fills the global work-command list and runs
// it; a second flow or command run meanwhile is refused ("error : 设备工作中").
// Document values (tags 58-61, 53, 54) travel in the cutting program's parameter file.
#include "core/geometry.h"
#include "core/module.h"
#include "core/numbertext.h"
#include "flows/workcmd.h"
#include "marking/markparmgr.h"

#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

class CCamera;
class CProduct;

// The cutting values that the line-flow pane and the cutting program's documents set together.
struct CCutPar {
    int m_CutSpeed = 800;     // mm/s
    int m_CutCnt = 1;         // passes of a normal object
    int m_SpecialCutCnt = 1;  // passes of a special object in the second list
    int m_CycleCnt = 1;       // times a galvo job sends its first list
    Dbxy m_OffsetPt;          // mm, the cut offset
};

class CCommonFlowMgr : public CModule {
public:
    static constexpr int kModuleId = 43;
    // The ranges the counts have at every entry (panes, the work-parameter file, documents).
    static constexpr CNumberRange kCutCntRange{1, 1000};
    static constexpr CNumberRange kSpecialCutCntRange{0, 1000};
    static constexpr CNumberRange kCycleCntRange{1, 1000};
    // The cut speed becomes the pen's marking speed: it takes the pens' speed range (mm/s).
    static constexpr CNumberRange kCutSpeedRange = CMarkParMgr::kSpeedRange;
    // A cut offset moves the cut at most half the work area's width (bX) or height either way (mm), so that the
    // work area's centre, moved by it, stays inside the work area.
    static CNumberRange GetOffsetRange(bool bX);
    // Most points a side of the galvo measuring grid.
    static constexpr int kMaxVisionGridSide = 201;
    enum : int { TAG_OFFSET_X = 53, TAG_OFFSET_Y = 54, TAG_CUT_CNT = 58, TAG_SPECIAL_CUT_CNT = 59, TAG_CYCLE_CNT = 60,
                 TAG_CUT_SPEED = 61 };

    // Takes the program's camera.
    void Init() override;
    CPropertyGridProperty* CreatePropertyGroup() override;
    int GetModuleId() override { return kModuleId; }
    void SaveToDocument(std::vector<TaggedValue>& values) override;
    // Each of the six values only when its tag is present; a value outside its range changes nothing.
    void LoadFromDocument(TaggedValueBlock& block) override;

    // ---- Device initialisation and the light tower.
    // Homes and zeroes the machine on a runner thread; true when the run ended normally (the camera is then
    // opened). Cancel at the question, a refused, stopped or failed run: false, not initialised.
    bool InitDevice();
    // True at once without m_bStartWorkMsg; else the operator's OK.
    bool AskStartCut(bool bSel);
    // The light-tower outputs: state true all off; false yellow on, red and green off, the buzzer for
    // m_AlamDelay ms. Nothing without m_bSetLightState.
    void AddLightCmds(WorkCmdList& list, bool bState);

    // ---- Marking and cutting.
    // The product's areas marked between platform moves; true when the run ended normally.
    bool MultipleAreaMark(CProduct* pProduct, bool bSel);
    // Brings area 0's real base point under the laser (travel speeds) on the calling thread. NOTE: throws the
    // platform's CExceptionMsg; the caller holds the working state.
    void MoveToFirstArea();
    // A test mark of the drawing in one 100 x 100 mm area at the origin, `repeatCnt` times, each polyline traced
    // `copyCnt` times. Each time is a run on a runner thread that the caller waits for, as every run the panes
    // start: the window keeps serving its events, so the operator's Shift and the window's close reach the galvo
    // job while it marks. False when nothing to mark or a run stopped.
    bool NormalMarkByPciCard(bool bSel, int copyCnt, int repeatCnt);
    // The platform follows every polyline under the laser ("激光" per polyline with m_bUseLaser); the output
    // is off while a stop question of the run is open (CWorkCmdInvoker).
    bool CutShapeByPlatform(CProduct* pProduct, bool bSel);

    // ---- Camera flows.
    void CatchTwoMarkOfProduct(CProduct* pProduct);
    bool CameraCatchTwoMark(CProduct* pProduct);
    bool CameraCatchMark3(CProduct* pProduct);
    // One catch where the platform stands, handed to the two-point measurer.
    bool CatchMarkToMeasure();
    void MoveSelObjToCamera(CProduct* pProduct);
    void MovePtToCamera(const Dbxy& pt);
    // Each point to the platform (and a catch into `found` with bCatch) on a runner thread; false when the
    // run was refused, stopped or failed.
    bool CatchPtsByPlatform(const std::vector<Dbxy>& pts, std::vector<Dbxy>& found, bool bCatch);
    // The galvo calibration grid from the current platform position: writes vision_data.dat only when every
    // grid point was caught (atomically); otherwise the old file stays and the result is false. A grid the
    // scan engine could not read, or of more than kMaxVisionGridSide points a side, is refused with a message
    // before anything moves.
    bool AutoMeasureVisionData();

    // ---- The cutting values and the work offsets. NOTE: the GUI sets them while a track's or the runner's
    // thread reads them; each call takes the values' lock, and GetCutPar gives one consistent set.
    CCutPar GetCutPar() const;
    // False (logged "[Error]", nothing changed) when a count, or a changed speed or offset, is outside its range.
    bool SetCutPar(const CCutPar& par);
    // m_OffsetWorkPt := (x, y) + the cut offset (mm).
    void SetOffsetWorkPt(double x, double y);
    Dbxy GetOffsetWorkPt() const;
    void ClearOffsetPt();
    int GetCycleCnt() const;
    // False (logged "[Error]", unchanged) outside kCycleCntRange.
    bool SetCycleCnt(int n);
    int GetCutCnt() const;
    // False (logged "[Error]", unchanged) outside kCutCntRange.
    bool SetCutCnt(int n);
    int GetSpecialCutCnt() const;
    int GetCutSpeed() const;
    // mm added to measured mark 2's X.
    double GetRotateAdjust() const;
    void SetRotateAdjust(double a);

    // ---- Accessors.
    Dbxy GetAdjustOffset() const { return m_AdjustOffset; }
    void SetAdjustOffset(const Dbxy& pt) { m_AdjustOffset = pt; }
    Dbxy GetSizeAdjust() const { return m_SizeAdjust; }
    void SetSizeAdjust(const Dbxy& pt) { m_SizeAdjust = pt; }
    void SetSpecialMode(bool b) { m_bSpecialMode = b; }
    bool IsSpecialMode() const { return m_bSpecialMode; }
    bool IsStretchDataToRealSize() const { return m_bStretchDataToRealSize; }
    bool IsNoMarkCanWork() const { return m_NoMarkCanWork; }
    double GetFirstGap() const { return m_FirstGap; }
    CCamera* GetCamera() const { return m_pCamera; }
    void SetCamera(CCamera* pCamera) { m_pCamera = pCamera; }
    // The file the galvo measuring writes, in the program folder.
    static std::string GetVisionDataPath();

    // Parameters (section "CommonFlowMgr") and document values.
    int m_AlamDelay = 1000;  // ms
    int m_FindOriginTimes = 5;
    int m_FindOriginCnt = 1;
    int m_AllWorkExecTimes = 1;
    bool m_bStartWorkMsg = true;
    bool m_NoMarkCanWork = true;
    bool m_bCheckObjDataConsistency = true;
    bool m_bIniConfirmMsgBox = true;
    bool m_bIniPlatfrom = true;
    bool m_bIniMotorX = true;
    bool m_bIniMotorY = true;
    bool m_bIniMotorZ = false;
    bool m_bInitedToProductPt = false;
    bool m_bFocalAdjust = false;
    double m_FocalAdjustDis = 0;  // mm
    int m_FocalAdjustCnt = 0;
    bool m_bConnectObj = true;
    bool m_bBackToProductPt = false;
    bool m_bSetLightState = false;
    int m_ConcentricCnt = 0;
    double m_FirstGap = 0;         // mm
    double m_ConcentricGap = 0.05; // mm
    Dbxy m_AdjustOffset;           // mm (keys m_AdjustOffset_X, _Y)
    Dbxy m_SizeAdjust;             // mm (keys m_SizeAdjust_X, _Y)
    bool m_bStretchDataToRealSize = false;
    bool m_bUseLaser = false;
    double m_CalibrationPointGap = 2.0;  // mm
    double m_CalibrationRange = 50.0;    // mm

private:
    // Changes the cutting values under their lock; false (logged "[Error]", nothing changed) when a count
    // leaves its range.
    bool UpdateCutPar(const std::function<void(CCutPar&)>& change);
    void AddInitCmds(WorkCmdList& list);
    void AddAreaMarkCmds(WorkCmdList& list, bool bSel);
    bool RunCameraList(CProduct* pProduct);

    CCamera* m_pCamera = nullptr;
    std::atomic<bool> m_bSpecialMode{false};
    mutable std::mutex m_CutParMutex;  // guards the three below
    CCutPar m_CutPar;
    Dbxy m_OffsetWorkPt;  // mm
    double m_RotateAdjust = 0;  // mm
};

extern CCommonFlowMgr* g_pCommonFlowMgr;

// One polyline cut by platform moves under the laser at `laser` (mm): each point brought under it and the
// platform's standstill awaited; with bUseLaser "激光" goes on at the first point and off, never skipped,
// after the last (a polyline without points: only the off).
void AddCutLineCmds(WorkCmdList& list, const std::vector<Dbxy>& line, const Dbxy& laser, bool bUseLaser);

// Points a side of the galvo measuring grid for range and gap (mm): range / gap + 1, as the scan engine counts
// the points of vision_data.dat. Empty, with the operator's message in `error`, when the range and gap are not
// finite and positive, give fewer than two points, are not a whole multiple of each other, or give more than
// CCommonFlowMgr::kMaxVisionGridSide points.
std::optional<int> VisionGridSide(double range, double gap, std::string& error);

// vision_data.dat: "range,range,gap,gap", then "x,y" a point, numbers in the stream's default form, CR LF;
// written atomically. False (logged) when it could not be written.
bool WriteVisionData(const std::string& path, double range, double gap, const std::vector<Dbxy>& pts);
