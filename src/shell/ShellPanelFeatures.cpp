// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/ShellPanelFeatures.h"

namespace zorvik {

PanelLoginItemState ShellPanelFeatures::loginItem() const {
    // Unlike the inline members, it reads the state through the shell's login item feature.
    return shell_.loginItemFeature().state();
}

} // namespace zorvik
