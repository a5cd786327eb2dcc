// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

namespace zorvik {

// The few symbols the panel shows, bundled as vector drawings so they take any tint and look the same
// under every icon theme (most themes have no cup, dashed square or half-filled circle). Names follow
// the system symbol names the model gives ("display", "bolt", "cup.and.saucer", "headphones",
// "chevron.down", ...); an unknown name draws nothing. Painted in C++ rather than on a QML Canvas,
// which paints a frame late.
class PanelSymbol : public QQuickPaintedItem {
    Q_OBJECT
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
    QML_NAMED_ELEMENT(Symbol)

public:
    explicit PanelSymbol(QQuickItem* parent = nullptr);

    QString name() const { return name_; }
    void setName(const QString& name);
    QColor color() const { return color_; }
    void setColor(const QColor& color);

    void paint(QPainter* painter) override;

Q_SIGNALS:
    void nameChanged();
    void colorChanged();

private:
    QString name_;
    QColor color_ = Qt::black;
};

} // namespace zorvik
