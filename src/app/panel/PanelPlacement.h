#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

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

} // namespace zorvik::PanelPlacement
