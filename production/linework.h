#pragma once
// What the track steps do with the machine and the work: the axes of the gantry and the tracks, the product
// the track locates and cuts, the placed workpieces, the camera flows and the cut. One object serves both
// tracks' step threads; only the holder of the gantry claim calls the catch and cut members.
//
// CLineWork itself drives the axes through the motion card (speed set 1, an absolute move, a bounded wait for
// the stop, the motor's observers told) and answers "nothing to work" for the product side: no locating
// marks, nothing located, no cut. The program installs the implementation that reaches the workpieces, the
// products and the flows; tests install fakes.
#include "core/geometry.h"

#include <optional>
#include <string>

class CLineWork {
public:
    virtual ~CLineWork() = default;

    // ---- Axes ("X", "X2", "Y").
    // Speed set 1, absolute move to coord (mm), wait for the stop, observers told. NOTE: throws CExceptionMsg
    // when the card refuses or the axis does not stop in time.
    virtual void MoveAxis(const std::string& motor, double coord);
    // The command position of the axis in mm; none for an unknown axis or a failed read.
    virtual std::optional<double> GetAxisCoord(const std::string& motor);
    // 0: motor "X" drives the platform's X, otherwise "X2".
    virtual void SetCurGpIdx(int idx);
    // False while the unloader stands on a track.
    virtual bool IsUnloaderSafe();

    // ---- Placed workpieces and products.
    // True when the placed workpieces give two locating marks.
    virtual bool HasTwoMarks() { return false; }
    // The position of the product (mm).
    virtual Dbxy GetProductPos(int productIdx) { (void)productIdx; return {}; }
    // Moves the drawing onto the point (clears the products' measured marks).
    virtual void MoveObjData(const Dbxy& pt) { (void)pt; }
    // Recomputes the box of the enabled workpieces and returns its centre.
    virtual Dbxy CalEnabledCenter() { return {}; }
    // Moves every mark area by the point minus the areas' centre.
    virtual void MoveAllAreaToTargetPt(const Dbxy& pt);
    virtual bool HasMark3() { return false; }
    virtual bool IsLocated(int productIdx) { (void)productIdx; return false; }
    virtual bool HasRealMarkPt1(int productIdx) { (void)productIdx; return false; }
    virtual void SelectAllComponents() {}
    virtual void UnselectAllComponents() {}

    // ---- Flows and the cutting program.
    // The machine's initialisation; true when it ran to its end.
    virtual bool InitDevice() { return false; }
    // The cutting program's name; empty when no program is open.
    virtual std::string GetProgramName() { return {}; }
    // Sets the common flows' stored offset point to (0, 0).
    virtual void ClearOffsetPt() {}
    virtual bool CameraCatchMark3(int productIdx) { (void)productIdx; return false; }
    virtual void CatchTwoMarkOfProduct(int productIdx) { (void)productIdx; }
    virtual void SetOffsetWorkPt(const Dbxy& pt) { (void)pt; }
    // Cuts the selected workpieces of the product; false when the cut failed or did not run.
    virtual bool CutProduct(int productIdx) { (void)productIdx; return false; }
    // Empties the global work-command list.
    virtual void ClearWorkCmdList() {}
    virtual void StartWorkTime() {}
    virtual void StopWorkTime() {}
};

// Not owned; nullptr restores the default.
void SetLineWork(CLineWork* pWork);
CLineWork& GetLineWork();
