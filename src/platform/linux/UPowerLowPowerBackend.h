// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/LowPowerBackend.h"

#include <QDBusConnection>

#include <optional>

namespace zorvik {

// The power source from UPower's OnBattery and the low-power state from power-profiles-daemon's
// ActiveProfile ("power-saver" is on), both on the system bus. Without power-profiles-daemon there
// is no low-power state to be on. Switching the profile stays out of reach, as on macOS.
class UPowerLowPowerBackend final : public LowPowerBackend {
public:
    UPowerLowPowerBackend();
    explicit UPowerLowPowerBackend(QDBusConnection systemBus);

    // Throws LowPowerFailure when UPower cannot tell the power source.
    LowPowerSnapshot read() override;
    // Always throws LowPowerFailure and changes nothing.
    void set(bool enabled, LowPowerSource source) override;

private:
    std::optional<QVariant> property(const QString& service, const QString& path, const QString& interface,
                                     const QString& name) const;
    bool powerSaverActive() const;

    QDBusConnection bus_;
};

} // namespace zorvik
