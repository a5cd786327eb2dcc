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

QCoro::Task<bool> ThemeSwitch::isDark(QString operation) {
    const QString current = co_await theme(std::move(operation));
    co_return themevariants::isDark(current);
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

QCoro::Task<> ThemeSwitch::putBack(std::optional<QString> theme, QString operation) {
    const std::optional<QString> now = co_await setting_->userValue(operation);
    if (now != theme) {
        if (theme)
            co_await setting_->write(*theme, operation);
        else
            co_await setting_->reset(operation);
    }
    replaced_.reset();
}

QCoro::Task<> ThemeSwitch::toDark(QString operation) {
    const QString current = co_await theme(operation);
    if (themevariants::isDark(current))
        co_return;
    const QString variant = darkThemeFor(current);
    std::optional<QString> before = co_await setting_->userValue(operation);
    co_await setting_->write(variant, operation);
    replaced_ = std::move(before);
}

QCoro::Task<> ThemeSwitch::toLight(QString operation) {
    const QString current = co_await theme(operation);
    if (!themevariants::isDark(current)) {
        replaced_.reset();
        co_return;
    }
    if (!replaced_) {
        const QString light = lightVariantOrFail(current, operation);
        co_await setting_->write(light, operation);
    } else if (*replaced_) {
        const QString before = **replaced_;
        co_await setting_->write(before, operation);
    } else {
        co_await setting_->reset(operation);
        // A distribution's default may itself be a dark theme.
        const QString restored = co_await theme(operation);
        if (themevariants::isDark(restored)) {
            const QString light = lightVariantOrFail(restored, operation);
            co_await setting_->write(light, operation);
        }
    }
    // Forgotten only once written, so that a failed attempt can be repeated.
    replaced_.reset();
}

} // namespace zorvik
