#pragma once
// What the drawing objects need of the layers above them: the pens (marking), the editor's start of the
// display settings and its trace simulation, the hatch generator, the undo history's circle edits and the
// mark areas' paint. The program installs its implementation before the modules start; until then (and in
// tests) the defaults hold.
#include "core/drawcontext.h"
#include "core/geometry.h"

#include <functional>
#include <string>
#include <vector>

class CObjCircle;
class CSequentialPoint;
struct CFillPar;

class CObjectsServices {
public:
    virtual ~CObjectsServices() = default;

    // Colour of pen idx, 0 to 99 (callers pass only such indices). Default: black.
    virtual COLORREF GetPenColor(int idx) { (void)idx; return RGB(0, 0, 0); }
    // Index of the current pen, 0 to 99, which new objects take. Default: 0.
    virtual int GetCurPenIdx() { return 0; }
    // Once the display settings have started (the pointer tool becomes current, the active view is fitted to
    // the work area). Default: nothing.
    virtual void OnDrawStart() {}
    // After every point a point list draws (the trace simulation's delay). Default: nothing.
    virtual void TraceStep() {}
    // Lays hatch lines over the box that lie inside the outlines (even-odd). Default: none, so a fill only
    // removes the old lines.
    virtual void CreateFill(const CFillPar& par, const DbRect& box, const std::vector<std::vector<Dbxy>>& outlines,
                            std::vector<CSequentialPoint>& fillLines)
    {
        (void)par; (void)box; (void)outlines; (void)fillLines;
    }
    // Records a page edit of a circle as an undo step (values before and after); true when the recorded step
    // has rebuilt the circle itself. Default: false, the edit is applied unrecorded.
    virtual bool RecordCircleEdit(CObjCircle& circle, double oldRadius, int oldEdgeCnt, double newRadius,
                                  int newEdgeCnt)
    {
        (void)circle; (void)oldRadius; (void)oldEdgeCnt; (void)newRadius; (void)newEdgeCnt;
        return false;
    }
    // True while the view's paint leaves the drawing objects out (the mark areas show their work data
    // instead). Default: false.
    virtual bool IsObjDrawSuppressed() { return false; }

    // ---- The placed workpieces (production), which the drawing's selection commands reach. Default: none.
    virtual void SelectAllWorkpieces() {}
    virtual void UnselectAllWorkpieces() {}
    virtual void InvertWorkpieceSelection() {}
    // Inverts the selection of every workpiece the box (mm) touches; true when any was touched.
    virtual bool SelectWorkpiecesInRect(const DbRect& rect) { (void)rect; return false; }
    // A drawing file was opened through its dialog; `name` is the file's name without folder and extension.
    // Default: nothing.
    virtual void OnDrawingFileOpened(const std::string& name, bool bDxf) { (void)name; (void)bDxf; }
    // Runs `change`, which replaces or saves the drawing through a file dialog, when the drawing may be replaced
    // now (it is what the line cuts), and keeps it so until `change` returns; false (the refusal shown, nothing
    // run) otherwise. Default: runs it.
    virtual bool RunWorkChange(const std::function<void()>& change)
    {
        change();
        return true;
    }
};

// Not owned; nullptr restores the defaults.
void SetObjectsServices(CObjectsServices* pServices);
CObjectsServices& GetObjectsServices();

// The colour of pen idx; black for an index outside 0 to 99 (a file can carry any number).
COLORREF GetObjPenColor(int idx);
