#pragma once
// The program's own implementations of the services interfaces through which the lower libraries reach the
// higher ones, and the one place that installs them. Each class answers by calling the modules above the
// interface's library directly.
#include "core/coreservices.h"
#include "editor/editorservices.h"
#include "flows/flowsservices.h"
#include "marking/markingservices.h"
#include "motion/motionservices.h"
#include "objects/objectsservices.h"
#include "production/productionservices.h"

#include <functional>

// The display settings' arc density; the font list built at the end of the start; the end of the work at exit
// (no run holds the working state, no track's step runs); the laser kept off as the process ends with a worker
// left.
class CProgramCoreServices : public CCoreServices {
public:
    int CirclePtCnt(double radius) override;
    void OnStartDone() override;
    bool WaitWorkEnd(int64_t timeoutMs) override;
    // Holds the card lock from then on, if it comes free within kDeviceLockTimeoutMs, and switches the PCI I/O
    // card's laser output off (without the lock when it does not come free).
    void HoldLaserOffToProcessEnd() override;
};

// The pens of the marking settings, the editor's pointer tool and trace simulation, the hatch fill, the undo
// history's circle edits and the mark areas' paint.
class CProgramObjectsServices : public CObjectsServices {
public:
    COLORREF GetPenColor(int idx) override;
    int GetCurPenIdx() override;
    void OnDrawStart() override;
    void TraceStep() override;
    void CreateFill(const CFillPar& par, const DbRect& box, const std::vector<std::vector<Dbxy>>& outlines,
                    std::vector<CSequentialPoint>& fillLines) override;
    bool RecordCircleEdit(CObjCircle& circle, double oldRadius, int oldEdgeCnt, double newRadius,
                          int newEdgeCnt) override;
    bool IsObjDrawSuppressed() override;
    void SelectAllWorkpieces() override;
    void UnselectAllWorkpieces() override;
    void InvertWorkpieceSelection() override;
    bool SelectWorkpiecesInRect(const DbRect& rect) override;
    // The cutting program takes the file's name, and for a DXF file the work record its product type.
    void OnDrawingFileOpened(const std::string& name, bool bDxf) override;
    // Holds the working state as a work change while `change` runs.
    bool RunWorkChange(const std::function<void()>& change) override;
};

// The view's pick of a mark area; the placed workpieces for the measuring snap.
class CProgramEditorServices : public CEditorServices {
public:
    void PickMarkArea(const Dbxy& pt) override;
    void GetCatchWorkpieces(std::vector<CCatchWorkpiece>& out) override;
};

// The PCI I/O card of the motion layer; the placed workpieces and the products; the common flows' offsets,
// stretch switch, special-object mode and cut speed; motor Z and the global command list for the laser's focus;
// the line's cutting track; the machine gate for the mark-area dialog.
class CProgramMarkingServices : public CMarkingServices {
public:
    bool HasComponent() override;
    bool HasObjInRect(const DbRect& rect) override;
    bool CollectWorkData(const DbRect& rect, PolylineList& data, bool bOnlySel, size_t& ptBudget) override;
    void ResetObjCollectState(bool bCollected) override;
    DbRect CollectViewedRect(const DbRect& rect, bool bOnlySel) override;
    void ClearViewedState() override;
    DbRect GetAllObjRect() override;
    void CreateMarkAreaByObj() override;
    void DrawComponent(CDrawContext* pDC, const CObjComponent& component) override;
    Dbxy TheoryPtToRealPt(CProduct* pProduct, const Dbxy& pt) override;
    void StretchData(CProduct* pProduct, PolylineList& data) override;
    void TheoryDataToRealData(CProduct* pProduct, PolylineList& data, const Dbxy& offset) override;
    void TheoryDataToRealData(CProduct* pProduct, const PolylineList& src, PolylineList& dst,
                              const Dbxy& offset) override;
    bool IsPciCardInit() override;
    int GetPciOutPortState(bool bFirstBank) override;
    Dbxy GetAdjustOffset() override;
    Dbxy GetOffsetWorkPt() override;
    bool IsStretchDataToRealSize() override;
    void SetCollectSpecialObj(bool b) override;
    std::optional<int> GetCutSpeed() override;
    bool GetFocusZCoord(double& coord) override;
    // Appended only by a thread that may hold the device's working state (refused while another run holds it).
    void AddFocusZMove(double target) override;
    // The track that cuts; before any track has cut, track 1 (device-panel cuts keep track 1's offsets).
    int GetCurTrack() override;
    // The machine gate's answer for a change of the work.
    bool MayChangeWork() override;
};

// The jogs and command lines as work runs of the command runner, each holding the device's working state; the
// line's state for the machine gate.
class CProgramMotionServices : public CMotionServices {
public:
    // Speed, relative move and the bounded wait for standstill, on the calling thread.
    void RunJog(const CMotorJog& jog) override;
    // One run of all lines; bSingle: each line a run of its own, the next only after the last ended normally.
    bool RunCmdLines(const std::vector<std::string>& lines, bool bSingle) override;
    // The line's automatic run, the track holding the gantry claim and the line's unloader check.
    bool IsAutoRun() override;
    int GetGantryHolder() override;
    int GetWorkingTrack() override;
    bool IsCheckUnloadState() override;
};

// Products, their locating marks and focus steps through the product module; the drawing's marks and the
// selected workpieces through the placed workpieces; the alarm on the line's track 1.
class CProgramFlowsServices : public CFlowsServices {
public:
    int GetProductCnt() override;
    CProduct* GetProduct(int idx) override;
    bool IsProductSel(CProduct* pProduct) override;
    void SetCurProductIdx(int idx) override;
    bool IsLastProduct(CProduct* pProduct) override;
    void AddWorkTimes(CProduct* pProduct) override;
    int GetFocalAdjustCnt() override;
    double GetFocalAdjustDis() override;
    bool GetMarkPts(Dbxy& mark1, Dbxy& mark2) override;
    bool GetMark3Pt(Dbxy& pt) override;
    void SetTheoryMarkPt(CProduct* p, const Dbxy& mark1, const Dbxy& mark2) override;
    void GetTheoryMarkPt(CProduct* p, Dbxy& mark1, Dbxy& mark2) override;
    bool HasRealMarkPt1(CProduct* p) override;
    bool HasRealMarkPt2(CProduct* p) override;
    // The second mark corrects with the common flows' stretch switch, the products' spacing limit and the
    // enabled workpieces' box.
    void SetRealMarkPt(CProduct* p, const Dbxy& pt) override;
    void SetRealMarkPt3(CProduct* p, const Dbxy& pt) override;
    void ClearRealMarkPt(CProduct* p) override;
    void ClearOffset(CProduct* p) override;
    void SetHasMark3(CProduct* p, bool b) override;
    void SetTheoryMark3Pt(CProduct* p, const Dbxy& pt) override;
    bool TakeFirstSelObjPt(CProduct* pProduct, Dbxy& pt) override;
    void SetTrack1Alarm(bool bOn) override;
};

// The device-control panel, the twin-track line's track-2 offset and track 1's alarm.
class CProgramProductionServices : public CProductionServices {
public:
    void LoadDevicePanelPar() override;
    // Any thread: the panel refreshes on its own timer.
    void UpdateDevicePanel() override;
    Dbxy GetTrack2Offset() override;
    void SetTrack1Alarm(bool bOn) override;
};

// Installs the program's services into every library that reaches up, and the scan engine's host services;
// called once, before the modules start.
void InstallProgramServices();
