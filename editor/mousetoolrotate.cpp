/*
 * The rotate tool stores the centre at the first click and a reference point 20 mm to its right.
 * Its angle is measured against that reference. Each mouse move previews the selection's box
 * turned by the current angle. Finish, reached through the base's EndOperation, turns the
 * selection through a single rotate command, only when the tool got past the first click.
 */
#include "editor/mousetoolrotate.h"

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

CMouseToolRotate::CMouseToolRotate() : CMouseToolTwoPoint(kCenterPrompt, kAnglePrompt) {}

double CMouseToolRotate::AngleTo(const Dbxy& pt) const
{
    // With the centre at (0,0) the reference is (20,0), so a cursor straight above the centre
    // gives 90.
    return RadianToAngle(CalIncludedAngle(m_Center, GetDownPt(), pt));
}

void CMouseToolRotate::TakeFirstPoint(const Dbxy& pt)
{
    m_Center = pt;
    SetDownPt(Dbxy(pt.x + kRefDistance, pt.y));
    // The preview box comes from the current selection and is taken at the centre click.
    SetTempRectFromSel();
}

void CMouseToolRotate::TakeSecondPoint(const Dbxy& pt)
{
    if (GetStep() != 1)
        return;
    m_Angle = AngleTo(pt);
    EndOperation();
}

void CMouseToolRotate::FollowCursor(CDrawContext* pDC, CPoint point)
{
    if (GetStep() != 1)
        return;
    // The preview shown by the last move is drawn again to erase it before the new angle is
    // applied.
    if (!IsFirstMove())
        DrawTempObj(pDC);
    m_Angle = AngleTo(g_pGlobalDrawMgr->LogicPtToDbxy(point));
    ApplyTransform(RotatePar(m_Center, m_Angle));
    DrawTempObj(pDC);
    SetFirstMove(false);
}

void CMouseToolRotate::Finish()
{
    // Without a centre nothing is rotated and no command is recorded.
    if (GetStep() != 1)
        return;
    LogResult(FormatValue(m_Angle));
    Sptr<CCommandBase> cmd(new CCommandRotato);
    cmd->SetTransformPar(RotatePar(m_Center, m_Angle));
    if (g_CommandStack.AddCommand(cmd))
        cmd->Execute();
}

bool CMouseToolRotate::TakeTypedValues(const std::string& text)
{
    double angle = 0.0;
    // Exactly one number is accepted; anything else leaves the tool waiting.
    if (ParseInputValue(text, &angle, nullptr) != 1)
        return false;
    m_Angle = angle;
    return true;
}
