#pragma once
// Millimetre rulers along the top and left edges of the drawing view's visible area (module id 14): tick
// marks whose density follows the zoom, numbers, and a mark that follows the cursor. Sizes are pixels,
// turned into logical units with the view's zoom, so the rulers keep their size on screen. Main thread only.
#include "core/drawcontext.h"
#include "core/module.h"
#include "editor/fontcontext.h"

#include <string>

class CRuler : public CModule {
public:
    static constexpr int kThicknessPx = 22;    // band width and length of the cursor mark
    static constexpr int kFontHeightPx = 10;
    static constexpr int kCharAdvancePx = 6;
    static constexpr COLORREF kBandColor = 0xF0F0F0;
    static constexpr int kMmUnits = 10000;     // logical units a millimetre

    ~CRuler() override = default;

    CPropertyGridProperty* CreatePropertyGroup() override;
    void OnParamChanged() override;
    int GetModuleId() override { return 14; }
    void DrawOverlay(CDrawContext* pDC) override { DrawRuler(pDC); }

    // Both rulers in the active view's logical coordinates; nothing while m_bDrawRuler is off.
    void DrawRuler(CDrawContext* pDC);
    // Rulers redrawn (which removes the previous mark), then the mark at the cursor's logical point in XOR.
    void DrawCursorMark(CDrawContext* pDC, CPoint logicPt);
    // One number centred on (x, y) along its ruler, one character at a time `advance` apart.
    void DrawRulerNumber(CDrawContext* pDC, int value, int x, int y, double advance, bool bHorizontal);
    // The number font (height in logical units, angle in degrees) selected into the context when the
    // context takes fonts; returns the font it replaced.
    CLogFont SelectRulerFont(CDrawContext* pDC, double height, double angle, const std::string& face);

    // Length (logical units) of the tick k millimetres from the origin at zoom z with band width T; 0: none.
    static int GetTickLength(int k, double zoom, int thickness);
    // Millimetres between two numbers at zoom z: every numbered step above zoom 0.000097, every twentieth
    // at or below it.
    static int GetNumberStepMm(double zoom);

    bool m_bDrawRuler = true;

private:
    void DrawBands(CDrawContext* pDC, const CRect& r, int t);
    void DrawNumbers(CDrawContext* pDC, const CRect& r, CPoint c, double zoom);
    void DrawTicks(CDrawContext* pDC, const CRect& r, CPoint c, int t, double zoom);
    void DrawTick(CDrawContext* pDC, const CRect& r, CPoint c, int t, int d, int len);
};

extern CRuler* g_pRuler;
