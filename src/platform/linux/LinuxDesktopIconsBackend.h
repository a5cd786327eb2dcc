#pragma once

#include "DesktopIconsStrategy.h"
#include "GSettingsKey.h"

#include "core/SystemStateBackends.h"

#include <QDBusConnection>
#include <QString>

#include <memory>
#include <optional>

namespace zorvik {

enum class LinuxDesktop { gnome, cinnamon, mate, xfce };

// Desktop icons on the Linux desktops that draw them from a setting another program can change:
// GNOME (desktop-icons extension), Cinnamon (nemo), MATE (caja) and XFCE (xfdesktop).
//
// The desktop is found on first use and kept: the entries of XDG_CURRENT_DESKTOP in order, the
// first known one deciding; when none is known, the desktop whose shell or icon drawer owns its
// name on the session bus (org.gnome.Shell, org.Cinnamon, org.xfce.xfdesktop, org.mate.Caja).
// The chosen desktop's strategy lives as long as this object, so a "show" after a "hide" puts back
// exactly the setting the hide replaced.
class LinuxDesktopIconsBackend final : public DesktopStateBackend {
public:
    // `currentDesktop`: the value of XDG_CURRENT_DESKTOP. `gsettings`: where Cinnamon's and MATE's
    // keys live (the session's own by default).
    LinuxDesktopIconsBackend(QString currentDesktop, QDBusConnection sessionBus,
                             GSettingsSource gsettings = {});
    ~LinuxDesktopIconsBackend() override;

    bool desktopIconsAreVisible() override;
    void setDesktopIconsVisible(bool visible) override;

    // The desktop this backend works with; nullopt while no supported one is found.
    std::optional<LinuxDesktop> desktop();

    // The first supported desktop that a XDG_CURRENT_DESKTOP value names.
    static std::optional<LinuxDesktop> desktopNamed(const QString& currentDesktop);

private:
    DesktopIconsStrategy& strategy(const QString& operation);
    std::optional<LinuxDesktop> probe() const;

    QString currentDesktop_;
    QDBusConnection sessionBus_;
    GSettingsSource gsettings_;
    std::optional<LinuxDesktop> desktop_;
    std::unique_ptr<DesktopIconsStrategy> strategy_;
};

} // namespace zorvik
