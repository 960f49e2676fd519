/*
 * Draws the download lists' icons and the program icon at run time with QPainter on transparent
 * pixmaps. Each picture is laid out on a 16-by-16 grid and scaled to the size asked for, so one
 * drawing serves every size. ImageList2 maps list image numbers to two cached icons.
 */
#include "manager/listicons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace {

QPixmap canvas(int size)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    return pixmap;
}

// A downward arrow over a tray: something to fetch.
QPixmap arrowPicture(int size, const QColor& colour)
{
    QPixmap pixmap = canvas(size);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // Grid units become pixels here. At size 32 the scale is 2, so the arrow's tip at (8, 12)
    // lands at (16, 24).
    painter.scale(size / 16.0, size / 16.0);
    QPainterPath arrow;
    arrow.moveTo(6, 1);
    arrow.lineTo(10, 1);
    arrow.lineTo(10, 7);
    arrow.lineTo(13, 7);
    arrow.lineTo(8, 12);
    arrow.lineTo(3, 7);
    arrow.lineTo(6, 7);
    arrow.closeSubpath();
    painter.setPen(QPen(colour.darker(150), 0.8));
    painter.setBrush(colour);
    painter.drawPath(arrow);
    // The tray line under the arrow uses the same darker pen colour as the arrow's outline.
    painter.setPen(QPen(colour.darker(150), 1.6, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(2.5, 14.2), QPointF(13.5, 14.2));
    return pixmap;
}

// A tick: done.
QPixmap tickPicture(int size, const QColor& colour)
{
    QPixmap pixmap = canvas(size);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(size / 16.0, size / 16.0);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawEllipse(QRectF(1, 1, 14, 14));
    // The white tick is drawn over the filled circle, which spans 1 to 15 on the grid.
    painter.setPen(QPen(Qt::white, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPolyline(QPolygonF({QPointF(4.5, 8.2), QPointF(7, 10.8), QPointF(11.5, 5.2)}));
    return pixmap;
}

} // namespace

QIcon ImageList2(int image)
{
    // Drawn once; the lists ask for them on every repaint.
    static const QIcon queued(arrowPicture(16, QColor(0x2f, 0x7d, 0xd1)));
    static const QIcon completed(tickPicture(16, QColor(0x2e, 0x9e, 0x4f)));
    switch (image) {
    case 1:
        return queued;
    case 4:
        return completed;
    default:
        return {};
    }
}

QIcon programIcon()
{
    QIcon icon;
    // Each size gets its own pixmap, so the icon can use a drawing made for the size asked for
    // rather than scaling one.
    for (int size : {16, 22, 32, 48, 64})
        icon.addPixmap(arrowPicture(size, QColor(0x3a, 0x8e, 0xe6)));
    return icon;
}
