/*
 * Draws the top and left ruler bands over the active view and the cursor mark on them. DrawRuler
 * fills both bands, writes the numbers, draws each band's inner edge and the ticks, then the
 * corner square, and puts back the pen and brush it replaced. Every distance is measured from the
 * middle of the logical extent, so millimetre 0 sits at the drawing's centre and each distance is
 * drawn on both sides of it. The band width, font height and character advance are pixel counts
 * that the view converts, and the zoom decides which ticks and numbers appear.
 */
#include "editor/ruler.h"

#include "core/propertie.h"
#include "platform/system/uiservices.h"
#include "objects/globaldrawmgr.h"
#include "editor/viewmodel.h"

#include <string>

CRuler* g_pRuler = new CRuler;

namespace {

constexpr const char* kFontFace = "华文中宋";
constexpr CPen kBlackPen{PS_SOLID, 0, 0x000000};
constexpr CBrush kBandBrush{false, CRuler::kBandColor};

// Without the draw manager a fixed extent is used, so the ruler helpers still have an origin to
// measure from.
CPoint LogicExtent() { return g_pGlobalDrawMgr ? g_pGlobalDrawMgr->GetLogicExtent() : CPoint{15000000, 8000000}; }

// The ruler origin: millimetre 0 on both rulers is the middle of the logical extent, not the
// view's corner.
CPoint LogicCenter() { return {LogicExtent().x / 2, LogicExtent().y / 2}; }

// Inclusive at both ends, so a tick or number lying exactly on the visible rect's edge is still
// drawn.
bool InRange(int v, int lo, int hi) { return v >= lo && v <= hi; }

}  // namespace

CPropertyGridProperty* CRuler::CreatePropertyGroup()
{
    auto* pGroup = new CPropertyGridProperty("标尺");
    AddParam(pGroup, g_DrawPropertieMap, this, "LogMgr", "m_bDrawRuler", m_bDrawRuler, "显示标尺",
             "是否显示辅助标尺(最小单位: mm)", 0);
    return pGroup;
}

void CRuler::OnParamChanged() { GetUiServices().RefreshView(); }

int CRuler::GetTickLength(int k, double zoom, int thickness)
{
    // Example with thickness 60 at zoom 0.002: k 20 gives 30, k 5 gives 30, k 3 gives 15; at zoom
    // 0.0001 every k gives 0.
    if (k % 10 == 0)
        return zoom > 0.000151 ? (zoom > 0.000576 ? thickness / 2 : thickness / 3) : 0;
    if (k % 5 == 0)
        return zoom > 0.000369 ? thickness / 2 : 0;
    return zoom > 0.001126 ? thickness / 4 : 0;
}

int CRuler::GetNumberStepMm(double zoom)
{
    // The smallest step whose numbers stand at least 40 pixels apart.
    int step = 100;
    // Candidates run from large to small, so the last one that passes is the smallest; if none
    // passes the step stays 100. Pixels per millimetre are kMmUnits * zoom: at zoom 0.001, 5 mm is
    // 50 px and passes but 1 mm is 10 px and fails, so the step is 5.
    for (int candidate : {50, 10, 5, 1}) {
        if (candidate * kMmUnits * zoom >= 40.0)
            step = candidate;
    }
    // Example: at zoom 0.00009, 50 mm is 45 px, so the step is 50, and the factor 20 makes it 1000
    // mm.
    return zoom > 0.000097 ? step : step * 20;
}

void CRuler::DrawRuler(CDrawContext* pDC)
{
    CViewModel* pView = GetActiveView();
    if (!m_bDrawRuler || !pView)
        return;
    CRect r = pView->GetClientLogicRect();
    // Band width in logical units at the current zoom, so the band keeps kThicknessPx on screen.
    int t = pView->PixelsToLogic(kThicknessPx);
    double zoom = pView->GetZoom();
    CPoint c = LogicCenter();
    // The caller's pen and brush are kept and selected back at the end.
    CPen oldPen = pDC->SelectPen(kBlackPen);
    CBrush oldBrush = pDC->SelectBrush(kBandBrush);
    // Bands come first, so the numbers, edge lines and ticks drawn afterwards lie on top of them.
    DrawBands(pDC, r, t);
    DrawNumbers(pDC, r, c, zoom);
    CPoint extent = LogicExtent();
    // The inner edges run across the whole logical extent, not only the visible rect.
    pDC->MoveTo(0, r.top + t);
    pDC->LineTo(extent.x, r.top + t);
    pDC->MoveTo(r.left + t, 0);
    pDC->LineTo(r.left + t, extent.y);
    DrawTicks(pDC, r, c, t, zoom);
    // The corner square is drawn last, over the ends of both bands.
    pDC->Rectangle({r.left, r.top, r.left + t, r.top + t});
    pDC->SelectBrush(oldBrush);
    pDC->SelectPen(oldPen);
}

void CRuler::DrawBands(CDrawContext* pDC, const CRect& r, int t)
{
    CPoint extent = LogicExtent();
    pDC->Rectangle({0, r.top, extent.x, r.top + t});
    pDC->Rectangle({r.left, 0, r.left + t, extent.y});
}

void CRuler::DrawNumbers(CDrawContext* pDC, const CRect& r, CPoint c, double zoom)
{
    CViewModel* pView = GetActiveView();
    double height = pView->PixelsToLogic(kFontHeightPx);
    double advance = pView->PixelsToLogic(kCharAdvancePx);
    int stepMm = GetNumberStepMm(zoom);
    COLORREF oldColor = pDC->SetTextColor(0x000000);
    CLogFont oldFont = SelectRulerFont(pDC, height, 0.0, kFontFace);
    // The loop walks outward by stepMm while the distance stays below the origin's own coordinate,
    // and only the positions inside the visible rect are drawn. At mm 0 both candidates are the
    // origin, so 0 is written twice at the same spot.
    for (int mm = 0; mm * kMmUnits < c.x; mm += stepMm) {
        for (int x : {c.x + mm * kMmUnits, c.x - mm * kMmUnits}) {
            if (InRange(x, r.left, r.right))
                DrawRulerNumber(pDC, mm, x, r.top, advance, true);
        }
    }
    // The vertical numbers use the same face turned 90 degrees. The font returned here is dropped,
    // because the font saved by the first call is the one restored.
    SelectRulerFont(pDC, height, 90.0, kFontFace);
    for (int mm = 0; mm * kMmUnits < c.y; mm += stepMm) {
        for (int y : {c.y - mm * kMmUnits, c.y + mm * kMmUnits}) {
            if (InRange(y, r.top, r.bottom))
                DrawRulerNumber(pDC, mm, r.left, y, advance, false);
        }
    }
    // The font is restored only when the context takes fonts, which is also the only case in which
    // SelectRulerFont changed it.
    if (auto* pFonts = dynamic_cast<CFontContext*>(pDC))
        pFonts->SelectFont(oldFont);
    pDC->SetTextColor(oldColor);
}

void CRuler::DrawTicks(CDrawContext* pDC, const CRect& r, CPoint c, int t, double zoom)
{
    for (int k = 0; k * kMmUnits < c.x; ++k) {
        int len = GetTickLength(k, zoom, t);
        if (len > 0)
            DrawTick(pDC, r, c, t, k * kMmUnits, len);
    }
    // Tenth-millimetre ticks, a sixth of the band long, appear only above zoom 0.006711; they also
    // pass over the positions the millimetre loop already drew.
    if (zoom <= 0.006711)
        return;
    for (int d = 0; d < c.x; d += kMmUnits / 10)
        DrawTick(pDC, r, c, t, d, t / 6);
}

// The tick at distance d on both sides of the origin, on both rulers, where the visible area shows it.
void CRuler::DrawTick(CDrawContext* pDC, const CRect& r, CPoint c, int t, int d, int len)
{
    for (int x : {c.x + d, c.x - d}) {
        if (InRange(x, r.left, r.right)) {
            pDC->MoveTo(x, r.top + t);
            // Each tick runs from the band's inner edge back across the band by len.
            pDC->LineTo(x, r.top + t - len);
        }
    }
    for (int y : {c.y - d, c.y + d}) {
        if (InRange(y, r.top, r.bottom)) {
            pDC->MoveTo(r.left + t, y);
            pDC->LineTo(r.left + t - len, y);
        }
    }
}

void CRuler::DrawRulerNumber(CDrawContext* pDC, int value, int x, int y, double advance, bool bHorizontal)
{
    std::string text = std::to_string(value);
    // Centring: the start moves back by half of n characters times advance. Example: 125 with
    // advance 60 starts 90 units before x.
    double n = static_cast<double>(text.size());
    if (bHorizontal)
        x = static_cast<int>(x - advance * n / 2);
    else
        y = static_cast<int>(y + advance * n / 2);
    // One TextOut per character, each one advance further; vertical text steps toward smaller y,
    // the opposite way from its start offset.
    for (char ch : text) {
        pDC->TextOut(x, y, std::string(1, ch));
        if (bHorizontal)
            x = static_cast<int>(x + advance);
        else
            y = static_cast<int>(y - advance);
    }
}

CLogFont CRuler::SelectRulerFont(CDrawContext* pDC, double height, double angle, const std::string& face)
{
    auto* pFonts = dynamic_cast<CFontContext*>(pDC);
    // A context without font support gets no font change, and a default CLogFont is returned.
    if (!pFonts)
        return {};
    // The angle is passed in tenths of a degree (90 becomes 900) with weight 400; the height is
    // truncated to int.
    return pFonts->SelectFont(CLogFont{face, static_cast<int>(height), static_cast<int>(angle * 10), 400});
}

void CRuler::DrawCursorMark(CDrawContext* pDC, CPoint p)
{
    CViewModel* pView = GetActiveView();
    if (!m_bDrawRuler || !pView)
        return;
    int t = pView->PixelsToLogic(kThicknessPx);
    CRect r = pView->GetClientLogicRect();
    // Redrawing the rulers first covers the previous XOR mark, so only the new mark remains.
    DrawRuler(pDC);
    // XOR with the band colour turns band-coloured pixels black, and drawing the same line again
    // would restore them.
    int oldRop = pDC->SetROP2(R2_XORPEN);
    CPen oldPen = pDC->SelectPen(CPen{PS_SOLID, 0, kBandColor});
    pDC->MoveTo(p.x, r.top + t - 1);
    pDC->LineTo(p.x, r.top - 1);
    pDC->MoveTo(r.left + t - 1, p.y);
    pDC->LineTo(r.left - 1, p.y);
    pDC->SelectPen(oldPen);
    pDC->SetROP2(oldRop);
}
