// SPDX-License-Identifier: GPL-3.0-or-later
#include <gio/gio.h>

#include "platform/linux/GSettingsAppearanceBackend.h"

#include "platform/linux/ThemeVariantNames.h"

namespace zorvik {

namespace {

const QString readOperation = QStringLiteral("Read appearance through GSettings");
const QString changeOperation = QStringLiteral("Change appearance through GSettings");

bool isLight(GVariant* value) {
    return !(g_variant_is_of_type(value, G_VARIANT_TYPE_STRING) &&
             g_strcmp0(g_variant_get_string(value, nullptr), "prefer-dark") == 0);
}

GVariant* dark() {
    return g_variant_new_string("prefer-dark");
}

GVariant* defaultLight() {
    return g_variant_new_string("default");
}

bool isYaru(const QString& theme) {
    return theme == QLatin1String("Yaru") || theme.startsWith(QLatin1String("Yaru-"));
}

} // namespace

GSettingsToggle::Key colorSchemeLightKey(const char* schemaId) {
    return {schemaId, "color-scheme", isLight, dark, defaultLight};
}

GSettingsAppearanceBackend::GSettingsAppearanceBackend(GSettingsSource source, GtkThemes themes)
    : source_(source), light_(source, colorSchemeLightKey("org.gnome.desktop.interface")),
      theme_(ThemeNameSetting::gsettings(source, "org.gnome.desktop.interface", "gtk-theme"),
             std::move(themes)) {}

// GSettings is local (dconf): every read and write here is done at once, inside the task.
QCoro::Task<AppearanceChoice> GSettingsAppearanceBackend::currentAppearance() {
    co_return light_.isOn(readOperation) ? AppearanceChoice::light : AppearanceChoice::dark;
}

QCoro::Task<> GSettingsAppearanceBackend::setAppearance(AppearanceChoice choice) {
    light_.set(choice == AppearanceChoice::light, changeOperation);
    // GTK 3 programs follow the GTK theme, not the color scheme: the theme goes to its own other
    // variant where one is installed (Adwaita-dark, Yaru-blue-dark); one without it stays.
    const QString theme = co_await theme_.theme(changeOperation);
    const bool dark = themevariants::isDark(theme);
    if (choice == AppearanceChoice::dark && !dark && theme_.hasDarkVariant(theme))
        co_await theme_.toDark(changeOperation);
    else if (choice == AppearanceChoice::light && dark && theme_.hasLightVariant(theme))
        co_await theme_.toLight(changeOperation);
}

namespace {

const QString kindKey = QStringLiteral("kind");
const QString kind = QStringLiteral("gnome-color-scheme");
const QString schemeKey = QStringLiteral("color-scheme");
const QString themeKey = QStringLiteral("gtk-theme");
// The theme in effect when gtk-theme had no value of the user's (null): GNOME's default.
const QString themeInEffectKey = QStringLiteral("gtk-theme-in-effect");

// Whether `current` is `original` or its other variant: what Zorvik may have switched it to.
bool sameFamily(const QString& original, const QString& current) {
    return current == original || themevariants::darkVariantAmong(original, {current}) == current ||
           themevariants::lightVariantAmong(original, {current}) == current;
}

QJsonValue jsonOf(const std::optional<QString>& value) {
    return value ? QJsonValue(*value) : QJsonValue(QJsonValue::Null);
}

} // namespace

QCoro::Task<AppearanceSnapshot> GSettingsAppearanceBackend::captureAppearance() {
    const QString theme = co_await theme_.theme(readOperation);
    AppearanceSnapshot snapshot;
    snapshot.insert(kindKey, kind);
    snapshot.insert(schemeKey, light_.userValue(readOperation));
    if (theme_.hasDarkVariant(theme) || theme_.hasLightVariant(theme)) {
        const std::optional<QString> userTheme = co_await theme_.userTheme(readOperation);
        snapshot.insert(themeKey, jsonOf(userTheme));
        snapshot.insert(themeInEffectKey, theme);
    }
    co_return snapshot;
}

QCoro::Task<> GSettingsAppearanceBackend::restoreAppearance(AppearanceSnapshot snapshot,
                                                            AppearanceChoice choice) {
    if (snapshot.value(kindKey) != kind || !snapshot.contains(schemeKey)) {
        co_await setAppearance(choice);
        co_return;
    }
    light_.putBack(snapshot.value(schemeKey), changeOperation);
    // A theme the user changed to another family meanwhile is theirs. Journals written before the
    // theme in effect was kept held only Yaru themes.
    const QString current = co_await theme_.theme(changeOperation);
    const bool ours = snapshot.contains(themeInEffectKey)
                          ? sameFamily(snapshot.value(themeInEffectKey).toString(), current)
                          : isYaru(current);
    if (snapshot.contains(themeKey) && ours) {
        const QJsonValue theme = snapshot.value(themeKey);
        const std::optional<QString> before =
            theme.isString() ? std::optional<QString>(theme.toString()) : std::nullopt;
        co_await theme_.putBack(before, changeOperation);
    }
}

void GSettingsAppearanceBackend::watchChanges(SystemStateChanged changed) {
    watch_.reset();
    if (changed)
        watch_ = std::make_unique<GSettingsWatch>(source_, "org.gnome.desktop.interface",
                                                  QList<const char*>{"color-scheme", "gtk-theme"},
                                                  std::move(changed));
}

} // namespace zorvik
