// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/CommandExecuting.h"
#include "core/SystemStateBackends.h"

#include <QDBusConnection>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace zorvik {

class DBusChangeRelay;

// KDE Plasma: light or dark by color scheme, as Plasma's own Colors settings switch it.
//
// The appearance is read from kdeglobals, the file every KDE program takes its palette from: dark
// while the window background of [Colors:Window] BackgroundNormal is dark (grey level below 192 of
// 255, the test KDE's own desktop portal answers the color-scheme question with); without those
// colors, the scheme named by [General] ColorScheme decides, through its own colors or its name;
// with nothing set, Plasma's default light Breeze applies.
//
// The scheme is changed with Plasma's plasma-apply-colorscheme, which writes kdeglobals and tells the
// running programs. Dark is the installed dark variant of the current scheme ("BreezeLight" →
// "BreezeDark"), else BreezeDark; light puts back exactly the scheme that dark replaced, or with
// nothing remembered (after a crash) the light variant of the dark scheme ("BreezeDark" →
// "BreezeLight"). The tool also answers an unknown scheme with success, so every change is checked
// in kdeglobals afterwards: a scheme that did not take is a failure, never a silent success.
//
// Changes are heard as KDE's programs announce them on the session bus: KConfig's ConfigChanged for
// kdeglobals, which plasma-apply-colorscheme and System Settings send when they write it, and the
// older KGlobalSettings notifyChange.
class PlasmaAppearanceBackend final : public AppearanceStateBackend {
public:
    struct Paths {
        // plasma-apply-colorscheme.
        QString program;
        // The kdeglobals files in KDE's order: the user's first, then the system's.
        QStringList configFiles;
        // Where *.colors scheme files live, the user's first.
        QStringList schemeDirectories;

        // Found through PATH, $XDG_CONFIG_HOME, $XDG_CONFIG_DIRS, $XDG_DATA_HOME and $XDG_DATA_DIRS.
        static Paths session();
    };

    explicit PlasmaAppearanceBackend(std::shared_ptr<CommandExecuting> commands,
                                     Paths paths = Paths::session(),
                                     QDBusConnection sessionBus = QDBusConnection::sessionBus());
    ~PlasmaAppearanceBackend() override;

    QCoro::Task<AppearanceChoice> currentAppearance() override;
    QCoro::Task<> setAppearance(AppearanceChoice choice) override;
    // The color scheme's name.
    QCoro::Task<AppearanceSnapshot> captureAppearance() override;
    QCoro::Task<> restoreAppearance(AppearanceSnapshot snapshot, AppearanceChoice choice) override;
    void watchChanges(SystemStateChanged changed) override;

private:
    bool isDark(const QString& operation) const;
    QString currentScheme(const QString& operation) const;
    QStringList installedSchemes() const;
    std::optional<QString> entry(const QString& group, const QString& key, const QString& operation) const;
    QCoro::Task<> apply(QString scheme, QString operation);

    std::shared_ptr<CommandExecuting> commands_;
    Paths paths_;
    QDBusConnection sessionBus_;
    std::unique_ptr<DBusChangeRelay> watch_;
    // Held while this object keeps the appearance dark: the scheme dark replaced.
    std::optional<QString> replaced_;
};

} // namespace zorvik
