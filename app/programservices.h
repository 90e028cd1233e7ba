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

// The display settings' arc density; the font list built at the end of the start.
class CProgramCoreServices : public CCoreServices {
public:
    int CirclePtCnt(double radius) override;
    void OnStartDone() override;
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
};

// The view's pick of a mark area. The placed workpieces keep the default (none) until the production line
// places any.
class CProgramEditorServices : public CEditorServices {
public:
    void PickMarkArea(const Dbxy& pt) override;
};

// The PCI I/O card of the motion layer; the common flows' offsets, stretch switch, special-object mode and
// cut speed; motor Z and the global command list for the laser's focus; the line's cutting track. Components
// and products keep their defaults until the placed workpieces are built.
class CProgramMarkingServices : public CMarkingServices {
public:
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
};

// The jogs and command lines as work runs of the command runner, each holding the device's working state.
class CProgramMotionServices : public CMotionServices {
public:
    // Speed, relative move and the bounded wait for standstill, on the calling thread.
    void RunJog(const CMotorJog& jog) override;
    // One run of all lines; bSingle: each line a run of its own, the next only after the last ended normally.
    void RunCmdLines(const std::vector<std::string>& lines, bool bSingle) override;
    // The line's automatic run.
    bool IsAutoRun() override;
};

// Products, marks, focus steps and the track alarm keep their defaults until the production line is built.
class CProgramFlowsServices : public CFlowsServices {};

// Installs the program's services into every library that reaches up; called once, before the modules start.
void InstallProgramServices();
