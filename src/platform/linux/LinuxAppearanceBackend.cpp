// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/LinuxAppearanceBackend.h"

#include "platform/linux/GSettingsAppearanceBackend.h"
#include "platform/linux/ThemeNameAppearanceBackend.h"

#include "core/SystemStateFailure.h"

namespace zorvik {

namespace {

// Every call fails with the desktop's own explanation. The co_return after each throw only makes
// these functions coroutines and is never reached.
class UnsupportedAppearanceBackend final : public AppearanceStateBackend {
public:
    explicit UnsupportedAppearanceBackend(QString detail) : detail_(std::move(detail)) {}

    QCoro::Task<AppearanceChoice> currentAppearance() override {
        throw SystemStateFailure(QStringLiteral("Read appearance"), detail_);
        co_return AppearanceChoice::light;
    }
    QCoro::Task<> setAppearance(AppearanceChoice) override {
        throw SystemStateFailure(QStringLiteral("Change appearance"), detail_);
        co_return;
    }

private:
    QString detail_;
};

} // namespace

// Each desktop's backend takes only the arguments it needs. GNOME, Cinnamon and MATE read
// GSettings; KDE Plasma uses the command runner, the Plasma paths and the bus; XFCE uses the bus.
// The other arguments are dropped.
std::unique_ptr<AppearanceStateBackend>
makeLinuxAppearanceBackend(const RunningDesktop& desktop, QDBusConnection sessionBus,
                           std::shared_ptr<CommandExecuting> commands, GSettingsSource gsettings,
                           GtkThemes themes, PlasmaAppearanceBackend::Paths plasma) {
    switch (desktop.desktop) {
    case LinuxDesktop::gnome:
        return std::make_unique<GSettingsAppearanceBackend>(std::move(gsettings), std::move(themes));
    case LinuxDesktop::kde:
        return std::make_unique<PlasmaAppearanceBackend>(std::move(commands), std::move(plasma),
                                                         std::move(sessionBus));
    case LinuxDesktop::cinnamon:
        return ThemeNameAppearanceBackend::cinnamon(std::move(gsettings), std::move(themes));
    case LinuxDesktop::mate:
        return ThemeNameAppearanceBackend::mate(std::move(gsettings), std::move(themes));
    case LinuxDesktop::xfce:
        return ThemeNameAppearanceBackend::xfce(std::move(sessionBus), std::move(themes));
    // Breaking out instead of returning sends unknown desktops, and any enumerator not listed in
    // the switch, to the unsupported fallback below.
    case LinuxDesktop::unknown:
        break;
    }
    return std::make_unique<UnsupportedAppearanceBackend>(desktop.unsupportedDetail());
}

} // namespace zorvik
