/*
 * The base context keeps the pen, brush, raster mode and text colour as state. The recording
 * context stores each drawing call together with the state in effect, and Segments turns the
 * recording back into line segments.
 */
#include "core/drawcontext.h"

CPen CDrawContext::SelectPen(const CPen& pen)
{
    CPen old = m_Pen;
    // An unchanged pen returns early, so OnLineStyleChanged is not called for it; SetROP2 has no
    // such check and calls it on every use.
    if (pen == old)
        return old;
    m_Pen = pen;
    OnLineStyleChanged();
    return old;
}

CBrush CDrawContext::SelectBrush(const CBrush& brush)
{
    CBrush old = m_Brush;
    m_Brush = brush;
    return old;
}

int CDrawContext::SetROP2(int mode)
{
    int old = m_Rop;
    m_Rop = mode;
    OnLineStyleChanged();
    return old;
}

COLORREF CDrawContext::SetTextColor(COLORREF color)
{
    COLORREF old = m_TextColor;
    m_TextColor = color;
    return old;
}

void CRecordingDC::Add(CDrawOp::Kind kind, std::vector<CPoint> pts, std::string text, COLORREF color)
{
    // Each op copies the pen, brush and raster mode in effect at the call, so later selections do
    // not change what was recorded.
    m_Ops.push_back(CDrawOp{kind, std::move(pts), std::move(text), m_Pen, m_Brush, m_Rop, color});
}

void CRecordingDC::MoveTo(int x, int y) { Add(CDrawOp::MoveTo, {{x, y}}); }
void CRecordingDC::LineTo(int x, int y) { Add(CDrawOp::LineTo, {{x, y}}); }
void CRecordingDC::Polyline(const std::vector<CPoint>& pts) { Add(CDrawOp::Polyline, pts); }
void CRecordingDC::Rectangle(const CRect& r) { Add(CDrawOp::Rectangle, {{r.left, r.top}, {r.right, r.bottom}}); }
void CRecordingDC::Ellipse(const CRect& r) { Add(CDrawOp::Ellipse, {{r.left, r.top}, {r.right, r.bottom}}); }
void CRecordingDC::FillSolidRect(const CRect& r, COLORREF color)
{
    Add(CDrawOp::FillRect, {{r.left, r.top}, {r.right, r.bottom}}, {}, color);
}
void CRecordingDC::TextOut(int x, int y, const std::string& text) { Add(CDrawOp::Text, {{x, y}}, text, m_TextColor); }

std::vector<std::pair<CPoint, CPoint>> CRecordingDC::Segments() const
{
    std::vector<std::pair<CPoint, CPoint>> segs;
    // The current point starts at the origin, so a LineTo before any MoveTo runs from (0,0);
    // polylines leave the current point unchanged.
    CPoint cur;
    for (const CDrawOp& op : m_Ops) {
        if (op.m_Kind == CDrawOp::MoveTo) {
            cur = op.m_Pts[0];
        } else if (op.m_Kind == CDrawOp::LineTo) {
            segs.emplace_back(cur, op.m_Pts[0]);
            cur = op.m_Pts[0];
        } else if (op.m_Kind == CDrawOp::Polyline) {
            for (size_t i = 1; i < op.m_Pts.size(); ++i)
                segs.emplace_back(op.m_Pts[i - 1], op.m_Pts[i]);
        }
    }
    return segs;
}
