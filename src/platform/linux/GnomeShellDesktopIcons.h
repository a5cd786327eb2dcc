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
// /org/gnome/Shell of org.gnome.Shell), which also answers while no extensions app is running.
class GnomeShellDesktopIcons final : public DesktopIconsStrategy {
public:
    static inline const QString extensionUuid = QStringLiteral("ding@rastersoft.com");

    // `startTimeout`: how long an enabled extension may take to report that it runs.
    explicit GnomeShellDesktopIcons(QDBusConnection sessionBus,
                                    std::chrono::milliseconds startTimeout = std::chrono::seconds(2));

    // True while the extension runs; an extension that is not installed shows nothing.
    bool iconsVisible() override;
    // Enables or disables the extension. Showing fails when it is not installed or does not start.
    void setIconsVisible(bool visible) override;

private:
    struct Extension {
        bool installed = false;
        int state = 0;
        QString error;
    };

    Extension extension(const QString& operation);
    bool callExtensions(const QString& method, const QString& operation);
    // Polls until `reached` holds or the timeout passes; returns the last state seen.
    template <typename Condition> Extension waitFor(Condition reached, const QString& operation);

    QDBusConnection bus_;
    std::chrono::milliseconds startTimeout_;
};

} // namespace zorvik
