#pragma once
// The device context every overlay, object and tool draws on, in logical units (10000 per mm around the
// logical centre, y down). The view's widget implements it on QPainter; tests use CRecordingDC.
#include <cstdint>
#include <string>
#include <vector>

using COLORREF = uint32_t;  // 0x00BBGGRR

inline COLORREF RGB(int r, int g, int b)
{
    return static_cast<COLORREF>((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
}
inline int GetRValue(COLORREF c) { return c & 0xFF; }
inline int GetGValue(COLORREF c) { return (c >> 8) & 0xFF; }
inline int GetBValue(COLORREF c) { return (c >> 16) & 0xFF; }

struct CPoint {
    int x = 0;
    int y = 0;
    bool operator==(const CPoint&) const = default;
};

struct CRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    bool operator==(const CRect&) const = default;
};

enum PenStyle { PS_SOLID = 0, PS_DASH = 1, PS_DOT = 2, PS_DASHDOT = 3, PS_NULL = 5, PS_INSIDEFRAME = 6, PS_ALTERNATE = 8 };

// Raster operations that the program uses.
enum DrawMode { R2_NOT = 6, R2_XORPEN = 7, R2_NOP = 11, R2_COPYPEN = 13 };

struct CPen {
    int m_Style = PS_SOLID;
    int m_Width = 0;  // 0: one pixel whatever the zoom
    COLORREF m_Color = 0;
    bool operator==(const CPen&) const = default;
};

struct CBrush {
    bool m_bNull = true;  // hollow: shapes are outlined only
    COLORREF m_Color = 0;
    bool operator==(const CBrush&) const = default;
};

class CDrawContext {
public:
    virtual ~CDrawContext() = default;
    // Each returns the previous setting.
    CPen SelectPen(const CPen& pen);
    CBrush SelectBrush(const CBrush& brush);
    int SetROP2(int mode);
    COLORREF SetTextColor(COLORREF color);

    virtual void MoveTo(int x, int y) = 0;
    virtual void LineTo(int x, int y) = 0;
    virtual void Polyline(const std::vector<CPoint>& pts) = 0;
    virtual void Rectangle(const CRect& rect) = 0;
    virtual void Ellipse(const CRect& rect) = 0;
    virtual void FillSolidRect(const CRect& rect, COLORREF color) = 0;
    virtual void TextOut(int x, int y, const std::string& text) = 0;

    // The view's zoom factor: device pixels per logical unit (1.0 at zoom 1).
    virtual double GetZoom() const = 0;

protected:
    // Called after the pen or the raster mode changed.
    virtual void OnLineStyleChanged() {}

    CPen m_Pen;
    CBrush m_Brush;
    int m_Rop = R2_COPYPEN;
    COLORREF m_TextColor = 0;
};

// One recorded drawing call, with the pen, brush and raster mode in effect.
struct CDrawOp {
    enum Kind { MoveTo, LineTo, Polyline, Rectangle, Ellipse, FillRect, Text };
    Kind m_Kind;
    std::vector<CPoint> m_Pts;  // MoveTo/LineTo: one point; rectangles: two corners
    std::string m_Text;
    CPen m_Pen;
    CBrush m_Brush;
    int m_Rop;
    COLORREF m_Color;  // fill or text colour
};

// Keeps every call, for tests.
class CRecordingDC : public CDrawContext {
public:
    explicit CRecordingDC(double zoom = 1.0) : m_Zoom(zoom) {}
    void MoveTo(int x, int y) override;
    void LineTo(int x, int y) override;
    void Polyline(const std::vector<CPoint>& pts) override;
    void Rectangle(const CRect& rect) override;
    void Ellipse(const CRect& rect) override;
    void FillSolidRect(const CRect& rect, COLORREF color) override;
    void TextOut(int x, int y, const std::string& text) override;
    double GetZoom() const override { return m_Zoom; }
    void SetZoom(double zoom) { m_Zoom = zoom; }

    const std::vector<CDrawOp>& Ops() const { return m_Ops; }
    void Clear() { m_Ops.clear(); }
    // The segments drawn (MoveTo/LineTo pairs and polylines), as point pairs.
    std::vector<std::pair<CPoint, CPoint>> Segments() const;

private:
    void Add(CDrawOp::Kind kind, std::vector<CPoint> pts, std::string text = {}, COLORREF color = 0);

    std::vector<CDrawOp> m_Ops;
    double m_Zoom;
};
