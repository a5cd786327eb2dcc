// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/ThemeSwitch.h"

#include "platform/linux/ThemeVariantNames.h"

#include "core/SystemStateFailure.h"

namespace zorvik {

namespace {

QString quoted(const QStringList& names) {
    QStringList result;
    for (const QString& name : names)
        result << QLatin1Char('"') + name + QLatin1Char('"');
    return result.join(QStringLiteral(", "));
}

const QString adwaitaDark = QStringLiteral("Adwaita-dark");
const QString highContrastInverse = QStringLiteral("HighContrastInverse");

} // namespace

ThemeSwitch::ThemeSwitch(std::unique_ptr<ThemeNameSetting> setting, GtkThemes themes)
    : setting_(std::move(setting)), themes_(std::move(themes)) {}

bool ThemeSwitch::isDark(const QString& operation) {
    return themevariants::isDark(theme(operation));
}

bool ThemeSwitch::hasDarkVariant(const QString& theme) const {
    return themevariants::darkVariantAmong(theme, themes_.installed()).has_value();
}

bool ThemeSwitch::hasLightVariant(const QString& theme) const {
    return themevariants::lightVariantAmong(theme, themes_.installed()).has_value();
}

QString ThemeSwitch::darkThemeFor(const QString& theme) const {
    const QStringList installed = themes_.installed();
    if (const std::optional<QString> variant = themevariants::darkVariantAmong(theme, installed))
        return *variant;
    // A user who asks for dark expects dark, also from a theme without a dark variant (XFCE's
    // default "Xfce" has none). GTK 3.24 does not carry Adwaita-dark itself: a name it cannot find
    // falls back to light Adwaita, so Adwaita-dark only where its folder is installed
    // (gnome-themes-extra); HighContrastInverse is compiled into GTK 3 and always dark.
    if (installed.contains(adwaitaDark))
        return adwaitaDark;
    return highContrastInverse;
}

QString ThemeSwitch::lightVariantOrFail(const QString& theme, const QString& operation) const {
    if (const std::optional<QString> variant = themevariants::lightVariantAmong(theme, themes_.installed()))
        return *variant;
    const QStringList names = themevariants::lightNamesFor(theme);
    if (names.isEmpty())
        throw SystemStateFailure(
            operation,
            QStringLiteral("the dark GTK theme \"%1\" names no light theme to go back to").arg(theme));
    throw SystemStateFailure(operation,
                             QStringLiteral("no light variant of the dark GTK theme \"%1\" is installed "
                                            "(looked for %2 in %3)")
                                 .arg(theme, quoted(names), themes_.roots().join(QStringLiteral(", "))));
}

void ThemeSwitch::putBack(const std::optional<QString>& theme, const QString& operation) {
    if (setting_->userValue(operation) != theme) {
        if (theme)
            setting_->write(*theme, operation);
        else
            setting_->reset(operation);
    }
    replaced_.reset();
}

void ThemeSwitch::toDark(const QString& operation) {
    const QString current = theme(operation);
    if (themevariants::isDark(current))
        return;
    const QString variant = darkThemeFor(current);
    std::optional<QString> before = setting_->userValue(operation);
    setting_->write(variant, operation);
    replaced_ = std::move(before);
}

void ThemeSwitch::toLight(const QString& operation) {
    const QString current = theme(operation);
    if (!themevariants::isDark(current)) {
        replaced_.reset();
        return;
    }
    if (!replaced_) {
        setting_->write(lightVariantOrFail(current, operation), operation);
    } else if (*replaced_) {
        setting_->write(**replaced_, operation);
    } else {
        setting_->reset(operation);
        // A distribution's default may itself be a dark theme.
        const QString restored = theme(operation);
        if (themevariants::isDark(restored))
            setting_->write(lightVariantOrFail(restored, operation), operation);
    }
    // Forgotten only once written, so that a failed attempt can be repeated.
    replaced_.reset();
}

} // namespace zorvik
