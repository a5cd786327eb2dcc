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
// change it could not make. The operations that read or write the setting are tasks (see
// ThemeNameSetting); every failure is a SystemStateFailure of the caller's operation. The caller
// keeps the switch alive until a task has ended.
class ThemeSwitch {
public:
    ThemeSwitch(std::unique_ptr<ThemeNameSetting> setting, GtkThemes themes);

    QCoro::Task<QString> theme(QString operation) { return setting_->current(std::move(operation)); }
    QCoro::Task<bool> isDark(QString operation);

    // Already dark: nothing changes, and what is remembered stays.
    QCoro::Task<> toDark(QString operation);
    // Already light: nothing changes, and what was remembered is forgotten (the user chose).
    QCoro::Task<> toLight(QString operation);

    // The user's own theme name, nullopt while the setting is at its default.
    QCoro::Task<std::optional<QString>> userTheme(QString operation) {
        return setting_->userValue(std::move(operation));
    }
    // Puts a userTheme() back (nullopt: the default) and forgets what was remembered.
    QCoro::Task<> putBack(std::optional<QString> theme, QString operation);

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
