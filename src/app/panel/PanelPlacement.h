// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

// Where the panel goes and how tall it is. Pure geometry, so the rules can be checked without a screen.
namespace zorvik::PanelPlacement {

inline constexpr int panelWidth = 356;
// Space between the tray icon (or the pointer) and the panel's edge.
inline constexpr int anchorGap = 4;

// The panel fits its content, but never grows past min(max(available - 24, 320), 600); beyond that
// its content scrolls.
int panelHeight(qreal contentHeight, int availableHeight);

// Top-left corner of a panel of `size` for a tray icon at `anchor`. The panel is centred under the
// icon when the icon is in the upper half of `available`, above it otherwise. Without an icon
// geometry (StatusNotifierItem trays report none) the pointer position stands in for the icon. The
// panel is kept inside `available`, the icon's screen's available geometry.
QPoint topLeft(const QRect& anchor, const QPoint& cursor, const QSize& size, const QRect& available);

// Where a desktop keeps its tray, for a panel that cannot be placed at the icon (a Wayland client
// cannot place its windows, and StatusNotifierItem trays give no icon geometry there).
enum class Corner { topRight, bottomRight };

// The tray's corner on the desktop that XDG_CURRENT_DESKTOP names (a colon-separated list, the
// first known name wins): a top bar for GNOME, Xfce, MATE, Unity and Pantheon, a bottom panel for
// KDE Plasma, Cinnamon, LXQt and LXDE. Any other desktop gets the top right: the status bars of the
// Wayland compositors that name themselves there (sway, Hyprland's bars) sit at the top by default.
Corner trayCorner(const QString& currentDesktop);

// The panel's frame in `corner` of `available`, `anchorGap` in from both of its edges; a panel
// larger than `available` keeps its top-left corner inside.
QRect cornerFrame(Corner corner, const QSize& size, const QRect& available);

} // namespace zorvik::PanelPlacement
