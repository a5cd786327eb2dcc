// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/TrayController.h"

#include "core/WorkModesProductIdentity.h"

#include <QCursor>
#include <QImageReader>
#include <QPixmap>
#include <QSystemTrayIcon>

namespace zorvik {

TrayController::TrayController(QObject* parent) : QObject(parent), icon_(new QSystemTrayIcon(this)) {
    icon_->setIcon(cupIcon(active_));
    icon_->setToolTip(WorkModesProductIdentity::displayName);
    connect(icon_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        // A double click arrives as a click first; toggling again would close what it opened. The
        // context request shows the menu where there is one (Qt or the tray host opens it).
        if (reason == QSystemTrayIcon::Trigger ||
            (reason == QSystemTrayIcon::Context && !icon_->contextMenu()))
            Q_EMIT panelToggleRequested(icon_->geometry(), QCursor::pos());
    });
}

TrayController::~TrayController() = default;

void TrayController::show() {
    icon_->show();
}

void TrayController::setContextMenu(QMenu* menu) {
    icon_->setContextMenu(menu);
}

void TrayController::setToolTip(const QString& toolTip) {
    icon_->setToolTip(toolTip);
}

QString TrayController::toolTip() const {
    return icon_->toolTip();
}

void TrayController::setActive(bool active) {
    if (active == active_)
        return;
    active_ = active;
    icon_->setIcon(cupIcon(active));
}

QIcon TrayController::icon() const {
    return icon_->icon();
}

QIcon TrayController::cupIcon(bool active) {
    const QString name = active ? QStringLiteral("zorvik-cup") : QStringLiteral("zorvik-cup-idle");
    QIcon bundled;
    // Read as PNG and nothing else: a reader that may guess the format loads every image format
    // plugin (JPEG, GIF, ICO...) to ask it, and the process would keep them all mapped, unused.
    for (int size : {22, 44, 64}) {
        QImageReader reader(QStringLiteral(":/zorvik/icons/%1-%2.png").arg(name).arg(size), "png");
        reader.setAutoDetectImageFormat(false);
        bundled.addPixmap(QPixmap::fromImage(reader.read()));
    }
    return bundled;
}

} // namespace zorvik
