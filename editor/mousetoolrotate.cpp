#include "editor/mousetoolrotate.h"

#include "core/logmgr.h"
#include "objects/commandstack.h"
#include "objects/commandtransform.h"
#include "objects/globaldrawmgr.h"
#include "editor/mousetoolhost.h"
#include "objects/transformpar.h"

namespace {

const char* const kCenterPrompt = "_rotato指定旋转中心";
const char* const kAnglePrompt = "_rotato 指定旋转的[角度]";

CTransformPar RotatePar(const Dbxy& center, double angle)
{
    CTransformPar par;
    par.m_Type = CTransformPar::ROTATE;
    par.m_BasePt = center;
    par.m_Angle = angle;
    return par;
}

} // namespace

CMouseToolRotate::CMouseToolRotate() { StartPrompt(kCenterPrompt); }

double CMouseToolRotate::AngleTo(const Dbxy& pt) const
{
    return RadianToAngle(CalIncludedAngle(m_Center, GetDownPt(), pt));
}

void CMouseToolRotate::OnLButtonDown(unsigned, CPoint point, CDrawContext*)
{
    const Dbxy pt = g_pGlobalDrawMgr->LogicPtToDbxy(point);
    if (IsIdle()) {
        m_Center = pt;
        SetDownPt(Dbxy(pt.x + kRefDistance, pt.y));
        GetLog().LogDetail(kCenterPrompt, FormatValue(pt.x), FormatValue(pt.y));
        Host().ClearCmdLine();
        Host().SetCmdPrompt(kAnglePrompt);
        NextStep();
        SetTempRectFromSel();
        return;
    }
    if (GetStep() != 1)
        return;
    m_Angle = AngleTo(pt);
    EndOperation();
}

void CMouseToolRotate::OnLButtonUp(unsigned, CPoint, CDrawContext*) {}

void CMouseToolRotate::OnMouseMove(unsigned, CPoint point, CDrawContext* pDC)
{
    if (GetStep() != 1)
        return;
    if (!IsFirstMove())
        DrawTempObj(pDC);
    m_Angle = AngleTo(g_pGlobalDrawMgr->LogicPtToDbxy(point));
    ApplyTransform(RotatePar(m_Center, m_Angle));
    DrawTempObj(pDC);
    SetFirstMove(false);
}

void CMouseToolRotate::EndOperation()
{
    if (GetStep() == 1) {
        GetLog().LogDetail(kAnglePrompt, FormatValue(m_Angle));
        Host().ClearCmdLine();
        Sptr<CCommandBase> cmd(new CCommandRotato);
        cmd->SetTransformPar(RotatePar(m_Center, m_Angle));
        if (g_CommandStack.AddCommand(cmd))
            cmd->Execute();
    }
    CMouseTool::EndOperation();
    SetStep(kStepFinished);
}

bool CMouseToolRotate::OnCmdLineInput(const std::string& text)
{
    if (GetStep() != 1)
        return false;
    double angle = 0.0;
    if (ParseInputValue(text, &angle, nullptr) != 1)
        return false;
    m_Angle = angle;
    EndOperation();
    return true;
}
