#pragma once
// What the track steps do with the machine and the work: the axes of the gantry and the tracks, the product
// the track locates and cuts, the placed workpieces, the camera flows and the cut. One object serves both
// tracks' step threads; only the holder of the gantry claim calls the catch and cut members.
//
// CLineWork itself is the machine's: it drives the axes through the motion card (speed set 1, an absolute move,
// the one axis wait of motion/axiswait.h, the motor's observers told) and reaches the placed workpieces, the
// products, the mark areas, the common flows and the cutting program. Edits of the drawing (its move, the
// workpieces' selection) run on the GUI thread while the step thread waits. Tests install fakes.
#include "core/geometry.h"

#include <optional>
#include <string>

class CLineWork {
public:
    virtual ~CLineWork() = default;

    // ---- Axes ("X", "X2", "Y").
    // The machine gate decides first, as the calling track (X and X2 are a track's own conveyor, Y is the
    // gantry's), then DriveAxisTo. NOTE: throws CExceptionMsg "<motor>电机移动失败!" when the gate refuses.
    void MoveAxis(const std::string& motor, double coord);
    // Speed set 1, absolute move to coord (mm), wait for the arrival, observers told. NOTE: throws CExceptionMsg
    // "<motor>电机移动失败!" when the card refuses, the axis comes to rest short of coord, does not stop in time,
    // or the program exits meanwhile; the axis is then stopped.
    virtual void DriveAxisTo(const std::string& motor, double coord);
    // The command position of the axis in mm; none for an unknown axis or a failed read.
    virtual std::optional<double> GetAxisCoord(const std::string& motor);
    // 0: motor "X" drives the platform's X, otherwise "X2".
    virtual void SetCurGpIdx(int idx);
    // False while the unloader stands on a track.
    virtual bool IsUnloaderSafe();

    // ---- Placed workpieces and products (product idx: the product manager's list, from 0).
    // True when the placed workpieces give exactly two locating marks.
    virtual bool HasTwoMarks();
    // The base point of the product (mm); (0, 0) for an unknown product.
    virtual Dbxy GetProductPos(int productIdx);
    // Moves the drawing onto the point (clears the products' measured marks). Runs on the GUI thread; the
    // caller waits for it.
    virtual void MoveObjData(const Dbxy& pt);
    // Recomputes the box of the enabled workpieces and returns its centre.
    virtual Dbxy CalEnabledCenter();
    // Moves every mark area by the point minus the areas' centre.
    virtual void MoveAllAreaToTargetPt(const Dbxy& pt);
    virtual bool HasMark3();
    // Located as the cut requires it: both marks measured, or no two marks and the flows cut without.
    virtual bool IsLocated(int productIdx);
    virtual bool HasRealMarkPt1(int productIdx);
    // The placed workpieces' selection; on the GUI thread, the caller waits.
    virtual void SelectAllComponents();
    virtual void UnselectAllComponents();

    // ---- Flows and the cutting program.
    // The machine's initialisation; true when it ran to its end.
    virtual bool InitDevice();
    // The cutting program's name; empty when no program is open.
    virtual std::string GetProgramName();
    // Sets the common flows' stored offset point to (0, 0).
    virtual void ClearOffsetPt();
    virtual bool CameraCatchMark3(int productIdx);
    virtual void CatchTwoMarkOfProduct(int productIdx);
    virtual void SetOffsetWorkPt(const Dbxy& pt);
    // Cuts the selected workpieces of the product; false when the cut failed or did not run.
    virtual bool CutProduct(int productIdx);
    // Empties the global work-command list, holding the device's working state (nothing while a run holds it).
    virtual void ClearWorkCmdList();
    // The work timer of the cutting cycle.
    virtual void StartWorkTime();
    virtual void StopWorkTime();
};

// Not owned; nullptr restores the default.
void SetLineWork(CLineWork* pWork);
CLineWork& GetLineWork();
