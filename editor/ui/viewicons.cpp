/*
 * Builds the toolbar icons of the view commands from short drawing scripts kept in kDrawings.
 * MakeViewCommandIcon looks the command id up there, and Drawn paints the script at one and two
 * times size through PaintSteps, which reads the tokens left to right, keeping the current ink,
 * dash style and an unfinished path between steps. An id without a script gives a null icon.
 */
#include "editor/ui/viewicons.h"

#include "editor/viewcommand.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QStringList>

#include <map>

namespace {

// Each drawing is a list of steps on a 16 x 16 grid (x right, y down):
//   M x y / L x y / Z  a path: move, line, close          O cx cy r  circle      D cx cy r  filled disc
//   R x y w h          rectangle                          B x y w h  filled box
//   P x1 y1 x2 y2 x3 y3 filled triangle (arrow heads)     A cx cy r start span  arc, degrees counter-clockwise
//   k / r / g          ink: drawing blue, red, green      d / u      dashed / solid lines
const std::map<int, const char*> kDrawings = {
    {ID_EDIT_UNDO_CMD, "M 13 13 L 13 8 L 6 8 P 2 8 6 4 6 12"},
    {ID_EDIT_REDO_CMD, "M 3 13 L 3 8 L 10 8 P 14 8 10 4 10 12"},
    {ID_ZOOM_IN, "O 6.5 6.5 5 M 10 10 L 15 15 M 4 6.5 L 9 6.5 M 6.5 4 L 6.5 9"},
    {ID_ZOOM_OUT, "O 6.5 6.5 5 M 10 10 L 15 15 M 4 6.5 L 9 6.5"},
    {ID_VIEW_WORK_AREA, "r R 1.5 2.5 13 11 k M 8 5 L 8 11 M 5 8 L 11 8"},
    {ID_SEL_ALL, "d R 1.5 1.5 13 13 u B 4 4 3 3 B 9 9 3 3 B 9 4 3 3 B 4 9 3 3"},
    {ID_SEL_INVERT, "d R 1.5 1.5 13 13 u B 2 2 6 12 R 9.5 4.5 3 7"},
    {ID_MEASURE, "M 1 12 L 15 12 M 2 12 L 2 7 M 5 12 L 5 9 M 8 12 L 8 7 M 11 12 L 11 9 M 14 12 L 14 7 "
                 "r M 2 4 L 14 4 P 1 4 4 2 4 6 P 15 4 12 2 12 6"},
    {ID_DRAW_POINT, "D 8 8 3"},
    {ID_DRAW_LINE, "M 3 13 L 13 3 D 3 13 1.5 D 13 3 1.5"},
    {ID_DRAW_PLINE, "M 1 13 L 5 4 L 10 11 L 15 3"},
    {ID_DRAW_RECT, "R 1.5 3.5 13 9"},
    {ID_DRAW_CIRCLE, "O 8 8 6"},
    {ID_DELETE, "r M 3 3 L 13 13 M 13 3 L 3 13"},
    {ID_COPY_TOOL, "R 1.5 1.5 8 8 B 7 7 8 8"},
    {ID_ARRAY, "B 1 1 4 4 B 6 1 4 4 B 11 1 4 4 B 1 6 4 4 B 6 6 4 4 B 11 6 4 4 B 1 11 4 4 B 6 11 4 4 B 11 11 4 4"},
    {ID_MIRROR_H, "r d M 8 1 L 8 15 u k P 6 3 6 13 1 13 M 10 3 L 10 13 L 15 13 Z"},
    {ID_MIRROR_V, "r d M 1 8 L 15 8 u k P 3 6 13 6 13 1 M 3 10 L 13 10 L 13 15 Z"},
    {ID_ROTATE_LEFT90, "A 8 8 5 0 270 P 7 10 7 16 11 13 g M 8 8 L 13 8"},
    {ID_ROTATE_RIGHT90, "A 8 8 5 180 -270 P 9 10 9 16 5 13 g M 8 8 L 3 8"},
    {ID_MOVE_TO_ORIGIN, "M 2 1 L 2 14 L 15 14 r M 13 3 L 6 10 P 3 13 4 7 9 12"},
    {ID_MOVE, "M 8 3 L 8 13 M 3 8 L 13 8 P 8 0 5 4 11 4 P 8 16 5 12 11 12 P 0 8 4 5 4 11 P 16 8 12 5 12 11"},
    {ID_ROTATE, "A 8 8 6 60 300 P 14 5 9 5 13 1 D 8 8 1.5"},
    {ID_TRIM, "O 4 12 2.5 O 12 12 2.5 M 5.5 10 L 12 1 M 10.5 10 L 4 1"},
    {ID_ADD_NODE, "M 1 14 L 7 6 L 13 14 B 5 4 4 4 g M 13 1 L 13 7 M 10 4 L 16 4"},
    {ID_DEL_NODE, "M 1 14 L 7 6 L 13 14 B 5 4 4 4 r M 10 4 L 16 4"},
    {ID_BREAK_NODE, "M 1 14 L 6 7 M 10 7 L 15 14 r M 8 2 L 8 12"},
    {ID_JOIN, "M 1 14 L 8 5 L 15 14 g D 8 5 2.5"},
    {ID_REVERSE_NODES, "M 3 5 L 14 5 P 15 5 11 2 11 8 g M 13 11 L 2 11 P 1 11 5 8 5 14"},
    {ID_EXPLODE, "M 2 3 L 6 3 M 10 3 L 14 3 M 14 6 L 14 10 M 14 13 L 10 13 M 6 13 L 2 13 M 2 10 L 2 6"},
};

// 'k' and any other letter give the dark blue default ink.
QColor Ink(QChar name)
{
    if (name == 'r')
        return QColor(200, 0, 0);
    if (name == 'g')
        return QColor(0, 140, 0);
    return QColor(0, 0, 128);
}

// Draws one drawing's steps; the painter is scaled to the 16 x 16 grid.
void PaintSteps(QPainter& painter, const QString& steps)
{
    // Steps are space-separated tokens, each operator taking a fixed number of those after it,
    // e.g. "O 6.5 6.5 5" is a circle of radius 5 around (6.5, 6.5) and moves i on by 3.
    const QStringList t = steps.split(' ', Qt::SkipEmptyParts);
    QColor ink = Ink('k');
    Qt::PenStyle style = Qt::SolidLine;
    QPainterPath path;
    // A missing number reads as 0, so a script cut short draws with zeros instead of reading past
    // the list.
    auto num = [&](qsizetype i) { return i < t.size() ? t[i].toDouble() : 0.0; };
    // Also clears the brush, so a fill set for a disc or triangle does not carry into later
    // outlines.
    auto pen = [&] {
        QPen p(ink, 1.2, style, Qt::RoundCap, Qt::RoundJoin);
        painter.setPen(p);
        painter.setBrush(Qt::NoBrush);
    };
    // A pending path is drawn in the ink and style current when it is flushed.
    auto flush = [&] {
        if (path.isEmpty())
            return;
        pen();
        painter.drawPath(path);
        path = QPainterPath();
    };
    // An unknown operator takes no numbers, so the tokens after it are read as operators, match
    // none and are skipped.
    for (qsizetype i = 0; i < t.size();) {
        const QString op = t[i++];
        if (op == "M" || op == "L") {
            const QPointF p(num(i), num(i + 1));
            // An L with nothing before it starts the path rather than drawing from the origin.
            if (op == "M" || path.elementCount() == 0)
                path.moveTo(p);
            else
                path.lineTo(p);
            i += 2;
            continue;
        }
        if (op == "Z") {
            path.closeSubpath();
            continue;
        }
        // Every other operator first draws the pending path, so a colour or dash change affects
        // only later steps, as in "r d M 8 1 L 8 15 u k", where the dashed line is red and what
        // follows is blue.
        flush();
        if (op == "k" || op == "r" || op == "g") {
            ink = Ink(op[0]);
        } else if (op == "d" || op == "u") {
            style = op == "d" ? Qt::DashLine : Qt::SolidLine;
        } else if (op == "O" || op == "D") {
            pen();
            if (op == "D")
                painter.setBrush(ink);
            painter.drawEllipse(QPointF(num(i), num(i + 1)), num(i + 2), num(i + 2));
            i += 3;
        } else if (op == "R") {
            pen();
            painter.drawRect(QRectF(num(i), num(i + 1), num(i + 2), num(i + 3)));
            i += 4;
        } else if (op == "B") {
            painter.fillRect(QRectF(num(i), num(i + 1), num(i + 2), num(i + 3)), ink);
            i += 4;
        } else if (op == "P") {
            // Triangles are filled with no outline; the empty pen lasts only until the next pen()
            // call.
            painter.setPen(Qt::NoPen);
            painter.setBrush(ink);
            const QPointF tri[3] = {{num(i), num(i + 1)}, {num(i + 2), num(i + 3)}, {num(i + 4), num(i + 5)}};
            painter.drawPolygon(tri, 3);
            i += 6;
        } else if (op == "A") {
            pen();
            // Qt takes angles in sixteenths of a degree, counter-clockwise, so "A 8 8 5 0 270"
            // draws in the square (3, 3, 10, 10) from 0 with a span of 4320; a negative span runs
            // clockwise.
            const double r = num(i + 2);
            painter.drawArc(QRectF(num(i) - r, num(i + 1) - r, 2 * r, 2 * r), static_cast<int>(num(i + 3) * 16),
                            static_cast<int>(num(i + 4) * 16));
            i += 5;
        }
    }
    // Draws a path still open at the end of the script.
    flush();
}

QPixmap Drawn(const char* steps, int scale)
{
    // 17 wide by 16 high per scale step; scale 2 gives the copy for high-density screens.
    QPixmap pixmap(17 * scale, 16 * scale);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // Scaling first makes every later coordinate, the half-unit shift included, count in grid
    // units.
    painter.scale(scale, scale);
    painter.translate(0.5, 0);  // centre the 16-wide grid on the 17-wide button image
    PaintSteps(painter, QString::fromUtf8(steps));
    return pixmap;
}

}  // namespace

QIcon MakeViewCommandIcon(int id)
{
    const auto it = kDrawings.find(id);
    if (it == kDrawings.end())
        return QIcon();
    QIcon icon;
    // QIcon chooses between the 17 by 16 and 34 by 32 pixmaps by the size asked for.
    icon.addPixmap(Drawn(it->second, 1));
    icon.addPixmap(Drawn(it->second, 2));
    return icon;
}
