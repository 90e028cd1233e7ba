#pragma once
// Push button drawn in plain colours: the face colour, or the pressed colour while held down, the text
// centred over it and a frame in the inverted face colour. Panels colour it to show states.
#include "core/drawcontext.h"

#include <QPushButton>

class CMyBttom : public QPushButton {
    Q_OBJECT
public:
    explicit CMyBttom(const QString& text = QString(), QWidget* pParent = nullptr);

    // Redraws only when the colour differs from the current face colour.
    void SetFaceColor(COLORREF color);
    COLORREF GetFaceColor() const { return m_FaceColor; }
    // Panels call it after changing colours; the button already redrew itself.
    void Refresh() {}

protected:
    void paintEvent(QPaintEvent* pEvent) override;

private:
    COLORREF m_PressedColor = RGB(255, 255, 0);
    COLORREF m_FaceColor = RGB(0x99, 0xD8, 0xEA);
};
