/*
 * Keeps a composite's children in one object list and passes records, drawing, hit tests,
 * selection, transforms and export on to them. The base and second point move and rotate with the
 * children. They are part of the undo coordinates, in the order GetTransformCoords writes and
 * SetTransformCoords reads.
 */
#include "objects/objcomposite.h"

#include "objects/objpline.h"

CObjComposite::CObjComposite(const CObjComposite& other)
    : CObjBase(other), m_BasePt(other.m_BasePt), m_SecondPt(other.m_SecondPt), m_Size(other.m_Size)
{
    other.m_ObjList.CloneObjTo(m_ObjList, false);
}

// Only the children are written, so the composite's own outline and fill lines are not in the
// record.
void CObjComposite::WriteData(std::vector<TaggedValue>& values) const
{
    m_ObjList.SaveObjList(values);
}

void CObjComposite::ReadData(const TaggedValueBlock& block)
{
    m_ObjList.LoadObjList(block);
}

void CObjComposite::DrawWithPen(CDrawContext* pDC, const CPen& pen)
{
    m_ObjList.Draw(pDC);
    DrawFillLines(pDC, pen);
}

bool CObjComposite::IsInRect(const DbRect& rect, bool bAllInside) const
{
    for (const Sptr<CObjBase>& obj : m_ObjList.GetObjVec())
        if (obj->IsInRect(rect, bAllInside))
            return true;
    return false;
}

void CObjComposite::SetSelected(bool b)
{
    CObjBase::SetSelected(b);
    for (const Sptr<CObjBase>& obj : m_ObjList.GetObjVec())
        obj->SetSelected(b);
}

void CObjComposite::Transform(const CTransformPar& par)
{
    // Only moves and rotations shift the two reference points; a mirror, stretch or other kind
    // leaves them where they were.
    if (par.m_Type == CTransformPar::MOVE) {
        const Dbxy offset(par.m_Offset_x, par.m_Offset_y);
        m_BasePt = m_BasePt + offset;
        m_SecondPt = m_SecondPt + offset;
    } else if (par.m_Type == CTransformPar::ROTATE) {
        const double angle = AngleToRadian(par.m_Angle);
        m_BasePt = RotatePoint(m_BasePt.x, m_BasePt.y, angle, par.m_BasePt.x, par.m_BasePt.y);
        m_SecondPt = RotatePoint(m_SecondPt.x, m_SecondPt.y, angle, par.m_BasePt.x, par.m_BasePt.y);
    }
    m_ObjList.TransformObj(par, -1);
    TransformFillLines(par);
}

void CObjComposite::GetTransformCoords(std::vector<Dbxy>& coords) const
{
    CObjBase::GetTransformCoords(coords);
    coords.push_back(m_BasePt);
    coords.push_back(m_SecondPt);
    for (const Sptr<CObjBase>& obj : m_ObjList.GetObjVec())
        obj->GetTransformCoords(coords);
}

void CObjComposite::SetTransformCoords(const std::vector<Dbxy>& coords, size_t& at)
{
    CObjBase::SetTransformCoords(coords, at);
    // With fewer than two coordinates left, the base point, second point and children keep their
    // values, and at stays where the base class left it.
    if (at > coords.size() || coords.size() - at < 2)
        return;
    m_BasePt = coords[at++];
    m_SecondPt = coords[at++];
    for (const Sptr<CObjBase>& obj : m_ObjList.GetObjVec())
        obj->SetTransformCoords(coords, at);
}

void CObjComposite::CollectPtData(std::vector<std::vector<Dbxy>>& data) const
{
    m_ObjList.CollectPtData(data, false);
}

void CObjComposite::GetLinesInRect(std::vector<DbLine>& lines, const DbRect& rect, bool bWithSnapPts) const
{
    (void)bWithSnapPts;
    // Children always report their snap points, whatever bWithSnapPts asks.
    for (const Sptr<CObjBase>& obj : m_ObjList.GetObjVec())
        obj->GetLinesInRect(lines, rect, true);
}

void CObjComposite::Update()
{
    // The children rebuilt here are then given the composite's selected state.
    ReCreat();
    if (IsSelected())
        m_ObjList.SelectAll();
    else
        m_ObjList.NotSelectAll();
}

void CObjComposite::SetBasePt(double x, double y)
{
    m_BasePt = Dbxy(x, y);
    // Example: size 10 and base (2, 3) put the second point at (12, 3).
    m_SecondPt = Dbxy(x + m_Size, y);
}

void CObjComposite::AddStrokePt(const CDataPoint& pt)
{
    // Each stroke thus becomes one polyline, running from its node up to the next node.
    if (pt.IsNode()) {
        auto* pLine = new CObjPline;
        pLine->AddPt(pt);
        m_ObjList.AddNewObj(pLine);
    } else {
        m_ObjList.AddPtToLastObj(pt);
    }
}
