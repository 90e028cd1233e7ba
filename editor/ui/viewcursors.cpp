/*
 * Turns the drawing view's cursor ids into Qt cursors: two are painted on transparent 32 by 32
 * pixmaps, the rest are Qt's standard shapes, and an unknown id falls back to the arrow.
 */
#include "editor/ui/viewcursors.h"

#include <QPainter>
#include <QPixmap>

namespace {

constexpr int kCell = 32;

QPixmap EmptyCell()
{
    QPixmap pixmap(kCell, kCell);
    // Transparent, so only the painted lines show.
    pixmap.fill(Qt::transparent);
    return pixmap;
}

// Thin blue lines through the whole cell, crossing at the hotspot (15, 15).
QCursor CrossHairCursor()
{
    QPixmap pixmap = EmptyCell();
    QPainter painter(&pixmap);
    painter.setPen(QColor(0, 0, 255));
    painter.drawLine(15, 0, 15, kCell - 1);
    painter.drawLine(0, 15, kCell - 1, 15);
    return QCursor(pixmap, 15, 15);
}

// A small square around the hotspot (11, 11).
QCursor PickBoxCursor()
{
    QPixmap pixmap = EmptyCell();
    QPainter painter(&pixmap);
    // White under black keeps the box visible on dark and light drawings alike.
    painter.setPen(Qt::white);
    painter.drawRect(6, 6, 10, 10);
    painter.setPen(Qt::black);
    painter.drawRect(7, 7, 8, 8);
    return QCursor(pixmap, 11, 11);
}

}  // namespace

QCursor GetViewCursor(int cursorId)
{
    switch (cursorId) {
    case 222: return CrossHairCursor();
    case 224: return QCursor(Qt::SizeAllCursor);
    case 225: return PickBoxCursor();
    case 226: return QCursor(Qt::PointingHandCursor);
    case 227: return QCursor(Qt::IBeamCursor);
    default: return QCursor(Qt::ArrowCursor);
    }
}
