// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/linux/DesktopIconsStrategy.h"
#include "platform/linux/GSettingsToggle.h"

#include <memory>

namespace zorvik {

// Desktops whose file manager draws the icons as a GSettings key says.
class GSettingsDesktopIcons final : public DesktopIconsStrategy {
public:
    // Cinnamon: nemo's org.nemo.desktop desktop-layout, '<on primary>::<on others>'. 'false::false'
    // hides; showing puts back the layout there was ('true::false' when none is remembered).
    static std::unique_ptr<GSettingsDesktopIcons> nemo(GSettingsSource source = {});
    // MATE: caja's org.mate.background show-desktop-icons.
    static std::unique_ptr<GSettingsDesktopIcons> mate(GSettingsSource source = {});

    // GSettings is local (dconf): both are done at once, inside the task.
    QCoro::Task<bool> iconsVisible() override;
    QCoro::Task<> setIconsVisible(bool visible) override;

private:
    GSettingsDesktopIcons(GSettingsSource source, GSettingsToggle::Key key);

    GSettingsToggle shown_;
};

} // namespace zorvik
