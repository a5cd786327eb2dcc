// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/linux/GtkThemes.h"
#include "platform/linux/ThemeNameSetting.h"

#include <memory>
#include <optional>

namespace zorvik {

// Light or dark by GTK theme name, as the appearance settings of MATE, Cinnamon and XFCE switch it.
// Dark is the installed dark variant of the current theme ("Mint-Y-Aqua" → "Mint-Y-Dark-Aqua"), or
// for a theme without one Adwaita-dark where installed, else GTK 3's built-in HighContrastInverse;
// light puts back exactly the theme that dark replaced, or the setting's default when it was at its
// default then. With nothing remembered (a new process after a crash knows only that the theme is
// dark) light is the installed light theme the dark name belongs to ("Adwaita-dark" → "Adwaita").
// Where no such light theme is installed the switch fails and names the theme: it never claims a
// change it could not make. Every failure is a SystemStateFailure of the caller's operation.
class ThemeSwitch {
public:
    ThemeSwitch(std::unique_ptr<ThemeNameSetting> setting, GtkThemes themes);

    QString theme(const QString& operation) { return setting_->current(operation); }
    bool isDark(const QString& operation);

    // Already dark: nothing changes, and what is remembered stays.
    void toDark(const QString& operation);
    // Already light: nothing changes, and what was remembered is forgotten (the user chose).
    void toLight(const QString& operation);

    // The user's own theme name, nullopt while the setting is at its default.
    std::optional<QString> userTheme(const QString& operation) { return setting_->userValue(operation); }
    // Puts a userTheme() back (nullopt: the default) and forgets what was remembered.
    void putBack(const std::optional<QString>& theme, const QString& operation);

    // Whether `theme` has a dark variant of its own (else toDark() falls back), and whether
    // toLight() has a theme to switch to from `theme`.
    bool hasDarkVariant(const QString& theme) const;
    bool hasLightVariant(const QString& theme) const;

private:
    QString darkThemeFor(const QString& theme) const;
    QString lightVariantOrFail(const QString& theme, const QString& operation) const;

    std::unique_ptr<ThemeNameSetting> setting_;
    GtkThemes themes_;
    // Held while this object keeps the theme dark: the user's own theme before, or nullopt inside
    // when the setting was at its default then.
    std::optional<std::optional<QString>> replaced_;
};

} // namespace zorvik
