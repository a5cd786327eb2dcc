// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QIcon>
#include <QObject>
#include <QPoint>
#include <QRect>

class QMenu;
class QSystemTrayIcon;

namespace zorvik {

// Zorvik's icon in the system tray. A click asks for the panel to be toggled at the icon; with a
// menu, the right click (the desktop's context request) shows the menu instead.
class TrayController final : public QObject {
    Q_OBJECT

public:
    explicit TrayController(QObject* parent = nullptr);
    ~TrayController() override;

    void show();
    // The icon's own menu (not owned); null for none.
    void setContextMenu(QMenu* menu);
    void setToolTip(const QString& toolTip);
    QString toolTip() const;
    // The filled cup while a mode keeps the machine awake, the cup in outline otherwise (the start).
    void setActive(bool active);
    bool isActive() const { return active_; }
    QIcon icon() const;

    // The cup bundled with Zorvik, filled or in outline. Both come from Zorvik, never from the icon
    // theme, so that the two look alike apart from the filling.
    static QIcon cupIcon(bool active = true);

Q_SIGNALS:
    // `iconGeometry` is empty when the tray does not tell where the icon is (StatusNotifierItem);
    // `cursor` is the pointer position at the click.
    void panelToggleRequested(const QRect& iconGeometry, const QPoint& cursor);

private:
    QSystemTrayIcon* icon_ = nullptr;
    bool active_ = false;
};

} // namespace zorvik
