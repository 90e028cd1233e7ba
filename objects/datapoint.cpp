/*
 * Transform applies one move, rotate, mirror or stretch record to a single point, measuring each
 * from the record's base point. HasCommonPt compares segment ends within IsEqual's tolerance.
 */
#include "objects/datapoint.h"

#include "objects/transformpar.h"

void CDataPoint::Transform(const CTransformPar& par)
{
    const Dbxy& base = par.m_BasePt;
    switch (par.m_Type) {
    case CTransformPar::MOVE:
        x += par.m_Offset_x;
        y += par.m_Offset_y;
        break;
    case CTransformPar::ROTATE: {
        const Dbxy pt = RotatePoint(x, y, AngleToRadian(par.m_Angle), base.x, base.y);
        x = pt.x;
        y = pt.y;
        break;
    }
    case CTransformPar::MIRROR:
        if (par.m_Axis == 0)
            x = x + (base.x - x) * 2;
        else
            y = y + (base.y - y) * 2;
        break;
    case CTransformPar::STRETCH:
        // A flat extent (a straight line across the stretch axis) has nothing to scale.
        if (par.m_SizeDiff == 0.0 || IsZero(par.m_OldSize))
            break;
        if (par.m_Axis == 0)
            x = x + par.m_SizeDiff * (x - base.x) / par.m_OldSize;
        else
            y = y + par.m_SizeDiff * (y - base.y) / par.m_OldSize;
        break;
    default:
        break;
    }
}

bool DbLine::HasCommonPt(const DbLine& other) const
{
    const auto same = [](const CDataPoint& a, const CDataPoint& b) {
        return IsEqual(a.GetPt().x, b.GetPt().x) && IsEqual(a.GetPt().y, b.GetPt().y);
    };
    // All four pairs of ends are checked, so the direction of either segment does not matter.
    return same(m_pt1, other.m_pt1) || same(m_pt1, other.m_pt2) || same(m_pt2, other.m_pt1)
        || same(m_pt2, other.m_pt2);
}
