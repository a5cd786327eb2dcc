// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <array>
#include <optional>

namespace zorvik {

// The two kinds of keep-awake claim. Every loop over modes follows allPowerModes' order.
enum class PowerMode { keepScreenOn, keepWorking };

inline constexpr std::array<PowerMode, 2> allPowerModes{PowerMode::keepScreenOn, PowerMode::keepWorking};

QString rawValue(PowerMode mode);
std::optional<PowerMode> powerModeFromRawValue(const QString& raw);
// English title, used in error texts ("Keep Screen On", "Keep Working").
QString title(PowerMode mode);
// The system's assertion type name for the mode.
QString assertionType(PowerMode mode);
// The name under which a hold shows in the system's power diagnostics.
QString assertionName(PowerMode mode);
// The user-facing label of the mode ("螢幕保持亮著", "背景工作不中斷").
QString label(PowerMode mode);

} // namespace zorvik
