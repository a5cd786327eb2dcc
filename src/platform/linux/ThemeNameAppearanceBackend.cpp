#include "ThemeNameAppearanceBackend.h"

#include "GSettingsAppearanceBackend.h"

namespace zorvik {

namespace {

const QString readThroughGSettings = QStringLiteral("Read appearance through GSettings");
const QString changeThroughGSettings = QStringLiteral("Change appearance through GSettings");
const QString readThroughXfconf = QStringLiteral("Read appearance through xfconf");
const QString changeThroughXfconf = QStringLiteral("Change appearance through xfconf");

const char* const portalSchema = "org.x.apps.portal";
const char* const portalKey = "color-scheme";

} // namespace

std::unique_ptr<ThemeNameAppearanceBackend> ThemeNameAppearanceBackend::mate(GSettingsSource source,
                                                                             GtkThemes themes) {
    return std::unique_ptr<ThemeNameAppearanceBackend>(new ThemeNameAppearanceBackend(
        ThemeSwitch(ThemeNameSetting::gsettings(std::move(source), "org.mate.interface", "gtk-theme"),
                    std::move(themes)),
        readThroughGSettings, changeThroughGSettings, std::nullopt));
}

std::unique_ptr<ThemeNameAppearanceBackend> ThemeNameAppearanceBackend::cinnamon(GSettingsSource source,
                                                                                 GtkThemes themes) {
    GSettingsSource portal = source;
    return std::unique_ptr<ThemeNameAppearanceBackend>(new ThemeNameAppearanceBackend(
        ThemeSwitch(
            ThemeNameSetting::gsettings(std::move(source), "org.cinnamon.desktop.interface", "gtk-theme"),
            std::move(themes)),
        readThroughGSettings, changeThroughGSettings, std::move(portal)));
}

std::unique_ptr<ThemeNameAppearanceBackend> ThemeNameAppearanceBackend::xfce(QDBusConnection sessionBus,
                                                                             GtkThemes themes) {
    return std::unique_ptr<ThemeNameAppearanceBackend>(new ThemeNameAppearanceBackend(
        ThemeSwitch(ThemeNameSetting::xfconf(std::move(sessionBus)), std::move(themes)), readThroughXfconf,
        changeThroughXfconf, std::nullopt));
}

ThemeNameAppearanceBackend::ThemeNameAppearanceBackend(ThemeSwitch theme, QString readOperation,
                                                       QString changeOperation,
                                                       std::optional<GSettingsSource> portalColorScheme)
    : theme_(std::move(theme)), readOperation_(std::move(readOperation)),
      changeOperation_(std::move(changeOperation)), portalSource_(std::move(portalColorScheme)) {
    if (portalSource_)
        portalLight_.emplace(*portalSource_, colorSchemeLightKey(portalSchema));
}

AppearanceChoice ThemeNameAppearanceBackend::currentAppearance() {
    return theme_.isDark(readOperation_) ? AppearanceChoice::dark : AppearanceChoice::light;
}

void ThemeNameAppearanceBackend::setAppearance(AppearanceChoice choice) {
    // The theme first: when it cannot switch, nothing has changed.
    if (choice == AppearanceChoice::dark)
        theme_.toDark(changeOperation_);
    else
        theme_.toLight(changeOperation_);
    if (portalLight_ && GSettingsKey::exists(*portalSource_, portalSchema, portalKey, changeOperation_))
        portalLight_->set(choice == AppearanceChoice::light, changeOperation_);
}

} // namespace zorvik
