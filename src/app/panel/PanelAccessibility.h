// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace zorvik {

// Makes screen readers read each panel switch as a check box with its title, its hint and its state
// spoken as "開啟" or "關閉". Qt Quick's own accessible items give a check box no value text, so the
// panel's switches get an interface of their own. Installed once; idempotent.
void installPanelAccessibility();

} // namespace zorvik
