/*
 * The two-point base runs the step-0 and step-1 flow for its tools. The first click calls
 * TakeFirstPoint and moves on to the second prompt. At step 1, mouse moves go to FollowCursor. A
 * second click, or typed values that TakeTypedValues accepts, reaches EndOperation, which calls
 * the tool's Finish before marking step 6.
 */
#include "editor/mousetooltwopoint.h"

#include "core/logmgr.h"
#include "objects/globaldrawmgr.h"
#include "editor/mousetoolhost.h"

CMouseToolTwoPoint::CMouseToolTwoPoint(const char* firstPrompt, const char* secondPrompt)
    : m_FirstPrompt(firstPrompt), m_SecondPrompt(secondPrompt)
{
    // The first prompt appears as soon as the tool is built.
    StartPrompt(firstPrompt);
}

void CMouseToolTwoPoint::OnLButtonDown(unsigned, CPoint point, CDrawContext*)
{
    const Dbxy pt = g_pGlobalDrawMgr->LogicPtToDbxy(point);
    if (!IsIdle()) {
        TakeSecondPoint(pt);
        return;
    }
    TakeFirstPoint(pt);
    // The first point is logged under the first prompt with its x and y.
    GetLog().LogDetail(m_FirstPrompt, FormatValue(pt.x), FormatValue(pt.y));
    Host().ClearCmdLine();
    Host().SetCmdPrompt(m_SecondPrompt);
    NextStep();
}

void CMouseToolTwoPoint::LogResult(const std::string& a, const std::string& b)
{
    GetLog().LogDetail(m_SecondPrompt, a, b);
    Host().ClearCmdLine();
}

void CMouseToolTwoPoint::TakeSecondPoint(const Dbxy&) { EndOperation(); }

void CMouseToolTwoPoint::OnLButtonUp(unsigned, CPoint, CDrawContext*) {}

void CMouseToolTwoPoint::OnMouseMove(unsigned, CPoint point, CDrawContext* pDC)
{
    if (!IsIdle())
        FollowCursor(pDC, point);
}

// Finish runs while the step is still 1, which is what the rotate tool's step check relies on.
void CMouseToolTwoPoint::EndOperation()
{
    Finish();
    SetStep(kStepFinished);
    CMouseTool::EndOperation();
}

bool CMouseToolTwoPoint::OnCmdLineInput(const std::string& text)
{
    // Values typed before the first point, or rejected by the tool, return false and leave the
    // tool unchanged.
    if (GetStep() != 1 || !TakeTypedValues(text))
        return false;
    EndOperation();
    return true;
}
