/*
 * Paints the button itself in paintEvent rather than through the style. It fills the face, centres
 * the label and draws a one-pixel frame, reading the colours at each paint. SetFaceColor only
 * stores the colour and schedules a repaint.
 */
#include "core/ui/mybttom.h"

#include <QPainter>

namespace {

QColor ToQColor(COLORREF c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }

// Each channel is inverted, so the default face RGB(0x99, 0xD8, 0xEA) gets the frame RGB(0x66,
// 0x27, 0x15).
COLORREF Inverted(COLORREF c) { return RGB(255 - GetRValue(c), 255 - GetGValue(c), 255 - GetBValue(c)); }

}  // namespace

CMyBttom::CMyBttom(const QString& text, QWidget* pParent) : QPushButton(text, pParent)
{
    QFont font("宋体");
    font.setPointSize(12);
    setFont(font);
}

void CMyBttom::SetFaceColor(COLORREF color)
{
    if (color == m_FaceColor)
        return;
    m_FaceColor = color;
    update();
}

void CMyBttom::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QRect r = rect();
    painter.fillRect(r, ToQColor(isDown() ? m_PressedColor : m_FaceColor));
    painter.setFont(font());
    painter.setPen(palette().color(QPalette::ButtonText));
    painter.drawText(r, Qt::AlignCenter | Qt::TextSingleLine | Qt::TextDontClip, text().left(512));
    painter.setPen(ToQColor(Inverted(m_FaceColor)));
    painter.setBrush(Qt::NoBrush);
    // Shrunk by one pixel on the right and bottom so the frame's last column and row stay inside
    // the widget.
    painter.drawRect(r.adjusted(0, 0, -1, -1));
}
