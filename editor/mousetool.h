#pragma once
// Base of the interactive tools of the drawing view. The tool holder (CMouseToolMgr) hands each mouse event
// to the current tool with the cursor in logical units and a device context of the view. A tool counts the
// points it has taken (its step), keeps the objects it made and has not yet committed, and can drag an XOR
// preview of the selection's box around. User-interface thread only.
#include "core/drawcontext.h"
#include "core/geometry.h"
#include "objects/objlist.h"
#include "objects/objpline.h"

#include <string>

class CMouseToolHost;
class CTransformPar;

// Mouse-message key flags; the tools read only the left button.
constexpr unsigned MK_LBUTTON = 0x0001;
constexpr unsigned MK_RBUTTON = 0x0002;

class CMouseTool {
public:
    // Steps: 0 idle, 1 to 5 the number of points taken, 6 finished.
    static constexpr int kStepIdle = 0;
    static constexpr int kStepLast = 5;
    static constexpr int kStepFinished = 6;

    CMouseTool();
    CMouseTool(const CMouseTool&) = delete;
    CMouseTool& operator=(const CMouseTool&) = delete;
    virtual ~CMouseTool();

    // ---- Virtual operations, in slot order. Points are logical units.
    // Base: down point := the point in mm.
    virtual void OnLButtonDown(unsigned nFlags, CPoint point, CDrawContext* pDC);
    // Base: EndOperation.
    virtual void OnLButtonUp(unsigned nFlags, CPoint point, CDrawContext* pDC);
    // Base: the view's cancel action, so a right click cancels like Esc.
    virtual void OnRButtonDown(unsigned nFlags, CPoint point, CDrawContext* pDC);
    virtual void OnRButtonUp(unsigned nFlags, CPoint point, CDrawContext* pDC);
    virtual void OnMouseMove(unsigned nFlags, CPoint point, CDrawContext* pDC);
    // Base: drops the created objects, then EndOperation.
    virtual void OnEscape();
    // Base: down and last point (0, 0), first-move flag set, the container's objects being drawn forgotten.
    virtual void EndOperation();
    // A value typed on the command line; true when the tool took it. Base: false.
    virtual bool OnCmdLineInput(const std::string& text);
    // A single-use tool is replaced by the pointer once it is finished.
    virtual bool IsOneShot() const { return false; }
    virtual void DragTo(const Dbxy& basePt, const Dbxy& curPt);
    // The view is about to paint everything afresh, which removes whatever the tool drew in XOR: the tool
    // must not erase it again. Base: the preview counts as gone (first-move flag set, no last point), and
    // the object under construction counts as painted in its own pen (unless it has no extent yet).
    virtual void OnViewPaint();

    // ---- Created objects.
    // Takes ownership; the object joins the created list and the container's list of objects being drawn.
    void AddObj(CObjBase* pObj);
    // One creation command for the created objects (nothing when there are none); the list is emptied.
    void CommitObjs();
    CObjList& GetObjList() { return m_ObjList; }

    // ---- Steps and points.
    void NextStep();  // 0 -> 1 -> ... -> 5, then stays 5
    int GetStep() const { return m_Step; }
    bool IsFinished() const { return m_Step == kStepFinished; }
    bool IsIdle() const { return m_Step == kStepIdle; }
    void SetDownPt(const CPoint& point);
    void SetDownPt(const Dbxy& pt) { m_DownPt = pt; }
    Dbxy GetDownPt() const { return m_DownPt; }  // mm
    bool HasLastPt() const { return !(m_LastPt == CPoint{}); }
    void SetLastPt(const CPoint& point) { m_LastPt = point; }
    CPoint GetLastPt() const { return m_LastPt; }
    void ClearPts();
    bool IsFirstMove() const { return m_bFirstMove; }

    // ---- XOR preview of the selection's box.
    // Source outline := the closed rectangle of the selection's box.
    void SetTempRectFromSel();
    // Preview := the source outline transformed by par.
    void ApplyTransform(const CTransformPar& par);
    // The preview with the selection pen in R2_XORPEN; drawing it twice erases it.
    void DrawTempObj(CDrawContext* pDC);
    const CObjPline& GetTempObj() const { return m_TempObj2; }
    // Offsets of the preview (mm) from where it was taken.
    double GetDx() const { return m_dx; }
    double GetDy() const { return m_dy; }

protected:
    void SetStep(int step) { m_Step = step; }
    void SetFirstMove(bool b) { m_bFirstMove = b; }
    // The holder's window host (view and command line).
    static CMouseToolHost& Host();
    // The command line cleared, the prompt set, the hook called (the tools' constructors).
    static void StartPrompt(const std::string& prompt);
    // Values as the command line and the log show them: "%lf", "%ld".
    static std::string FormatValue(double value);
    static std::string FormatCount(long count);
    // Rebuilds the object under construction (the last created one) and shows it again: its XOR image, if
    // any, is erased first. After a repaint, which drew it in its own pen where XOR cannot erase it, the view
    // is repainted instead.
    template <class F>
    void RedrawLastObj(CDrawContext* pDC, F rebuild)
    {
        if (m_LastObjShown == SHOWN_XOR)
            m_ObjList.XorDrawLastObj(pDC);
        rebuild();
        if (m_LastObjShown == SHOWN_PAINTED) {
            RequestRepaint();
            return;
        }
        m_ObjList.XorDrawLastObj(pDC);
        m_LastObjShown = SHOWN_XOR;
    }
    // Takes the object under construction off the screen.
    void EraseLastObj(CDrawContext* pDC);
    // Offsets of the cursor from a base point, with a rubber line from the base point and the preview moved by
    // them: the previous preview and rubber line erased; offsets := cursor - basePt (mm); both drawn again.
    void FollowOffset(CDrawContext* pDC, const Dbxy& basePt, CPoint point);

    CObjList m_ObjList;       // made or copied, not yet handed to the undo history
    int m_Step = kStepIdle;
    Dbxy m_DownPt;            // mm
    CPoint m_LastPt;          // logical; (0, 0) counts as none
    bool m_bFirstMove = true; // no preview on the screen yet
    CObjPline m_TempObj;      // source outline, in no list
    CObjPline m_TempObj2;     // preview outline, in no list
    double m_dx = 0.0;        // mm, offsets of the preview
    double m_dy = 0.0;        // mm
    // How the screen shows the object under construction.
    enum Shown { SHOWN_NONE, SHOWN_XOR, SHOWN_PAINTED };
    Shown m_LastObjShown = SHOWN_NONE;

private:
    static void RequestRepaint();
};
