// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/linux/DesktopIconsStrategy.h"

#include <QDBusConnection>
#include <QString>
#include <QVariantMap>

#include <chrono>

namespace zorvik {

// GNOME: GNOME Shell draws no desktop icons itself; the desktop-icons extension ding@rastersoft.com
// does while it is enabled. Asks the shell's own extension service (org.gnome.Shell.Extensions on
// /org/gnome/Shell of org.gnome.Shell), which also answers while no extensions app is running. Each
// call to the shell is awaited for at most its timeout, and waiting for the extension to start or
// stop looks again on a timer of the event loop: a hung shell never stops the main thread.
class GnomeShellDesktopIcons final : public DesktopIconsStrategy {
public:
    static inline const QString extensionUuid = QStringLiteral("ding@rastersoft.com");

    // `startTimeout`: how long an enabled extension may take to report that it runs.
    explicit GnomeShellDesktopIcons(QDBusConnection sessionBus,
                                    std::chrono::milliseconds startTimeout = std::chrono::seconds(2));

    // True while the extension runs; an extension that is not installed shows nothing.
    QCoro::Task<bool> iconsVisible() override;
    // Enables or disables the extension. Showing fails when it is not installed or does not start.
    QCoro::Task<> setIconsVisible(bool visible) override;

    // What the shell says of the extension.
    struct Extension {
        bool installed = false;
        int state = 0;
        QString error;
    };

private:
    QCoro::Task<Extension> extension(QString operation);
    QCoro::Task<bool> callExtensions(QString method, QString operation);
    // Looks again every little while until `reached` holds or the start timeout passes; returns the
    // last state seen.
    QCoro::Task<Extension> waitFor(bool (*reached)(const Extension&), QString operation);

    QDBusConnection bus_;
    std::chrono::milliseconds startTimeout_;
};

} // namespace zorvik
