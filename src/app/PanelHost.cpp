// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/PanelHost.h"

#include "app/TrayController.h"
#include "core/SystemLog.h"

namespace zorvik {

PanelHost::PanelHost(Panel& panel, SystemLog& log, QObject* parent)
    : QObject(parent), panel_(panel), log_(log) {}

PanelHost::~PanelHost() = default;

void PanelHost::setTrayAvailable(bool available) {
    // After the panel has moved into a tray, no later answer changes anything; the tray icon
    // stays.
    if (tray_)
        return;
    if (available) {
        // `decided_` is already set only when an earlier "no tray" answer put the panel in a
        // window, so this is a late tray taking the panel in.
        if (decided_)
            log_.writeLine(QStringLiteral("Zorvik tray: a system tray appeared; the panel moved into it"));
        decided_ = true;
        moveIntoTray();
        return;
    }
    // Only the first answer opens the window; a repeated "no tray" leaves things as they are.
    if (decided_)
        return;
    decided_ = true;
    log_.writeLine(QStringLiteral("Zorvik tray: no system tray available; showing the panel as a window"));
    panel_.setPresentation(Panel::Presentation::window);
    panel_.open();
}

void PanelHost::moveIntoTray() {
    // Switching to popup first closes a panel that is open as a window.
    panel_.setPresentation(Panel::Presentation::popup);
    tray_ = std::make_unique<TrayController>();
    // The tooltip, cup and menu that were set before the icon existed are applied now.
    if (!toolTip_.isEmpty())
        tray_->setToolTip(toolTip_);
    tray_->setActive(active_);
    tray_->setContextMenu(menu_);
    connect(tray_.get(), &TrayController::panelToggleRequested, this,
            [this](const QRect& icon, const QPoint& cursor) {
                // The handler is looked up on each click, so one that is set after the move still
                // takes effect.
                if (clickHandler_)
                    clickHandler_(icon, cursor);
                else
                    panel_.toggle(icon, cursor);
            });
    tray_->show();
}

void PanelHost::setContextMenu(QMenu* menu) {
    menu_ = menu;
    if (tray_)
        tray_->setContextMenu(menu);
}

void PanelHost::setActive(bool active) {
    active_ = active;
    if (tray_)
        tray_->setActive(active);
}

void PanelHost::setToolTip(const QString& toolTip) {
    toolTip_ = toolTip;
    if (tray_)
        tray_->setToolTip(toolTip);
}

} // namespace zorvik
