// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/panel/PanelPlacement.h"

#include <QStringList>
#include <QtMath>

#include <algorithm>

namespace zorvik::PanelPlacement {

int panelHeight(qreal contentHeight, int availableHeight) {
    // The cap is the available height less 24, kept between 320 and 600. For example, 1000 gives
    // 600 and 500 gives 476. 300 gives 320, even though that is taller than the space.
    const int cap = std::min(std::max(availableHeight - 24, 320), 600);
    // Rounded up so a fractional content height is never clipped, and at least 1 so the window
    // never gets a zero height.
    return std::clamp(int(qCeil(contentHeight)), 1, cap);
}

QPoint topLeft(const QRect& anchor, const QPoint& cursor, const QSize& size, const QRect& available) {
    // A tray with no icon geometry reports an empty rectangle; a 1×1 rectangle at the pointer then
    // takes its place.
    const QRect target = anchor.isEmpty() ? QRect(cursor, QSize(1, 1)) : anchor;

    int x = target.center().x() - size.width() / 2;
    // For an icon at y 0..23 on a 0..1079 screen, the centre 11 is in the upper half, so y = 23 +
    // 1 + 4 = 28.
    int y = target.center().y() < available.center().y() ? target.bottom() + 1 + anchorGap
                                                         : target.top() - anchorGap - size.height();

    // Keep the panel on the screen; when it is larger than the screen its top-left corner wins.
    x = std::max(std::min(x, available.right() + 1 - size.width()), available.left());
    // min runs first and max last, so a panel larger than the screen ends up at the left or top
    // edge.
    y = std::max(std::min(y, available.bottom() + 1 - size.height()), available.top());
    return {x, y};
}

Corner trayCorner(const QString& currentDesktop) {
    static const struct {
        const char* desktop;
        Corner corner;
    } known[] = {
        {"GNOME", Corner::topRight},         {"XFCE", Corner::topRight},        {"MATE", Corner::topRight},
        {"Unity", Corner::topRight},         {"Pantheon", Corner::topRight},    {"KDE", Corner::bottomRight},
        {"X-Cinnamon", Corner::bottomRight}, {"Cinnamon", Corner::bottomRight}, {"LXQt", Corner::bottomRight},
        {"LXDE", Corner::bottomRight},
    };
    // Empty parts from stray colons are skipped. Each name is checked in list order,
    // case-insensitively, and the first known one decides.
    for (const QString& name : currentDesktop.split(u':', Qt::SkipEmptyParts)) {
        for (const auto& entry : known) {
            if (name.compare(QLatin1String(entry.desktop), Qt::CaseInsensitive) == 0)
                return entry.corner;
        }
    }
    return Corner::topRight;
}

QRect cornerFrame(Corner corner, const QSize& size, const QRect& available) {
    // With 0..1919 available and width 356, x = 1920 - 4 - 356 = 1560.
    const int x = std::max(available.right() + 1 - anchorGap - size.width(), available.left());
    const int y = corner == Corner::topRight
                      ? available.top() + anchorGap
                      : std::max(available.bottom() + 1 - anchorGap - size.height(), available.top());
    return {QPoint(x, y), size};
}

} // namespace zorvik::PanelPlacement
