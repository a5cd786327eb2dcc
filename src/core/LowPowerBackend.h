// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QCoroTask>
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

// The power source and the low-power state. Both may wait on a system service, so each is a task
// on the main thread whose wait the backend bounds; a failure is thrown through the task. A backend
// destroyed while a task waits ends that task with a failure.
class LowPowerBackend {
public:
    virtual ~LowPowerBackend() = default;
    virtual QCoro::Task<LowPowerSnapshot> read() = 0;
    virtual QCoro::Task<> set(bool enabled, LowPowerSource source) = 0;
};

} // namespace zorvik
