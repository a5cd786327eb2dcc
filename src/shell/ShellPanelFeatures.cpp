// SPDX-License-Identifier: GPL-3.0-or-later
#include "ShellPanelFeatures.h"

#include "core/LaunchAtLoginController.h"

namespace zorvik {

PanelLoginItemState ShellPanelFeatures::loginItem() const {
    PanelLoginItemState state;
    const LaunchAtLoginController* controller = shell_.launchAtLogin();
    if (!controller)
        return state; // a build without the login item: nothing to switch
    state.status = controller->status();
    state.isToggleAvailable = controller->isToggleAvailable();
    state.canRequestRegistration = controller->canRequestRegistration();
    state.isRegistering = controller->isRegistering();
    state.hasError = controller->lastError().has_value();
    state.caption = controller->caption();
    return state;
}

} // namespace zorvik
