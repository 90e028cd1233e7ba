#pragma once
// The drawing context of the view on a 32-bit image (QImage::Format_RGB32): logical units mapped through the
// view's mapping, one-pixel pens drawn pixel-exact (so XOR drawings erase exactly what they drew, no
// antialiasing), wider pens, ellipses and text through QPainter. Everything is clipped in double precision
// before it reaches Qt.
#include "core/drawcontext.h"
#include "editor/fontcontext.h"
#include "editor/ui/pixelraster.h"
#include "editor/viewmapping.h"

#include <QImage>
#include <memory>

class QPainter;

class CQtDrawContext : public CDrawContext, public CFontContext {
public:
    // The image and the mapping must outlive the context; the mapping is read at every call.
    CQtDrawContext(QImage& image, const CViewMapping& mapping);
    ~CQtDrawContext() override;

    void MoveTo(int x, int y) override;
    void LineTo(int x, int y) override;
    void Polyline(const std::vector<CPoint>& pts) override;
    void Rectangle(const CRect& rect) override;
    void Ellipse(const CRect& rect) override;
    void FillSolidRect(const CRect& rect, COLORREF color) override;
    void TextOut(int x, int y, const std::string& text) override;
    double GetZoom() const override { return m_Map.m_Zoom; }

    CLogFont SelectFont(const CLogFont& font) override;

    static QColor ToQColor(COLORREF color);

private:
    // The painter for what the pixel raster does not draw; made on first use.
    QPainter& Painter();
    void ApplyRop(QPainter& painter) const;
    // Width of the current pen in pixels (0 for a null pen).
    int PenPixels() const;
    void OnLineStyleChanged() override;
    void WideLine(double x0, double y0, double x1, double y1, int width);
    // The rectangle in device pixels, normalised and cut to a margin around the image; false when empty.
    bool DeviceRect(const CRect& rect, int& l, int& t, int& r, int& b) const;

    QImage& m_Image;
    const CViewMapping& m_Map;
    CPixelRaster m_Raster;
    std::unique_ptr<QPainter> m_pPainter;
    CLogFont m_Font;
    CPoint m_Cur;
};
