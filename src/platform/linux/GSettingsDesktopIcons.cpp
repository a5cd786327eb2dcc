// SPDX-License-Identifier: GPL-3.0-or-later
#include <gio/gio.h>

#include "platform/linux/GSettingsDesktopIcons.h"

namespace zorvik {

namespace {

const QString readOperation = QStringLiteral("Read desktop icon visibility through GSettings");
const QString setOperation = QStringLiteral("Set desktop icon visibility through GSettings");

// Only the exact string 'false::false' counts as hidden; a layout of any other shape or type reads
// as icons shown.
bool nemoShows(GVariant* layout) {
    return !(g_variant_is_of_type(layout, G_VARIANT_TYPE_STRING) &&
             g_strcmp0(g_variant_get_string(layout, nullptr), "false::false") == 0);
}

GVariant* nemoHidden() {
    return g_variant_new_string("false::false");
}

// Icons on the primary monitor only, nemo's own default.
GVariant* nemoDefaultShown() {
    return g_variant_new_string("true::false");
}

// Unlike nemo's key, only a true Boolean counts as shown, so a value of another type reads as
// hidden.
bool mateShows(GVariant* show) {
    return g_variant_is_of_type(show, G_VARIANT_TYPE_BOOLEAN) && g_variant_get_boolean(show);
}

GVariant* mateHidden() {
    return g_variant_new_boolean(FALSE);
}

GVariant* mateShown() {
    return g_variant_new_boolean(TRUE);
}

} // namespace

// The constructor is private, which std::make_unique cannot reach, hence the explicit new.
std::unique_ptr<GSettingsDesktopIcons> GSettingsDesktopIcons::nemo(GSettingsSource source) {
    return std::unique_ptr<GSettingsDesktopIcons>(new GSettingsDesktopIcons(
        std::move(source), {"org.nemo.desktop", "desktop-layout", nemoShows, nemoHidden, nemoDefaultShown}));
}

std::unique_ptr<GSettingsDesktopIcons> GSettingsDesktopIcons::mate(GSettingsSource source) {
    return std::unique_ptr<GSettingsDesktopIcons>(new GSettingsDesktopIcons(
        std::move(source), {"org.mate.background", "show-desktop-icons", mateShows, mateHidden, mateShown}));
}

GSettingsDesktopIcons::GSettingsDesktopIcons(GSettingsSource source, GSettingsToggle::Key key)
    : shown_(std::move(source), key) {}

// Reads synchronously, so the task finishes without suspending; anything the toggle throws reaches
// the caller at its co_await.
QCoro::Task<bool> GSettingsDesktopIcons::iconsVisible() {
    co_return shown_.isOn(readOperation);
}

// The bare co_return makes this a coroutine, so a failure of set() is delivered at the caller's
// co_await rather than at the call itself.
QCoro::Task<> GSettingsDesktopIcons::setIconsVisible(bool visible) {
    shown_.set(visible, setOperation);
    co_return;
}

} // namespace zorvik
