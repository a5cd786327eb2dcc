// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>
#include <QRectF>
#include <QString>

class QPainter;

namespace zorvik {

// The few symbols the panel shows, bundled as vector drawings so they take any tint and look the same
// under every icon theme (most themes have no cup, dashed square or half-filled circle). Names follow
// the system symbol names the model gives ("display", "bolt", "cup.and.saucer", "headphones",
// "chevron.down", ...); an unknown name draws nothing. Each drawing fills an 18-unit square, scaled
// and centred in `box`.
void paintPanelSymbol(QPainter& painter, const QString& name, const QColor& color, const QRectF& box);

} // namespace zorvik
