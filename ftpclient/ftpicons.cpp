/*
 * Builds icons from small drawing functions that paint in a 16 by 16 coordinate box; iconOf runs
 * one of them at several pixel sizes and bundles the results. lstImageList and ftpProgramIcon keep
 * each icon in a function-local static, so each picture is drawn on the first call only.
 */
#include "ftpclient/ftpicons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace {

using Drawing = void (*)(QPainter&);

// Draws a picture given in a 16 x 16 box at the sizes the views ask for.
QIcon iconOf(Drawing draw)
{
    QIcon icon;
    for (int size : {16, 24, 32, 48}) {
        QPixmap pixmap(size, size);
        // The transparent fill lets the areas outside the shape show the view's background.
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        // At 32 pixels the factor is 2, so the sheet's corner point (13.5, 4.5) lands at (27, 9).
        painter.scale(size / 16.0, size / 16.0);
        draw(painter);
        // The painter has to finish before the pixmap is copied into the icon.
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

void drawSheet(QPainter& painter)
{
    QPainterPath sheet;
    sheet.moveTo(3, 1);
    sheet.lineTo(10, 1);
    sheet.lineTo(13.5, 4.5);
    sheet.lineTo(13.5, 15);
    sheet.lineTo(3, 15);
    sheet.closeSubpath();
    painter.setPen(QPen(QColor(0x6a, 0x7d, 0x90), 0.8));
    painter.setBrush(QColor(0xfb, 0xfc, 0xfe));
    painter.drawPath(sheet);
    // The folded corner is drawn over the sheet's outline with the same pen.
    QPainterPath corner;
    corner.moveTo(10, 1);
    corner.lineTo(10, 4.5);
    corner.lineTo(13.5, 4.5);
    painter.setBrush(QColor(0xd8, 0xe2, 0xec));
    painter.drawPath(corner);
    // Four lighter lines suggest text on the sheet.
    painter.setPen(QPen(QColor(0xa9, 0xb8, 0xc8), 0.9));
    for (double y : {7.0, 9.0, 11.0, 13.0})
        painter.drawLine(QPointF(5, y), QPointF(11.5, y));
}

void drawFolder(QPainter& painter)
{
    const QColor edge(0xb0, 0x82, 0x1e);
    // The back with its tab is drawn first; the gradient front drawn after it covers its lower
    // part.
    QPainterPath back;
    back.moveTo(1, 3.5);
    back.lineTo(6, 3.5);
    back.lineTo(7.5, 5);
    back.lineTo(15, 5);
    back.lineTo(15, 14);
    back.lineTo(1, 14);
    back.closeSubpath();
    painter.setPen(QPen(edge, 0.8));
    painter.setBrush(QColor(0xe8, 0xb8, 0x4a));
    painter.drawPath(back);
    QLinearGradient face(0, 6.5, 0, 14);
    face.setColorAt(0, QColor(0xff, 0xdb, 0x7a));
    face.setColorAt(1, QColor(0xf2, 0xbe, 0x4c));
    painter.setBrush(face);
    painter.drawRoundedRect(QRectF(1, 6.5, 14, 7.5), 0.8, 0.8);
}

void drawLink(QPainter& painter)
{
    // The arrow is painted over the sheet, in its lower-left corner.
    drawSheet(painter);
    QPainterPath arrow;
    arrow.moveTo(1.5, 15);
    arrow.lineTo(1.5, 11);
    arrow.quadTo(1.5, 8.5, 4.5, 8.5);
    arrow.lineTo(6, 8.5);
    arrow.lineTo(6, 6.5);
    arrow.lineTo(9.5, 10);
    arrow.lineTo(6, 13.5);
    arrow.lineTo(6, 11.5);
    arrow.lineTo(5, 11.5);
    arrow.quadTo(4.5, 11.5, 4.5, 12.5);
    arrow.lineTo(4.5, 15);
    arrow.closeSubpath();
    painter.setPen(QPen(QColor(0x1d, 0x5d, 0xa8), 0.7));
    painter.setBrush(QColor(0x3b, 0x8e, 0xe6));
    painter.drawPath(arrow);
}

// Two panes with arrows between them: files going both ways.
void drawProgram(QPainter& painter)
{
    // The background has no outline; the arrows get their own pen further down.
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0x1e, 0x35, 0x50));
    painter.drawRoundedRect(QRectF(0.5, 0.5, 15, 15), 3, 3);
    painter.setBrush(QColor(0xea, 0xf2, 0xfa));
    painter.drawRoundedRect(QRectF(2.5, 3, 4.2, 10), 0.8, 0.8);
    painter.drawRoundedRect(QRectF(9.3, 3, 4.2, 10), 0.8, 0.8);
    painter.setPen(QPen(QColor(0x4c, 0xd9, 0x64), 1.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPolyline(QPolygonF({QPointF(7, 6.2), QPointF(9, 6.2), QPointF(8.1, 5.3)}));
    painter.drawPolyline(QPolygonF({QPointF(9, 9.8), QPointF(7, 9.8), QPointF(7.9, 10.7)}));
}

} // namespace

QIcon lstImageList(int image)
{
    // Drawn once; the lists ask for them on every repaint.
    static const QIcon file = iconOf(drawSheet);
    static const QIcon folder = iconOf(drawFolder);
    static const QIcon link = iconOf(drawLink);
    switch (image) {
    case 1: return file;
    case 2: return folder;
    case 3: return link;
    // Any other number, including 0, gives a null icon, so the view shows no picture.
    default: return {};
    }
}

QIcon ftpProgramIcon()
{
    static const QIcon icon = iconOf(drawProgram);
    return icon;
}
