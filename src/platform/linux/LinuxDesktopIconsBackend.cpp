// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/LinuxDesktopIconsBackend.h"

#include "platform/linux/GSettingsDesktopIcons.h"
#include "platform/linux/GnomeShellDesktopIcons.h"
#include "platform/linux/PlasmaDesktopIcons.h"
#include "platform/linux/SettingChangeWatch.h"
#include "platform/linux/XfconfDesktopIcons.h"

#include "core/SystemStateFailure.h"

#include <utility>

namespace zorvik {

namespace {

// Passed to SystemStateFailure so a failure names its operation. Reads (visibility and capture)
// share one name, and changes (set and restore) share the other.
const QString readOperation = QStringLiteral("Read desktop icon visibility");
const QString setOperation = QStringLiteral("Set desktop icon visibility");

} // namespace

// Nothing is chosen or contacted here; the strategy is built on first use.
LinuxDesktopIconsBackend::LinuxDesktopIconsBackend(RunningDesktop desktop, QDBusConnection sessionBus,
                                                   GSettingsSource gsettings)
    : desktop_(std::move(desktop)), sessionBus_(std::move(sessionBus)), gsettings_(std::move(gsettings)) {}

LinuxDesktopIconsBackend::~LinuxDesktopIconsBackend() = default;

// Built on the first call and cached, so every later call reuses the same object and whatever it
// remembered. An unknown desktop throws before anything is stored, so every later call throws
// again with its own operation's name.
DesktopIconsStrategy& LinuxDesktopIconsBackend::strategy(const QString& operation) {
    if (strategy_)
        return *strategy_;
    switch (desktop_.desktop) {
    case LinuxDesktop::unknown:
        throw SystemStateFailure(operation, desktop_.unsupportedDetail());
    case LinuxDesktop::kde:
        strategy_ = std::make_unique<PlasmaDesktopIcons>(sessionBus_);
        break;
    case LinuxDesktop::gnome:
        strategy_ = std::make_unique<GnomeShellDesktopIcons>(sessionBus_);
        break;
    case LinuxDesktop::cinnamon:
        // Cinnamon and MATE go through GSettings with the given source; the other desktops'
        // strategies talk over the session bus.
        strategy_ = GSettingsDesktopIcons::nemo(gsettings_);
        break;
    case LinuxDesktop::mate:
        strategy_ = GSettingsDesktopIcons::mate(gsettings_);
        break;
    case LinuxDesktop::xfce:
        strategy_ = std::make_unique<XfconfDesktopIcons>(sessionBus_);
        break;
    }
    return *strategy_;
}

// The strategy's own task is handed back: it lives as long as this backend, which the caller keeps
// until the task has ended. An unsupported desktop fails through the task as well.
QCoro::Task<bool> LinuxDesktopIconsBackend::desktopIconsAreVisible() {
    DesktopIconsStrategy& chosen = strategy(readOperation);
    // The reference stays valid across the suspension because strategy_ is set once and never
    // replaced while this backend lives.
    const bool visible = co_await chosen.iconsVisible();
    co_return visible;
}

QCoro::Task<> LinuxDesktopIconsBackend::setDesktopIconsVisible(bool visible) {
    DesktopIconsStrategy& chosen = strategy(setOperation);
    co_await chosen.setIconsVisible(visible);
}

QCoro::Task<DesktopIconsSnapshot> LinuxDesktopIconsBackend::captureDesktopIcons() {
    DesktopIconsStrategy& chosen = strategy(readOperation);
    // The snapshot comes back to restoreDesktopIcons later, so the strategy can put back what it
    // saw.
    DesktopIconsSnapshot snapshot = co_await chosen.capture();
    co_return snapshot;
}

QCoro::Task<> LinuxDesktopIconsBackend::restoreDesktopIcons(DesktopIconsSnapshot snapshot, bool visible) {
    DesktopIconsStrategy& chosen = strategy(setOperation);
    co_await chosen.restore(std::move(snapshot), visible);
}

void LinuxDesktopIconsBackend::watchChanges(SystemStateChanged changed) {
    // The previous watch is dropped first, so its notifications stop even when the new callback is
    // empty, which just turns watching off.
    watch_.reset();
    if (!changed)
        return;
    // Moves `changed` into the relay, so it may run only once per watchChanges; each branch below
    // calls it at most once.
    auto relayOn = [&](const QString& service, const QString& path, const QString& interface,
                       const QString& signal) {
        auto relay = std::make_shared<DBusChangeRelay>(sessionBus_, service, std::move(changed));
        relay->listen(path, interface, signal);
        // watch_ owns the relay until the next watchChanges or until this backend is destroyed.
        watch_ = relay;
    };
    switch (desktop_.desktop) {
    case LinuxDesktop::unknown:
    // watch_ stays empty here, so no change is ever reported for these desktops.
    case LinuxDesktop::kde:
        break;
    case LinuxDesktop::gnome:
        relayOn(QStringLiteral("org.gnome.Shell"), QStringLiteral("/org/gnome/Shell"),
                QStringLiteral("org.gnome.Shell.Extensions"), QStringLiteral("ExtensionStateChanged"));
        break;
    case LinuxDesktop::cinnamon:
        // Cinnamon is watched through nemo's desktop-layout key, MATE through show-desktop-icons
        // in org.mate.background.
        watch_ = std::make_shared<GSettingsWatch>(gsettings_, "org.nemo.desktop",
                                                  QList<const char*>{"desktop-layout"}, std::move(changed));
        break;
    case LinuxDesktop::mate:
        watch_ = std::make_shared<GSettingsWatch>(
            gsettings_, "org.mate.background", QList<const char*>{"show-desktop-icons"}, std::move(changed));
        break;
    case LinuxDesktop::xfce:
        // XFCE: the relay fires on xfconf's PropertyChanged signal from its /org/xfce/Xfconf
        // object.
        relayOn(QStringLiteral("org.xfce.Xfconf"), QStringLiteral("/org/xfce/Xfconf"),
                QStringLiteral("org.xfce.Xfconf"), QStringLiteral("PropertyChanged"));
        break;
    }
}

} // namespace zorvik
