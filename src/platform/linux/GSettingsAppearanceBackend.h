#pragma once

#include "GSettingsToggle.h"

#include "core/SystemStateBackends.h"

namespace zorvik {

// Light or dark through GSettings org.gnome.desktop.interface color-scheme, which GNOME, libadwaita,
// GTK 4 and the portal's appearance setting follow: 'prefer-dark' is dark, 'default' and
// 'prefer-light' are light. Dark is written as 'prefer-dark'. Light puts back the light value that
// was there before this object switched to dark; with nothing remembered it is 'default', which is
// what GNOME's own light switch writes ('prefer-light' would also force light on apps that choose
// dark for themselves when the user has no preference).
class GSettingsAppearanceBackend final : public AppearanceStateBackend {
public:
    explicit GSettingsAppearanceBackend(GSettingsSource source = {});

    AppearanceChoice currentAppearance() override;
    void setAppearance(AppearanceChoice choice) override;

private:
    // "On" is light: its values are the ones to restore.
    GSettingsToggle light_;
};

} // namespace zorvik
