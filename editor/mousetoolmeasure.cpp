/*
 * Implements the measure tool as a two-click cycle. The first click stores the down point and
 * prompts for the second. The second click logs the results, clears the points and returns to step
 * 0. At step 1, mouse moves draw the rubber line and show the distance. Esc during a measurement
 * ends the tool at step 6.
 */
#include "editor/mousetoolmeasure.h"

#include "core/logmgr.h"
#include "objects/globaldrawmgr.h"
#include "editor/mousetoolhost.h"
#include "editor/xordrawline.h"

namespace {

const char* const kFirstPrompt = "_measure 指定第一点";
const char* const kSecondPrompt = "_measure 指定第二点";
const char* const kMoveMsg = "测量[距离]";

} // namespace

CMouseToolMeasure::CMouseToolMeasure() { StartPrompt(kFirstPrompt); }

void CMouseToolMeasure::OnLButtonDown(unsigned, CPoint point, CDrawContext*)
{
    const Dbxy pt = g_pGlobalDrawMgr->LogicPtToDbxy(point);
    if (IsIdle()) {
        SetDownPt(pt);
        GetLog().LogValues(kFirstPrompt, "", "", pt.x, pt.y);
        Host().ClearCmdLine();
        Host().SetCmdPrompt(kSecondPrompt);
        NextStep();
        return;
    }
    // At step 6, after Esc, clicks do nothing.
    if (GetStep() != 1)
        return;
    LogMeasurement(pt);
    // The points are cleared and the step is back to 0, so the next click is a new first point.
    ClearPts();
    SetStep(kStepIdle);
}

void CMouseToolMeasure::LogMeasurement(const Dbxy& p2)
{
    const Dbxy p1 = GetDownPt();
    const Dbxy origin;
    CLogMgr& log = GetLog();
    log.LogValues(kSecondPrompt, "", "", p2.x, p2.y);
    m_Distance = CalDistance(p1, p2);
    log.LogValue("_measure [距离]", "", m_Distance);
    log.LogValues("_measure [x 偏移量] [y 偏移量]", "", "", p2.x - p1.x, p2.y - p1.y);
    // Runs from p2 back to p1, opposite to the logged offsets: p1 (0, 0) and p2 (10, 0) give
    // offsets (10, 0) and the direction of -X.
    log.LogValue("_measure [角度]", "", CalLineAngle(p2, p1));
    log.LogValue("_measure [原点角度]", "", CalLineAngle(p2, origin));
    log.LogValue("_measure [原点角度]", "", CalLineAngle(p1, origin));
}

void CMouseToolMeasure::OnLButtonUp(unsigned, CPoint, CDrawContext*) {}

void CMouseToolMeasure::OnMouseMove(unsigned, CPoint point, CDrawContext* pDC)
{
    if (GetStep() != 1)
        return;
    // Moves the rubber line from the down point to the cursor using the measure pen.
    MoveRubberLine(*this, pDC, g_pGlobalDrawMgr->GetMeasurePen(), GetDownPt(), point);
    m_Distance = CalDistance(GetDownPt(), g_pGlobalDrawMgr->LogicPtToDbxy(point));
    Host().SetCmdMsg(kMoveMsg, FormatValue(m_Distance), "");
}

void CMouseToolMeasure::OnEscape()
{
    // At step 0 Esc leaves the tool as it is.
    if (GetStep() == 1)
        EndOperation();
}

void CMouseToolMeasure::EndOperation()
{
    Host().ClearCmdLine();
    CMouseTool::EndOperation();
    // Step 6 is set after the base ending, and it leaves the click and move handlers with nothing
    // to do.
    SetStep(kStepFinished);
}
