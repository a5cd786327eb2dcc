#pragma once

#include <QIcon>
#include <QObject>
#include <QPoint>
#include <QRect>

class QSystemTrayIcon;

namespace zorvik {

// Zorvik's icon in the system tray. A click (left or right) asks for the panel to be toggled at the
// icon; the tray decides nothing else.
class TrayController final : public QObject {
    Q_OBJECT

public:
    explicit TrayController(QObject* parent = nullptr);
    ~TrayController() override;

    void show();
    void setToolTip(const QString& toolTip);
    QString toolTip() const;

    // The icon theme's cup when it has one, else the cup bundled with Zorvik.
    static QIcon cupIcon();

Q_SIGNALS:
    // `iconGeometry` is empty when the tray does not tell where the icon is (StatusNotifierItem);
    // `cursor` is the pointer position at the click.
    void panelToggleRequested(const QRect& iconGeometry, const QPoint& cursor);

private:
    QSystemTrayIcon* icon_ = nullptr;
};

} // namespace zorvik
