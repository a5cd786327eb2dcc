// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/ThemeNameAppearanceBackend.h"

#include "platform/linux/GSettingsAppearanceBackend.h"
#include "platform/linux/SettingChangeWatch.h"

namespace zorvik {

namespace {

// Operation names given to every read or write; a failure is reported as a SystemStateFailure of
// this operation.
const QString readThroughGSettings = QStringLiteral("Read appearance through GSettings");
const QString changeThroughGSettings = QStringLiteral("Change appearance through GSettings");
const QString readThroughXfconf = QStringLiteral("Read appearance through xfconf");
const QString changeThroughXfconf = QStringLiteral("Change appearance through xfconf");

// Cinnamon's portal preference. Whether it exists is checked at each use, because older Cinnamon
// has no such key.
const char* const portalSchema = "org.x.apps.portal";
const char* const portalKey = "color-scheme";

// Snapshot keys. `kind` marks a snapshot as made here, so restoreAppearance can tell it from a
// snapshot of any other form.
const QString kindKey = QStringLiteral("kind");
const QString kind = QStringLiteral("gtk-theme-name");
const QString themeKey = QStringLiteral("theme");
const QString portalSnapshotKey = QStringLiteral("portal-color-scheme");

// A watch of one GSettings string key, as ThemeNameAppearanceBackend keeps it.
std::function<std::shared_ptr<void>(SystemStateChanged)> gsettingsWatch(GSettingsSource source,
                                                                        const char* schemaId) {
    // Each call builds a new watch of the single key gtk-theme. It is returned as
    // shared_ptr<void>, so the backend holds it without knowing its type, and dropping the pointer
    // ends the watch.
    return [source = std::move(source), schemaId](SystemStateChanged changed) -> std::shared_ptr<void> {
        return std::make_shared<GSettingsWatch>(source, schemaId, QList<const char*>{"gtk-theme"},
                                                std::move(changed));
    };
}

} // namespace

std::unique_ptr<ThemeNameAppearanceBackend> ThemeNameAppearanceBackend::mate(GSettingsSource source,
                                                                             GtkThemes themes) {
    // Built before `source` is moved into the setting, which leaves it empty.
    WatchFactory watch = gsettingsWatch(source, "org.mate.interface");
    return std::unique_ptr<ThemeNameAppearanceBackend>(new ThemeNameAppearanceBackend(
        ThemeSwitch(ThemeNameSetting::gsettings(std::move(source), "org.mate.interface", "gtk-theme"),
                    std::move(themes)),
        readThroughGSettings, changeThroughGSettings, std::nullopt, std::move(watch)));
}

std::unique_ptr<ThemeNameAppearanceBackend> ThemeNameAppearanceBackend::cinnamon(GSettingsSource source,
                                                                                 GtkThemes themes) {
    // A copy for the portal toggle, taken before `source` is moved into the theme setting.
    GSettingsSource portal = source;
    WatchFactory watch = gsettingsWatch(source, "org.cinnamon.desktop.interface");
    return std::unique_ptr<ThemeNameAppearanceBackend>(new ThemeNameAppearanceBackend(
        ThemeSwitch(
            ThemeNameSetting::gsettings(std::move(source), "org.cinnamon.desktop.interface", "gtk-theme"),
            std::move(themes)),
        readThroughGSettings, changeThroughGSettings, std::move(portal), std::move(watch)));
}

std::unique_ptr<ThemeNameAppearanceBackend> ThemeNameAppearanceBackend::xfce(QDBusConnection sessionBus,
                                                                             GtkThemes themes) {
    // Relays every PropertyChanged xfconf sends, of any channel or property, and any new owner of
    // xfconf. The listener reads the theme again each time.
    WatchFactory watch = [sessionBus](SystemStateChanged changed) -> std::shared_ptr<void> {
        auto relay = std::make_shared<DBusChangeRelay>(sessionBus, QStringLiteral("org.xfce.Xfconf"),
                                                       std::move(changed));
        relay->listen(QStringLiteral("/org/xfce/Xfconf"), QStringLiteral("org.xfce.Xfconf"),
                      QStringLiteral("PropertyChanged"));
        return relay;
    };
    return std::unique_ptr<ThemeNameAppearanceBackend>(new ThemeNameAppearanceBackend(
        ThemeSwitch(ThemeNameSetting::xfconf(std::move(sessionBus)), std::move(themes)), readThroughXfconf,
        changeThroughXfconf, std::nullopt, std::move(watch)));
}

ThemeNameAppearanceBackend::ThemeNameAppearanceBackend(ThemeSwitch theme, QString readOperation,
                                                       QString changeOperation,
                                                       std::optional<GSettingsSource> portalColorScheme,
                                                       WatchFactory watch)
    : theme_(std::move(theme)), readOperation_(std::move(readOperation)),
      changeOperation_(std::move(changeOperation)), portalSource_(std::move(portalColorScheme)),
      makeWatch_(std::move(watch)) {
    // The toggle exists only when a portal source was given, so portalLight_ and portalSource_ are
    // set together.
    if (portalSource_)
        portalLight_.emplace(*portalSource_, colorSchemeLightKey(portalSchema));
}

// Dark exactly when the current theme name counts as dark by ThemeSwitch's rules.
QCoro::Task<AppearanceChoice> ThemeNameAppearanceBackend::currentAppearance() {
    const bool dark = co_await theme_.isDark(readOperation_);
    co_return dark ? AppearanceChoice::dark : AppearanceChoice::light;
}

QCoro::Task<> ThemeNameAppearanceBackend::setAppearance(AppearanceChoice choice) {
    // The theme first: when it cannot switch, nothing has changed.
    if (choice == AppearanceChoice::dark)
        co_await theme_.toDark(changeOperation_);
    else
        co_await theme_.toLight(changeOperation_);
    // Set only when the theme switch succeeded and the key exists now; "on" means light.
    if (hasPortalColorScheme(changeOperation_))
        portalLight_->set(choice == AppearanceChoice::light, changeOperation_);
}

bool ThemeNameAppearanceBackend::hasPortalColorScheme(const QString& operation) const {
    // Both conditions are needed: no toggle outside Cinnamon, and no key on older Cinnamon.
    return portalLight_ && GSettingsKey::exists(*portalSource_, portalSchema, portalKey, operation);
}

// At the default theme on older Cinnamon, for example, the result is {"kind": "gtk-theme-name",
// "theme": null}.
QCoro::Task<AppearanceSnapshot> ThemeNameAppearanceBackend::captureAppearance() {
    const std::optional<QString> theme = co_await theme_.userTheme(readOperation_);
    AppearanceSnapshot snapshot;
    snapshot.insert(kindKey, kind);
    snapshot.insert(themeKey, theme ? QJsonValue(*theme) : QJsonValue());
    if (hasPortalColorScheme(readOperation_))
        snapshot.insert(portalSnapshotKey, portalLight_->userValue(readOperation_));
    co_return snapshot;
}

QCoro::Task<> ThemeNameAppearanceBackend::restoreAppearance(AppearanceSnapshot snapshot,
                                                            AppearanceChoice choice) {
    // A snapshot of another kind, or one without a theme, cannot be restored, so the choice is
    // simply applied instead.
    if (snapshot.value(kindKey) != kind || !snapshot.contains(themeKey)) {
        co_await setAppearance(choice);
        co_return;
    }
    // A JSON null, or any non-string, becomes nullopt, which puts the setting back to its default.
    const QJsonValue theme = snapshot.value(themeKey);
    const std::optional<QString> before =
        theme.isString() ? std::optional<QString>(theme.toString()) : std::nullopt;
    // putBack writes only when the value differs, and it forgets what toDark remembered.
    co_await theme_.putBack(before, changeOperation_);
    // The portal value is put back only when the snapshot holds one and the key exists on this
    // desktop now.
    if (snapshot.contains(portalSnapshotKey) && hasPortalColorScheme(changeOperation_))
        portalLight_->putBack(snapshot.value(portalSnapshotKey), changeOperation_);
}

void ThemeNameAppearanceBackend::watchChanges(SystemStateChanged changed) {
    // The old watch is dropped first, so at most one is live. An empty callback just stops
    // watching.
    watch_.reset();
    if (changed && makeWatch_)
        watch_ = makeWatch_(std::move(changed));
}

} // namespace zorvik
