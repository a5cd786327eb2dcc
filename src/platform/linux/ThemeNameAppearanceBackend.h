// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/linux/GSettingsToggle.h"
#include "platform/linux/ThemeSwitch.h"

#include "core/SystemStateBackends.h"

#include <QDBusConnection>

#include <functional>
#include <memory>
#include <optional>

namespace zorvik {

// Light or dark on the desktops whose appearance settings switch the GTK theme (see ThemeSwitch):
// the appearance is dark while the theme is a dark one. Cinnamon 5.8 and later also keep a light or
// dark preference for the apps that ask the desktop portal, org.x.apps.portal color-scheme, which
// follows the theme here as it does in Cinnamon's own settings ('prefer-dark' for dark; light puts
// back the value dark replaced, else 'default'); older Cinnamon has no such key and switches the
// theme only.
class ThemeNameAppearanceBackend final : public AppearanceStateBackend {
public:
    // MATE: org.mate.interface gtk-theme.
    static std::unique_ptr<ThemeNameAppearanceBackend> mate(GSettingsSource source = {},
                                                            GtkThemes themes = {});
    // Cinnamon: org.cinnamon.desktop.interface gtk-theme, and org.x.apps.portal color-scheme where
    // it exists.
    static std::unique_ptr<ThemeNameAppearanceBackend> cinnamon(GSettingsSource source = {},
                                                                GtkThemes themes = {});
    // XFCE: xfconf's xsettings /Net/ThemeName.
    static std::unique_ptr<ThemeNameAppearanceBackend> xfce(QDBusConnection sessionBus,
                                                            GtkThemes themes = {});

    QCoro::Task<AppearanceChoice> currentAppearance() override;
    QCoro::Task<> setAppearance(AppearanceChoice choice) override;
    // The user's own theme name (or none, at the default), and Cinnamon's portal color-scheme.
    QCoro::Task<AppearanceSnapshot> captureAppearance() override;
    QCoro::Task<> restoreAppearance(AppearanceSnapshot snapshot, AppearanceChoice choice) override;
    void watchChanges(SystemStateChanged changed) override;

private:
    // Starts watching the theme setting; the watch lasts as long as what it returns.
    using WatchFactory = std::function<std::shared_ptr<void>(SystemStateChanged)>;

    ThemeNameAppearanceBackend(ThemeSwitch theme, QString readOperation, QString changeOperation,
                               std::optional<GSettingsSource> portalColorScheme, WatchFactory watch);
    bool hasPortalColorScheme(const QString& operation) const;

    ThemeSwitch theme_;
    QString readOperation_;
    QString changeOperation_;
    // Cinnamon's preference for portal clients that goes along with the theme; "on" is light.
    std::optional<GSettingsSource> portalSource_;
    std::optional<GSettingsToggle> portalLight_;
    WatchFactory makeWatch_;
    std::shared_ptr<void> watch_;
};

} // namespace zorvik
