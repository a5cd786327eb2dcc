// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace zorvik {

// Makes screen readers read the panel's own controls as what they are (a switch as a check box with
// its title, its hint and its state spoken as "開啟" or "關閉", a picker as a combo box, a banner as an
// alert) and use them through their actions. Installed once; idempotent.
void installPanelAccessibility();

} // namespace zorvik
