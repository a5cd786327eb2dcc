// SPDX-License-Identifier: GPL-3.0-or-later
#include "ShellPanelFeatures.h"

namespace zorvik {

PanelLoginItemState ShellPanelFeatures::loginItem() const {
    return shell_.loginItemFeature().state();
}

} // namespace zorvik
