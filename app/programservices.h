#pragma once
// The program's own implementations of the services interfaces through which the lower libraries reach the
// higher ones, and the one place that installs them. Each class answers by calling the modules above the
// interface's library directly.
#include "core/coreservices.h"
#include "editor/editorservices.h"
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

// The PCI I/O card of the motion layer and the line's cutting track. Components, products and flows keep
// their defaults until the flows and the placed workpieces are built.
class CProgramMarkingServices : public CMarkingServices {
public:
    bool IsPciCardInit() override;
    int GetPciOutPortState(bool bFirstBank) override;
    // The track that cuts; before any track has cut, track 1 (device-panel cuts keep track 1's offsets).
    int GetCurTrack() override;
};

// The line's automatic run. The jogs and command lines run directly on the motion card until the
// work-command runner is built.
class CProgramMotionServices : public CMotionServices {
public:
    bool IsAutoRun() override;
};

// Installs the program's services into every library that reaches up; called once, before the modules start.
void InstallProgramServices();
