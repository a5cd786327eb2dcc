#include "PanelSymbol.h"

#include <QPainter>
#include <QPainterPath>

namespace zorvik {

namespace {

// Each drawing uses an 18-unit square; the glyph itself is about 13 units high.
void drawDisplay(QPainter& p, const QColor& color) {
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
    p.setPen(QPen(color, 0.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(color);
    p.drawPath(bolt);
}

void drawCupAndSaucer(QPainter& p, const QColor& color) {
    QPainterPath cup;
    cup.moveTo(3, 6.5);
    cup.lineTo(13, 6.5);
    cup.lineTo(12.2, 11.2);
    cup.quadTo(11.8, 13.3, 9.6, 13.3);
    cup.lineTo(6.4, 13.3);
    cup.quadTo(4.2, 13.3, 3.8, 11.2);
    cup.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawPath(cup);

    p.setBrush(Qt::NoBrush);
    QPainterPath handle;
    handle.moveTo(12.8, 7.8);
    handle.cubicTo(16, 7.6, 16, 11.6, 12.2, 11.2);
    p.setPen(QPen(color, 1.3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(handle);

    p.setPen(QPen(color, 1.4, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(2, 15), QPointF(14, 15));

    QPainterPath steam;
    for (qreal x : {6.5, 9.5}) {
        steam.moveTo(x, 5);
        steam.cubicTo(x - 1, 4, x + 1, 3.2, x, 2);
    }
    p.setPen(QPen(color, 1.1, Qt::SolidLine, Qt::RoundCap));
    p.drawPath(steam);
}

} // namespace

PanelSymbol::PanelSymbol(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
    setImplicitSize(18, 18);
}

void PanelSymbol::setName(const QString& name) {
    if (name == name_)
        return;
    name_ = name;
    update();
    Q_EMIT nameChanged();
}

void PanelSymbol::setColor(const QColor& color) {
    if (color == color_)
        return;
    color_ = color;
    update();
    Q_EMIT colorChanged();
}

void PanelSymbol::paint(QPainter* painter) {
    const qreal scale = std::min(width(), height()) / 18.0;
    painter->setRenderHint(QPainter::Antialiasing);
    painter->translate((width() - 18 * scale) / 2, (height() - 18 * scale) / 2);
    painter->scale(scale, scale);
    if (name_ == QLatin1String("display"))
        drawDisplay(*painter, color_);
    else if (name_ == QLatin1String("bolt"))
        drawBolt(*painter, color_);
    else if (name_ == QLatin1String("cup.and.saucer"))
        drawCupAndSaucer(*painter, color_);
}

} // namespace zorvik
