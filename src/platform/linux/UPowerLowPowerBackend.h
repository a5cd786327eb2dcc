// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/Lifetime.h"
#include "core/LowPowerBackend.h"

#include <QDBusConnection>

#include <chrono>
#include <optional>

namespace zorvik {

// The power source from UPower's OnBattery and the low-power state from power-profiles-daemon's
// ActiveProfile ("power-saver" is on), both on the system bus. Without power-profiles-daemon there
// is no low-power state to be on. Switching the profile stays out of reach, as on macOS.
//
// Each property is an awaited call bounded by `callTimeout`: a service that does not answer counts
// as having nothing to report once it passed.
class UPowerLowPowerBackend final : public LowPowerBackend {
public:
    static constexpr std::chrono::milliseconds defaultCallTimeout{5000};

    UPowerLowPowerBackend();
    explicit UPowerLowPowerBackend(QDBusConnection systemBus,
                                   std::chrono::milliseconds callTimeout = defaultCallTimeout);

    // Throws LowPowerFailure when UPower cannot tell the power source, also when the backend is
    // destroyed while the read waits.
    QCoro::Task<LowPowerSnapshot> read() override;
    // Always throws LowPowerFailure and changes nothing.
    QCoro::Task<> set(bool enabled, LowPowerSource source) override;

private:
    QCoro::Task<std::optional<QVariant>> property(QString service, QString path, QString interface,
                                                  QString name) const;
    QCoro::Task<bool> powerSaverActive() const;

    QDBusConnection bus_;
    std::chrono::milliseconds callTimeout_;
    Lifetime lifetime_;
};

} // namespace zorvik
