// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <optional>

namespace zorvik {

enum class LowPowerSource { battery, charger };

inline QString rawValue(LowPowerSource source) {
    return source == LowPowerSource::battery ? QStringLiteral("battery") : QStringLiteral("charger");
}

inline std::optional<LowPowerSource> lowPowerSourceFromRawValue(const QString& raw) {
    if (raw == QLatin1String("battery"))
        return LowPowerSource::battery;
    if (raw == QLatin1String("charger"))
        return LowPowerSource::charger;
    return std::nullopt;
}

struct LowPowerSnapshot {
    LowPowerSource source = LowPowerSource::charger;
    bool enabled = false; // Low Power Mode is on
    bool operator==(const LowPowerSnapshot&) const = default;
};

// The power source and the low-power state. Both operations throw a Failure.
class LowPowerBackend {
public:
    virtual ~LowPowerBackend() = default;
    virtual LowPowerSnapshot read() = 0;
    virtual void set(bool enabled, LowPowerSource source) = 0;
};

} // namespace zorvik
