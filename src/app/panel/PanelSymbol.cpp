// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/panel/PanelSymbol.h"

#include <QPainter>
#include <QPainterPath>

namespace zorvik {

namespace {

// Each drawing uses an 18-unit square; the glyph itself is about 13 units high.
void drawDisplay(QPainter& p, const QColor& color) {
    // A monitor: an outlined rounded screen, then a short neck and a base line below it.
    p.setPen(QPen(color, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(2.3, 3.3, 13.4, 9), 1.6, 1.6);
    p.drawLine(QPointF(9, 12.5), QPointF(9, 15));
    p.drawLine(QPointF(6, 15.2), QPointF(12, 15.2));
}

void drawBolt(QPainter& p, const QColor& color) {
    QPainterPath bolt;
    bolt.moveTo(10.6, 2.5);
    bolt.lineTo(4.2, 10.2);
    bolt.lineTo(8.6, 10.2);
    bolt.lineTo(7.4, 15.5);
    bolt.lineTo(13.8, 7.8);
    bolt.lineTo(9.4, 7.8);
    bolt.closeSubpath();
    // A thin round-joined pen over the fill softens the bolt's sharp points.
    p.setPen(QPen(color, 0.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(color);
    p.drawPath(bolt);
}

void drawCupAndSaucer(QPainter& p, const QColor& color, bool filled) {
    QPainterPath cup;
    cup.moveTo(3, 6.5);
    cup.lineTo(13, 6.5);
    cup.lineTo(12.2, 11.2);
    cup.quadTo(11.8, 13.3, 9.6, 13.3);
    cup.lineTo(6.4, 13.3);
    cup.quadTo(4.2, 13.3, 3.8, 11.2);
    cup.closeSubpath();
    // The filled variant paints the cup solid with no outline; the plain one only strokes its
    // edge.
    if (filled) {
        p.setPen(Qt::NoPen);
        p.setBrush(color);
    } else {
        p.setPen(QPen(color, 1.3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
    }
    p.drawPath(cup);

    // The brush is cleared first, so the open handle curve is stroked only and not filled as if
    // closed.
    p.setBrush(Qt::NoBrush);
    QPainterPath handle;
    handle.moveTo(12.8, 7.8);
    handle.cubicTo(16, 7.6, 16, 11.6, 12.2, 11.2);
    p.setPen(QPen(color, 1.3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(handle);

    p.setPen(QPen(color, 1.4, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(2, 15), QPointF(14, 15));

    // Two S-shaped wisps at x 6.5 and 9.5, each rising from y 5 to y 2, drawn as one path with one
    // pen.
    QPainterPath steam;
    for (qreal x : {6.5, 9.5}) {
        steam.moveTo(x, 5);
        steam.cubicTo(x - 1, 4, x + 1, 3.2, x, 2);
    }
    p.setPen(QPen(color, 1.1, Qt::SolidLine, Qt::RoundCap));
    p.drawPath(steam);
}

// The shared stroke for the line symbols: round caps and joins, 1.5 wide unless given.
QPen line(const QColor& color, qreal width = 1.5) {
    return QPen(color, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

void drawLock(QPainter& p, const QColor& color) {
    p.setPen(line(color));
    p.setBrush(Qt::NoBrush);
    QPainterPath shackle;
    shackle.moveTo(6, 8);
    shackle.lineTo(6, 5.8);
    shackle.cubicTo(6, 2.2, 12, 2.2, 12, 5.8);
    shackle.lineTo(12, 8);
    p.drawPath(shackle);
    // The body is painted solid after the shackle, so it covers the shackle's lower ends at y 8.
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawRoundedRect(QRectF(3.8, 8, 10.4, 7.8), 1.6, 1.6);
}

void drawRectangleOnRectangle(QPainter& p, const QColor& color) {
    p.setPen(line(color, 1.4));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(2.2, 6.2, 10.6, 8.4), 1.5, 1.5);
    // The back rectangle is an open path that starts at the front one's top edge (y 6.2) and stops
    // at its right edge (x 12.8). The front rectangle's corner therefore appears to hide the rest.
    QPainterPath back;
    back.moveTo(5.2, 6.2);
    back.lineTo(5.2, 4.6);
    back.quadTo(5.2, 3.4, 6.4, 3.4);
    back.lineTo(14.6, 3.4);
    back.quadTo(15.8, 3.4, 15.8, 4.6);
    back.lineTo(15.8, 10.6);
    back.quadTo(15.8, 11.8, 14.6, 11.8);
    back.lineTo(12.8, 11.8);
    p.drawPath(back);
}

void drawSquareDashed(QPainter& p, const QColor& color) {
    QPen pen = line(color, 1.5);
    // Qt measures dash patterns in pen widths, so dashes are 3 units long with gaps of 2.4. Round
    // caps would lengthen each dash and close the gaps.
    pen.setCapStyle(Qt::FlatCap);
    pen.setDashPattern({2.0, 1.6});
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(3, 3, 12, 12), 2.2, 2.2);
}

void drawCircleLeftHalfFilled(QPainter& p, const QColor& color) {
    const QRectF circle(2.5, 2.5, 13, 13);
    p.setPen(line(color, 1.4));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(circle);
    QPainterPath half;
    half.moveTo(9, 2.5);
    // Starting at the top centre, the arc sweeps 180° counter-clockwise from 90° down the left
    // side. closeSubpath then adds the straight edge back up through the centre.
    half.arcTo(circle, 90, 180);
    half.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawPath(half);
}

void drawHeadphones(QPainter& p, const QColor& color) {
    p.setPen(line(color, 1.5));
    p.setBrush(Qt::NoBrush);
    QPainterPath band;
    band.moveTo(3.2, 11);
    band.lineTo(3.2, 9);
    band.cubicTo(3.2, 1.6, 14.8, 1.6, 14.8, 9);
    band.lineTo(14.8, 11);
    p.drawPath(band);
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawRoundedRect(QRectF(2.2, 9.6, 3.8, 6.2), 1.4, 1.4);
    p.drawRoundedRect(QRectF(12, 9.6, 3.8, 6.2), 1.4, 1.4);
}

void drawChevron(QPainter& p, const QColor& color, bool up) {
    p.setPen(line(color, 1.9));
    p.setBrush(Qt::NoBrush);
    // For "up" the tip sits at y 6 and the ends at 11.5; "down" mirrors this to a tip at 12 with
    // ends at 6.5.
    const qreal tip = up ? 6 : 12, ends = up ? 11.5 : 6.5;
    p.drawPolyline(QPolygonF{QPointF(4, ends), QPointF(9, tip), QPointF(14, ends)});
}

} // namespace

void paintPanelSymbol(QPainter& painter, const QString& name, const QColor& color, const QRectF& box) {
    // A 36×24 box gives scale 24/18 = 1.333. The 24-unit square is then shifted (36 - 24) / 2 = 6
    // right and 0 down.
    const qreal scale = std::min(box.width(), box.height()) / 18.0;
    // save/restore keep the transform, render hint, pen and brush from leaking into the caller's
    // painter.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(box.x() + (box.width() - 18 * scale) / 2, box.y() + (box.height() - 18 * scale) / 2);
    painter.scale(scale, scale);
    // A name that matches no branch draws nothing, and restore still runs.
    if (name == QLatin1String("display"))
        drawDisplay(painter, color);
    else if (name == QLatin1String("bolt"))
        drawBolt(painter, color);
    else if (name == QLatin1String("cup.and.saucer"))
        drawCupAndSaucer(painter, color, false);
    else if (name == QLatin1String("cup.and.saucer.fill"))
        drawCupAndSaucer(painter, color, true);
    else if (name == QLatin1String("lock"))
        drawLock(painter, color);
    else if (name == QLatin1String("rectangle.on.rectangle"))
        drawRectangleOnRectangle(painter, color);
    else if (name == QLatin1String("square.dashed"))
        drawSquareDashed(painter, color);
    else if (name == QLatin1String("circle.lefthalf.filled"))
        drawCircleLeftHalfFilled(painter, color);
    else if (name == QLatin1String("headphones"))
        drawHeadphones(painter, color);
    else if (name == QLatin1String("chevron.up") || name == QLatin1String("chevron.down"))
        drawChevron(painter, color, name == QLatin1String("chevron.up"));
    painter.restore();
}

} // namespace zorvik
