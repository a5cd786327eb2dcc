// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/Panel.h"

#include <QObject>
#include <QPoint>
#include <QRect>
#include <QString>

#include <functional>
#include <memory>

class QMenu;

namespace zorvik {

class SystemLog;
class TrayController;

// Where the panel lives: under Zorvik's tray icon when the desktop has a tray, else in a window of
// its own. The first answer of the tray watch decides; a tray that comes later (the usual race at
// login) takes the panel in at once: the tray icon appears, the window goes away, and the panel
// opens under the icon from then on. Once in the tray Zorvik stays there; Qt embeds the icon again
// in a tray that restarts.
class PanelHost final : public QObject {
    Q_OBJECT

public:
    PanelHost(Panel& panel, SystemLog& log, QObject* parent = nullptr);
    ~PanelHost() override;

    // An answer of the tray watch (SystemTrayWatch::availabilityChanged).
    void setTrayAvailable(bool available);

    // Null until the panel moved into a tray.
    TrayController* tray() const { return tray_.get(); }

    // A tray click goes to `handler` (with the icon's geometry, empty when the tray gives none, and
    // the pointer) instead of toggling the panel directly; the shell decides what a click does.
    using ClickHandler = std::function<void(const QRect& iconGeometry, const QPoint& cursor)>;
    void setClickHandler(ClickHandler handler) { clickHandler_ = std::move(handler); }
    // The tray icon's menu (not owned), now or once the icon exists.
    void setContextMenu(QMenu* menu);
    // The tray icon's tooltip, now or once the icon exists.
    void setToolTip(const QString& toolTip);
    // The tray icon's cup, filled (a mode keeps the machine awake) or in outline, now or once the
    // icon exists.
    void setActive(bool active);

private:
    void moveIntoTray();

    Panel& panel_;
    SystemLog& log_;
    bool decided_ = false;
    std::unique_ptr<TrayController> tray_;
    ClickHandler clickHandler_;
    QString toolTip_;
    bool active_ = false;
    QMenu* menu_ = nullptr;
};

} // namespace zorvik
