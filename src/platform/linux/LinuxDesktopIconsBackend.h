// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/linux/DesktopIconsStrategy.h"
#include "platform/linux/GSettingsKey.h"
#include "platform/linux/LinuxDesktop.h"

#include "core/SystemStateBackends.h"

#include <QDBusConnection>
#include <QString>

#include <memory>

namespace zorvik {

// Desktop icons on the Linux desktops that draw them from a setting another program can change:
// GNOME (desktop-icons extension), Cinnamon (nemo), MATE (caja) and XFCE (xfdesktop).
//
// The desktop comes from the one probe of the session (probeDesktop). KDE Plasma keeps its desktop
// icons in the configuration of its folder view applet, with no setting to switch while Plasma
// runs: there, as on an unknown desktop, every operation fails and says why. The chosen desktop's strategy
// lives as long as this object, so a "show" after a "hide" puts back exactly the setting the hide replaced.
class LinuxDesktopIconsBackend final : public DesktopStateBackend {
public:
    // `gsettings`: where Cinnamon's and MATE's keys live (the session's own by default).
    LinuxDesktopIconsBackend(RunningDesktop desktop, QDBusConnection sessionBus,
                             GSettingsSource gsettings = {});
    ~LinuxDesktopIconsBackend() override;

    QCoro::Task<bool> desktopIconsAreVisible() override;
    QCoro::Task<> setDesktopIconsVisible(bool visible) override;
    QCoro::Task<DesktopIconsSnapshot> captureDesktopIcons() override;
    QCoro::Task<> restoreDesktopIcons(DesktopIconsSnapshot snapshot, bool visible) override;
    // GNOME: the shell's ExtensionStateChanged and the shell starting again; Cinnamon and MATE: the
    // file manager's GSettings key; XFCE: xfconf's PropertyChanged.
    void watchChanges(SystemStateChanged changed) override;

    const RunningDesktop& desktop() const { return desktop_; }

private:
    DesktopIconsStrategy& strategy(const QString& operation);

    RunningDesktop desktop_;
    QDBusConnection sessionBus_;
    GSettingsSource gsettings_;
    std::unique_ptr<DesktopIconsStrategy> strategy_;
    std::shared_ptr<void> watch_;
};

} // namespace zorvik
