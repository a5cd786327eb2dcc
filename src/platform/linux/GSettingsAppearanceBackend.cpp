#include <gio/gio.h>

#include "GSettingsAppearanceBackend.h"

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

} // namespace

GSettingsAppearanceBackend::GSettingsAppearanceBackend(GSettingsSource source)
    : light_(std::move(source),
             {"org.gnome.desktop.interface", "color-scheme", isLight, dark, defaultLight}) {}

AppearanceChoice GSettingsAppearanceBackend::currentAppearance() {
    return light_.isOn(readOperation) ? AppearanceChoice::light : AppearanceChoice::dark;
}

void GSettingsAppearanceBackend::setAppearance(AppearanceChoice choice) {
    light_.set(choice == AppearanceChoice::light, changeOperation);
}

} // namespace zorvik
