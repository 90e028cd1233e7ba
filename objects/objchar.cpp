/*
 * Turns a glyph's stroke points into polyline children and scales the character about its own
 * centre; any other transform acts as on a composite.
 */
#include "objects/objchar.h"

#include "objects/objpline.h"

void CObjChar::Transform(const CTransformPar& par)
{
    if (par.m_Type == CTransformPar::CHAR_SCALE)
        ScaleAboutCenter(par.m_Scale);
    else
        CObjComposite::Transform(par);
}

// Stretches about the box centre, width first and then height, each by size × factor − size, with
// both sizes taken from the box before either stretch; a 10 × 4 box at factor 1.5 gives
// differences 5 and 2, so the box becomes 15 × 6.
void CObjChar::ScaleAboutCenter(double factor)
{
    const DbRect box = GetRect();
    const DbSize size = box.GetSize();
    CTransformPar stretch;
    stretch.m_Type = CTransformPar::STRETCH;
    stretch.m_BasePt = box.GetCenterPt();
    stretch.m_Axis = 0;
    stretch.m_OldSize = size.w;
    stretch.m_SizeDiff = size.w * factor - size.w;
    m_ObjList.TransformObj(stretch, -1);
    stretch.m_Axis = 1;
    stretch.m_OldSize = size.h;
    stretch.m_SizeDiff = size.h * factor - size.h;
    m_ObjList.TransformObj(stretch, -1);
}

void CObjChar::CreatByFont()
{
    CStrokePtList pts;
    GetFontTypeMgr().GetCharPts(m_Char, pts);
    CreatByPts(pts);
}

void CObjChar::CreatByPts(const CStrokePtList& pts)
{
    if (pts.size() >= 2) {
        // A trailing node would start a stroke with no further points, so it is dropped.
        const size_t cnt = pts.back().second ? pts.size() - 1 : pts.size();
        for (size_t i = 0; i < cnt; ++i)
            AddStrokePt(CDataPoint(pts[i].first.x, pts[i].first.y, pts[i].second));
    } else {
        auto* pSquare = new CObjPline;
        pSquare->CreatRectByEdges(0, 100, 100, 0);
        m_ObjList.AddNewObj(pSquare);
    }
    m_ObjList.DelInvalidObj();
}
