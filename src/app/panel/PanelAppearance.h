// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QPalette>

namespace zorvik {

// Light or dark panel colours. Qt 6.4 has no colour-scheme query, so the desktop's choice is read
// from the application palette the platform theme installed: a dark window colour means a dark
// desktop.
inline bool desktopPrefersDark(const QPalette& palette) {
    return palette.color(QPalette::Window).lightness() < 128;
}

} // namespace zorvik
