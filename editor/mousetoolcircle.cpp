/*
 * Circle tool built on the two-point tool. The first point adds a CObjCircle centred on the down
 * point. Each cursor move sets the radius to the cursor's distance from that centre and rebuilds
 * the circle, and typed values set the diameter and the side count directly. m_SideCnt is used
 * both by later cursor moves and by Finish, so a typed side count stays in force.
 */
#include "editor/mousetoolcircle.h"

#include "objects/globaldrawmgr.h"
#include "editor/mousetoolhost.h"
#include "objects/objcircle.h"

#include <cmath>

namespace {

const char* const kCenterPrompt = "_circle 指定圆的[圆心] ";
const char* const kSizePrompt = "_circle 指定圆的[直径] [边数]";
const char* const kMoveMsg = "圆[直径] ";

} // namespace

CMouseToolCircle::CMouseToolCircle() : CMouseToolTwoPoint(kCenterPrompt, kSizePrompt) {}

int CMouseToolCircle::NormalizeSides(double sides)
{
    const double quarters = std::trunc(sides / 4.0);
    // Example: 30 gives 7 quarters, so 28; 5 gives 1 and is raised to 4; -10 gives -2, also 4; NaN
    // fails the first test and becomes kMaxSides.
    if (!(quarters < kMaxSides / 4))
        return kMaxSides;
    if (!(quarters > 1.0))
        return 4;
    return static_cast<int>(quarters) * 4;
}

void CMouseToolCircle::TakeFirstPoint(const Dbxy& pt)
{
    SetDownPt(pt);
    AddObj(new CObjCircle);
    // Until values are typed, the circle uses the default side count of the circle parameters.
    RebuildCircle(CCirclePar().m_EdgeCnt);
}

void CMouseToolCircle::FollowCursor(CDrawContext* pDC, CPoint point)
{
    m_Radius = CalDistance(GetDownPt(), g_pGlobalDrawMgr->LogicPtToDbxy(point));
    if (!m_ObjList.IsEmpty())
        RedrawLastObj(pDC, [this] { RebuildCircle(m_SideCnt); });
    Host().ClearCmdMsg();
    Host().SetCmdMsg(kMoveMsg, FormatValue(2.0 * m_Radius), "");
}

void CMouseToolCircle::Finish()
{
    LogResult(FormatValue(2.0 * m_Radius), FormatCount(m_SideCnt));
    CommitObjs();
}

bool CMouseToolCircle::TakeTypedValues(const std::string& text)
{
    if (m_ObjList.IsEmpty())
        return false;
    double diameter = 0.0;
    double sides = kDefaultSides;
    // When only a diameter is typed, sides keeps its default. The input is refused when the parser
    // returns 0 or the diameter is not a finite positive number.
    if (ParseInputValue(text, &diameter, &sides) == 0 || !(diameter > 0.0) || !std::isfinite(diameter))
        return false;
    m_Radius = diameter / 2.0;
    m_SideCnt = NormalizeSides(sides);
    RebuildCircle(m_SideCnt);
    return true;
}

void CMouseToolCircle::RebuildCircle(int edgeCnt)
{
    CCirclePar par;
    par.m_CenterPt = GetDownPt();
    par.m_Radius = m_Radius;
    par.m_EdgeCnt = edgeCnt;
    static_cast<CObjCircle*>(m_ObjList.GetLastObj())->Creat(par);
}
