#include "objects/objcircle.h"

#include "core/propertygrid.h"
#include "core/tipmsg.h"
#include "objects/globaldrawmgr.h"
#include "objects/objectsservices.h"
#include "objects/recordvalue.h"

#include <algorithm>
#include <cmath>

namespace {

// Whole-degree steps end where a full circle would have more than this many edges.
constexpr int kMaxWholeDegreeEdges = 360;
// Edge count when the automatic count is not positive (a damaged parameter file).
constexpr int kFallbackEdgeCnt = 3;
const char* const kRadiusCaption = "半径";
const char* const kDiameterCaption = "直径";
const char* const kEdgeCntCaption = "边数";

// Angle step in degrees: 360 / n in whole degrees, or 360.0 / n where that would be 0.
double EdgeStep(int n)
{
    return n <= kMaxWholeDegreeEdges ? static_cast<double>(kMaxWholeDegreeEdges / n) : 360.0 / n;
}

// Edge count of a circle: the parameters' own, or the display settings' count for the radius.
int EdgeCntOf(const CCirclePar& par)
{
    int n = par.m_EdgeCnt > 0 ? par.m_EdgeCnt : g_pGlobalDrawMgr->GetCirclePtCnt(par.m_Radius);
    if (n <= 0)
        n = kFallbackEdgeCnt;
    return std::min(n, kMaxArcPtCnt);
}

// Calls visit(i, angle) for each outline point of a circle of n edges, i from 0.
template <class Visit>
void WalkEdges(const CCirclePar& par, int n, Visit visit)
{
    const double step = EdgeStep(n);
    // Fractional steps stop a hair before the end angle, so that rounding never adds a point on it.
    const double end = n <= kMaxWholeDegreeEdges ? par.m_EndAngle : par.m_EndAngle - step * 1e-6;
    if (!std::isfinite(par.m_StartAngle) || !std::isfinite(end))
        return;
    for (long long i = 0;; ++i) {
        const double a = par.m_StartAngle + static_cast<double>(i) * step;
        if (!(a < end))
            break;
        visit(i, a);
    }
}

// The unit table of the outline of a circle of n edges.
const std::vector<Dbxy>& UnitOutline(const CCirclePar& par, int n)
{
    thread_local CUnitAngleTable s_Table;
    return s_Table.Get(n, par.m_StartAngle, par.m_EndAngle,
                       [&](auto visit) { WalkEdges(par, n, [&](long long, double a) { visit(a); }); });
}

} // namespace

size_t CObjCircle::PtCntOf(const CCirclePar& par)
{
    size_t cnt = 0;
    WalkEdges(par, EdgeCntOf(par), [&](long long, double) { ++cnt; });
    return par.m_bClosed && cnt > 0 ? cnt + 1 : cnt;
}

void CObjCircle::WriteData(std::vector<TaggedValue>& values) const
{
    CObjBase::WriteData(values);
    values.emplace_back(TAG_CIRCLE_RADIUS, m_PageRadius);
    values.emplace_back(TAG_CIRCLE_DIAMETER, m_PageDiameter);
    values.emplace_back(TAG_CIRCLE_EDGE_CNT, m_PageEdgeCnt);
}

void CObjCircle::ReadData(const TaggedValueBlock& block)
{
    CObjBase::ReadData(block);
    FindRecordValue(block, TAG_CIRCLE_RADIUS, m_PageRadius);
    FindRecordValue(block, TAG_CIRCLE_DIAMETER, m_PageDiameter);
    FindRecordValue(block, TAG_CIRCLE_EDGE_CNT, m_PageEdgeCnt);
    SetStoredPar(m_PageRadius, m_PageDiameter, m_PageEdgeCnt);
}

CPropertyGridProperty* CObjCircle::CreatSpecialProperty(CModule* pOwner)
{
    auto* pGroup = new CPropertyGridProperty("特殊属性");
    AddSpecialParam(pGroup, pOwner, m_PageRadius, kRadiusCaption, "圆的半径(单位:mm)");
    AddSpecialParam(pGroup, pOwner, m_PageDiameter, kDiameterCaption, "圆的直径(单位:mm)");
    AddSpecialParam(pGroup, pOwner, m_PageEdgeCnt, kEdgeCntCaption, "圆的边数(最少3条)(单位:mm)");
    return pGroup;
}

bool CObjCircle::CheckSpecialProperty()
{
    const char* pBad = nullptr;
    if (m_PageRadius != m_Radius && !IsPageSize(2.0 * m_PageRadius))
        pBad = kRadiusCaption;
    else if (m_PageDiameter != m_Diameter && !IsPageSize(m_PageDiameter))
        pBad = kDiameterCaption;
    else if (m_PageEdgeCnt != m_EdgeCnt && !kEdgeCntRange.Contains(m_PageEdgeCnt))
        pBad = kEdgeCntCaption;
    if (!pBad)
        return true;
    SetPagePar(m_Radius, m_Diameter, m_EdgeCnt);
    ShowInvalidParMsg(pBad);
    return false;
}

void CObjCircle::OnSpecialPropertyChanged()
{
    if (IsEqual(m_PageRadius, m_Radius) && m_PageEdgeCnt == m_EdgeCnt && IsEqual(m_PageDiameter, m_Diameter))
        return;
    if (!IsEqual(m_PageDiameter, m_Diameter))
        m_PageRadius = m_PageDiameter / 2.0;
    if (GetObjectsServices().RecordCircleEdit(*this, m_Radius, m_EdgeCnt, m_PageRadius, m_PageEdgeCnt))
        return;  // the recorded command has rebuilt the circle
    ReCreat(m_PageRadius, m_PageEdgeCnt);
}

void CObjCircle::CreatByDiameter(double diameter, int edgeCnt)
{
    CCirclePar par;
    par.m_Radius = diameter / 2.0;
    par.m_EdgeCnt = edgeCnt;
    Creat(par);
}

void CObjCircle::Creat(const CCirclePar& par)
{
    const double r = par.m_Radius;
    const int n = EdgeCntOf(par);
    ClearPts();
    m_Radius = m_PageRadius = r;
    m_Diameter = m_PageDiameter = 2.0 * r;
    m_EdgeCnt = m_PageEdgeCnt = n;

    const Dbxy c = par.m_CenterPt;
    const std::vector<Dbxy>& unit = UnitOutline(par, n);
    m_PtList.Reserve(static_cast<int>(unit.size()) + (par.m_bClosed ? 1 : 0));
    const bool bCentreOnly = IsZero(r);
    for (size_t i = 0; i < unit.size(); ++i) {
        const Dbxy pt = bCentreOnly ? c : Dbxy(c.x + r * unit[i].x, c.y + r * unit[i].y);
        AddPt(CDataPoint(pt, i == 0));
    }
    if (par.m_bClosed && !m_PtList.IsEmpty())
        AddPt(CDataPoint(GetFirstPt()));
    AddCatchPt(CDataPoint(c, true));
}

void CObjCircle::ReCreat(double radius, int edgeCnt)
{
    CCirclePar par;
    // The centre snap point is the true centre; the box centre of an outline whose whole-degree steps do not
    // divide 360 evenly lies beside it, and rebuilding about it would move the circle at every edit.
    const CSequentialPoint& catchPts = GetCatchPtList();
    par.m_CenterPt = catchPts.IsEmpty() ? GetRect().GetCenterPt() : catchPts.GetFirstPt();
    par.m_Radius = radius;
    par.m_EdgeCnt = edgeCnt;
    Creat(par);
}

void CObjCircle::SetStoredPar(double radius, double diameter, int edgeCnt)
{
    SetPagePar(radius, diameter, edgeCnt);
    m_Radius = radius;
    m_Diameter = diameter;
    m_EdgeCnt = edgeCnt;
}

void CObjCircle::SetPagePar(double radius, double diameter, int edgeCnt)
{
    m_PageRadius = radius;
    m_PageDiameter = diameter;
    m_PageEdgeCnt = edgeCnt;
}
