#pragma once

#include "Lifetime.h"
#include "PowerAssertionManager.h"
#include "PowerMode.h"
#include "ProductCapabilities.h"
#include "SystemClock.h"

#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace zorvik {

// The one object through which the shell drives every work mode. It routes commands to the
// controllers it holds, applies the rules between modes and keeps the last failure in lastError().
// Commands return true on success; false leaves the reason in lastError(). Main thread only.
class StateStore {
public:
    // Without a clock, clock() reads uptime and cafeClock() continuous time; with one, both call it.
    StateStore(std::shared_ptr<PowerAssertionManager> power, std::optional<Clock> clock,
               ProductCapabilities capabilities);
    StateStore(const StateStore&) = delete;
    StateStore& operator=(const StateStore&) = delete;

    const ProductCapabilities& capabilities() const { return capabilities_; }
    const std::optional<QString>& lastError() const { return lastError_; }
    PowerAssertionManager& power() const { return *power_; }

    bool isEnabled(PowerMode mode) const { return power_->isActive(mode); }
    bool isManualPowerEnabled(PowerMode mode) const { return power_->isManualActive(mode); }
    bool hasCafePowerClaim(PowerMode mode) const { return power_->hasCafeClaim(mode); }

    // The user's manual keep-awake switch.
    bool toggle(PowerMode mode);

    // Called after a keep-awake hold changed by itself (lost, or held again), once lastError says
    // so, for the shell to redraw the panel.
    void setHoldsChangedHandler(std::function<void()> handler) { holdsChanged_ = std::move(handler); }

    // The general clock (agent timing) and cafe mode's deadline clock.
    double clock() const { return clock_(); }
    double cafeClock() const { return cafeClock_(); }

private:
    // True while cafe mode still has something to undo; cafe mode's own claims then yield to the
    // user's keepWorking switch.
    bool cafeNeedsCleanup() const { return false; }
    void holdChanged(PowerMode mode, const std::optional<QString>& failure);

    ProductCapabilities capabilities_;
    std::shared_ptr<PowerAssertionManager> power_;
    Clock clock_;
    Clock cafeClock_;
    std::optional<QString> lastError_;
    // The message a lost hold of each mode left in lastError, cleared again when the hold is back.
    std::map<PowerMode, QString> lostHoldErrors_;
    std::function<void()> holdsChanged_;
    Lifetime lifetime_;
};

} // namespace zorvik
