#include "LinuxDesktopIconsBackend.h"

#include "GSettingsDesktopIcons.h"
#include "GnomeShellDesktopIcons.h"
#include "XfconfDesktopIcons.h"

#include "core/SystemStateFailure.h"

#include <QDBusConnectionInterface>

#include <utility>

namespace zorvik {

namespace {

const QString readOperation = QStringLiteral("Read desktop icon visibility");
const QString setOperation = QStringLiteral("Set desktop icon visibility");

// Names that only a running desktop owns: its shell, or the program drawing its icons.
const std::pair<const char*, LinuxDesktop> desktopServices[] = {
    {"org.gnome.Shell", LinuxDesktop::gnome},
    {"org.Cinnamon", LinuxDesktop::cinnamon},
    {"org.xfce.xfdesktop", LinuxDesktop::xfce},
    {"org.mate.Caja", LinuxDesktop::mate},
};

} // namespace

LinuxDesktopIconsBackend::LinuxDesktopIconsBackend(QString currentDesktop, QDBusConnection sessionBus,
                                                   GSettingsSource gsettings)
    : currentDesktop_(std::move(currentDesktop)), sessionBus_(std::move(sessionBus)),
      gsettings_(std::move(gsettings)) {}

LinuxDesktopIconsBackend::~LinuxDesktopIconsBackend() = default;

std::optional<LinuxDesktop> LinuxDesktopIconsBackend::desktopNamed(const QString& currentDesktop) {
    for (const QString& entry : currentDesktop.split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        const QString name = entry.trimmed();
        // "ubuntu:GNOME", "GNOME-Classic:GNOME" and "Budgie:GNOME" reach "GNOME" in turn.
        if (name.compare(QLatin1String("GNOME"), Qt::CaseInsensitive) == 0)
            return LinuxDesktop::gnome;
        if (name.compare(QLatin1String("X-Cinnamon"), Qt::CaseInsensitive) == 0 ||
            name.compare(QLatin1String("Cinnamon"), Qt::CaseInsensitive) == 0)
            return LinuxDesktop::cinnamon;
        if (name.compare(QLatin1String("MATE"), Qt::CaseInsensitive) == 0)
            return LinuxDesktop::mate;
        if (name.compare(QLatin1String("XFCE"), Qt::CaseInsensitive) == 0)
            return LinuxDesktop::xfce;
    }
    return std::nullopt;
}

std::optional<LinuxDesktop> LinuxDesktopIconsBackend::probe() const {
    if (const std::optional<LinuxDesktop> named = desktopNamed(currentDesktop_))
        return named;
    // Sessions started without a display manager often lack XDG_CURRENT_DESKTOP.
    const QDBusConnectionInterface* bus = sessionBus_.isConnected() ? sessionBus_.interface() : nullptr;
    if (!bus)
        return std::nullopt;
    for (const auto& [name, desktop] : desktopServices) {
        if (bus->isServiceRegistered(QString::fromLatin1(name)).value())
            return desktop;
    }
    return std::nullopt;
}

std::optional<LinuxDesktop> LinuxDesktopIconsBackend::desktop() {
    if (!desktop_)
        desktop_ = probe();
    return desktop_;
}

DesktopIconsStrategy& LinuxDesktopIconsBackend::strategy(const QString& operation) {
    if (strategy_)
        return *strategy_;
    const std::optional<LinuxDesktop> found = desktop();
    if (!found)
        throw SystemStateFailure(
            operation,
            currentDesktop_.isEmpty()
                ? QStringLiteral("no supported desktop found (XDG_CURRENT_DESKTOP "
                                 "is not set)")
                : QStringLiteral("no supported desktop found (XDG_CURRENT_DESKTOP=%1)").arg(currentDesktop_));
    switch (*found) {
    case LinuxDesktop::gnome:
        strategy_ = std::make_unique<GnomeShellDesktopIcons>(sessionBus_);
        break;
    case LinuxDesktop::cinnamon:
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

bool LinuxDesktopIconsBackend::desktopIconsAreVisible() {
    return strategy(readOperation).iconsVisible();
}

void LinuxDesktopIconsBackend::setDesktopIconsVisible(bool visible) {
    strategy(setOperation).setIconsVisible(visible);
}

} // namespace zorvik
