// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/linux/DesktopIconsStrategy.h"

#include <QDBusConnection>
#include <QString>

namespace zorvik {

// KDE Plasma: the desktop's icons are the files a Folder View desktop (org.kde.plasma.folder) shows.
// Plasma has no switch that hides them, but Folder View's own filter can show no file at all: "show
// files matching" a pattern that no file name matches ("/"). The desktop's filter mode and pattern
// before hiding are kept in the desktop's own configuration beside them, so that showing puts back
// exactly the filter the user had. Everything is done by plasmashell's scripting interface
// (org.kde.PlasmaShell.evaluateScript), which reads and writes each desktop's configuration and makes
// the desktop reload it at once. A desktop of another kind (the plain "Desktop" layout) shows no
// icons and is left alone.
class PlasmaDesktopIcons final : public DesktopIconsStrategy {
public:
    explicit PlasmaDesktopIcons(QDBusConnection sessionBus);

    // True while any Folder View desktop shows its files; false with no Folder View desktop.
    QCoro::Task<bool> iconsVisible() override;
    // Hides or shows the files of every Folder View desktop; a desktop already as asked stays.
    QCoro::Task<> setIconsVisible(bool visible) override;

private:
    // Awaits plasmashell's answer for at most a few seconds.
    QCoro::Task<QString> evaluate(QString script, QString operation);

    QDBusConnection bus_;
};

} // namespace zorvik
