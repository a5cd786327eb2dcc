// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/PowerMode.h"

#include <QCoreApplication>

namespace zorvik {

// keepScreenOn maps to "keepScreenOn" and every other mode to "keepWorking". powerModeFromRawValue
// matches against exactly these strings, so renaming one stops stored values from reading back.
QString rawValue(PowerMode mode) {
    return mode == PowerMode::keepScreenOn ? QStringLiteral("keepScreenOn") : QStringLiteral("keepWorking");
}

// Tries the modes in allPowerModes order and returns the first whose raw value equals raw exactly,
// case included. Any other string gives nullopt.
std::optional<PowerMode> powerModeFromRawValue(const QString& raw) {
    for (PowerMode mode : allPowerModes) {
        if (rawValue(mode) == raw)
            return mode;
    }
    return std::nullopt;
}

QString title(PowerMode mode) {
    return mode == PowerMode::keepScreenOn ? QStringLiteral("Keep Screen On")
                                           : QStringLiteral("Keep Working");
}

QString assertionType(PowerMode mode) {
    return mode == PowerMode::keepScreenOn ? QStringLiteral("PreventUserIdleDisplaySleep")
                                           : QStringLiteral("PreventUserIdleSystemSleep");
}

// Fixed prefix plus the English title, e.g. keepWorking gives "Zorvik Work Modes — Keep Working".
QString assertionName(PowerMode mode) {
    return QStringLiteral("Zorvik Work Modes — ") + title(mode);
}

QString label(PowerMode mode) {
    return mode == PowerMode::keepScreenOn ? QCoreApplication::translate("PowerMode", "螢幕保持亮著")
                                           : QCoreApplication::translate("PowerMode", "背景工作不中斷");
}

} // namespace zorvik
