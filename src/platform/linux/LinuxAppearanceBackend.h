// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/linux/GSettingsKey.h"
#include "platform/linux/GtkThemes.h"
#include "platform/linux/LinuxDesktop.h"
#include "platform/linux/PlasmaAppearanceBackend.h"

#include "core/CommandExecuting.h"
#include "core/SystemStateBackends.h"

#include <QDBusConnection>

#include <memory>

namespace zorvik {

// Light or dark for the running desktop, doing what that desktop's own appearance settings do:
// GNOME's color-scheme (GSettingsAppearanceBackend), KDE Plasma's color scheme
// (PlasmaAppearanceBackend), the GTK theme of MATE, Cinnamon and XFCE (ThemeNameAppearanceBackend).
// On any other desktop both operations fail and say so: Zorvik never reports a change that nothing
// on screen follows.
//
// `commands` starts plasma-apply-colorscheme on KDE Plasma; the other arguments say where each
// desktop's settings live (the session's own by default).
std::unique_ptr<AppearanceStateBackend>
makeLinuxAppearanceBackend(const RunningDesktop& desktop, QDBusConnection sessionBus,
                           std::shared_ptr<CommandExecuting> commands, GSettingsSource gsettings = {},
                           GtkThemes themes = {},
                           PlasmaAppearanceBackend::Paths plasma = PlasmaAppearanceBackend::Paths::session());

} // namespace zorvik
