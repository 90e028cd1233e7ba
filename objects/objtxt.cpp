/*
 * Rebuilds a text object's characters from its composed GBK text and lays them out in a fixed
 * sequence. Each character is first created in the object's font, then all are scaled to the set
 * height and spaced. They are optionally mirrored and bent onto an arc, and finally moved and
 * turned onto the base point. Each step works on the boxes left by the one before, and the fill
 * runs last so that it follows the final outlines.
 */
#include "objects/objtxt.h"

#include "objects/objchar.h"

#include <cmath>
#include <numbers>

namespace {
CTransformPar MovePar(double dx, double dy)
{
    CTransformPar par;
    par.m_Type = CTransformPar::MOVE;
    par.m_Offset_x = dx;
    par.m_Offset_y = dy;
    return par;
}

CTransformPar RotatePar(const Dbxy& center, double degrees)
{
    CTransformPar par;
    par.m_Type = CTransformPar::ROTATE;
    par.m_BasePt = center;
    par.m_Angle = degrees;
    return par;
}
}  // namespace

// The copy rebuilds its characters at once, so they show the stepped serial numbers rather than
// the source's text.
CObjTxt::CObjTxt(const CObjTxt& other) : CObjString(other), m_FontPar(other.m_FontPar) { ReCreat(); }

void CObjTxt::CreatFill(CFillPar par)
{
    m_FillPar = par;
    // Stored fill lines are dropped, and the fill goes to every character, selected or not.
    m_FillLines.clear();
    m_ObjList.CreatFill(par, false);
}

void CObjTxt::ReCreat()
{
    m_ObjList.Clear();
    std::string text = ComposeGbkText();
    if (m_FontPar.m_bReverse)
        text = ReverseText(text);
    CreatChars(text);
    ScaleChars();
    SpaceChars();
    MirrorOutward();
    ArcChars();
    PlaceChars();
    CreatFill(m_FillPar);
}

std::string CObjTxt::ReverseText(const std::string& gbk)
{
    std::string out;
    const std::vector<std::string> chars = SplitGbkChars(gbk);
    for (auto it = chars.rbegin(); it != chars.rend(); ++it)
        out += *it;
    return out;
}

void CObjTxt::CreatChars(const std::string& gbk)
{
    CFontTypeMgr& fonts = GetFontTypeMgr();
    // The font manager's selection is restored after building, so callers keep their current font.
    const std::string savedType = fonts.GetCurTypeName();
    const std::string savedFont = fonts.GetCurFontName();
    fonts.SelectFont(m_FontType, m_FontName);
    for (const std::string& ch : SplitGbkChars(gbk)) {
        auto* pChar = new CObjChar(ch);
        pChar->CreatByFont();
        m_ObjList.AddNewObj(pChar);
    }
    fonts.SelectFont(savedType, savedFont);
}

void CObjTxt::ScaleChars()
{
    // Text of horizontal strokes only has no height: its width sets the scale instead.
    const DbSize size = m_ObjList.GetRect(false).GetSize();
    const double extent = !IsZero(size.h) ? size.h : size.w;
    if (IsZero(extent) || !std::isfinite(m_FontPar.m_CharHeight))
        return;
    // Example: an extent of 4 mm and a height of 2 mm give 0.5. A character centred at y 6, in
    // text centred at y 4, moves by (6 - 4)(0.5 - 1) = -1 and ends at 5.
    const double factor = m_FontPar.m_CharHeight / extent;
    const double commonY = m_ObjList.GetRect(false).GetCenterPt().y;
    CTransformPar par;
    par.m_Type = CTransformPar::CHAR_SCALE;
    par.m_Scale = factor;
    for (const Sptr<CObjBase>& ch : m_ObjList.GetObjVec()) {
        const double ownY = ch->GetRect().GetCenterPt().y;
        ch->Transform(par);
        // Each character shrinks about its own centre; in y it then moves as if scaled about the text's
        // common centre, so the characters keep their places on the baseline.
        ch->Transform(MovePar(0, (ownY - commonY) * (factor - 1)));
    }
}

void CObjTxt::SpaceChars()
{
    const double gap = m_FontPar.m_CharGap;
    std::vector<Sptr<CObjBase>>& chars = m_ObjList.GetObjVec();
    // Each character is placed from its predecessor after that one has moved, so the spacing
    // chains along the text; horizontal text keeps its y.
    for (size_t i = 1; i < chars.size(); ++i) {
        const DbRect p = chars[i - 1]->GetRect();
        const DbRect q = chars[i]->GetRect();
        const Dbxy pc = p.GetCenterPt(), qc = q.GetCenterPt();
        CTransformPar move;
        if (m_FontPar.m_GapType == 1)
            move = m_FontPar.m_bVertical ? MovePar(p.left - q.left, p.bottom - gap - q.top)
                                         : MovePar(p.right + gap - q.left, 0);
        else
            move = m_FontPar.m_bVertical ? MovePar(p.left - q.left, pc.y - gap - qc.y) : MovePar(pc.x + gap - qc.x, 0);
        chars[i]->Transform(move);
    }
}

void CObjTxt::MirrorOutward()
{
    if (!m_FontPar.m_bOutward)
        return;
    CTransformPar par;
    par.m_Type = CTransformPar::MIRROR;
    par.m_Axis = 1;
    par.m_BasePt = m_ObjList.GetRect(false).GetCenterPt();
    m_ObjList.TransformObj(par, -1);
}

void CObjTxt::ArcChars()
{
    const double r = m_FontPar.m_ArcRadius;
    // A radius of 0 or less (or not a number) has no circle: the text stays straight.
    if (!m_FontPar.m_bArcText || !(r > 0) || !std::isfinite(r))
        return;
    const Dbxy p0 = m_ObjList.GetRect(false).GetBottomCenterPt();
    const Dbxy center(p0.x, p0.y - r);
    const double circumference = 2 * std::numbers::pi * r;
    for (const Sptr<CObjBase>& ch : m_ObjList.GetObjVec()) {
        const DbRect box = ch->GetRect();
        const Dbxy q = box.GetBottomCenterPt();
        // The bottom-centre distance from p0 becomes an arc of the same length. For example, 5 mm
        // on radius 12 (circumference about 75.4) is about 23.9 degrees.
        const double angle = (p0.x - q.x) * 360.0 / circumference;
        const Dbxy onArc = RotatePoint(p0.x, p0.y, AngleToRadian(angle), center.x, center.y);
        // The character turns about its own centre by that angle, then its bottom centre moves
        // onto the arc point.
        ch->Transform(RotatePar(box.GetCenterPt(), angle));
        ch->Transform(MovePar(onArc.x - q.x, onArc.y - q.y));
    }
}

void CObjTxt::PlaceChars()
{
    const DbRect box = m_ObjList.GetRect(false);
    // The lower left of the laid-out box goes to the base point first, so the turn about the base
    // point leaves that corner in place.
    m_ObjList.TransformObj(MovePar(m_BasePt.x - box.left, m_BasePt.y - box.bottom), -1);
    const double angle = CalLineAngle(m_BasePt, m_SecondPt);
    if (angle != 0.0)
        m_ObjList.TransformObj(RotatePar(m_BasePt, angle), -1);
}
