// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/linux/GSettingsToggle.h"
#include "platform/linux/SettingChangeWatch.h"
#include "platform/linux/ThemeSwitch.h"

#include "core/SystemStateBackends.h"

namespace zorvik {

// A color-scheme key as GNOME and Cinnamon's portal keep it, read as "light": 'prefer-dark' is dark,
// 'default' and 'prefer-light' are light; dark is written as 'prefer-dark', light with nothing
// remembered as 'default'.
GSettingsToggle::Key colorSchemeLightKey(const char* schemaId);

// GNOME: light or dark through GSettings org.gnome.desktop.interface color-scheme, which GNOME,
// libadwaita, GTK 4 and the portal's appearance setting follow. Dark is written as 'prefer-dark'.
// Light puts back the light value that was there before this object switched to dark; with nothing
// remembered it is 'default', which is what GNOME's own light switch writes ('prefer-light' would
// also force light on apps that choose dark for themselves when the user has no preference).
//
// GTK 3 programs follow org.gnome.desktop.interface gtk-theme, not the color scheme, so the theme
// goes along to its other variant where that is installed ("Adwaita" and "Adwaita-dark",
// "Yaru-blue" and "Yaru-blue-dark", as Ubuntu's appearance panel does for Yaru); a theme without
// one stays. The appearance read is the color scheme's.
class GSettingsAppearanceBackend final : public AppearanceStateBackend {
public:
    explicit GSettingsAppearanceBackend(GSettingsSource source = {}, GtkThemes themes = {});

    QCoro::Task<AppearanceChoice> currentAppearance() override;
    QCoro::Task<> setAppearance(AppearanceChoice choice) override;
    // color-scheme as the user had it ('default', 'prefer-light', or at its default), and gtk-theme
    // while it is a Yaru theme this backend may switch.
    QCoro::Task<AppearanceSnapshot> captureAppearance() override;
    QCoro::Task<> restoreAppearance(AppearanceSnapshot snapshot, AppearanceChoice choice) override;
    void watchChanges(SystemStateChanged changed) override;

private:
    GSettingsSource source_;
    std::unique_ptr<GSettingsWatch> watch_;
    // "On" is light: its values are the ones to restore.
    GSettingsToggle light_;
    ThemeSwitch theme_;
};

} // namespace zorvik
