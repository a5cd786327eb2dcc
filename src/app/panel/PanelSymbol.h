#pragma once

#include <QColor>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

namespace zorvik {

// The few symbols the panel shows, drawn as vectors so they take any tint. Names follow the system
// symbol names the model gives ("display", "bolt", "cup.and.saucer"); an unknown name draws nothing.
// Painted in C++ rather than on a QML Canvas because a Canvas paints a frame late, and the panel
// rebuilds its rows on every change.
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
