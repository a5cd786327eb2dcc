#include "StateStore.h"

#include "Failure.h"
#include "MainThread.h"

namespace zorvik {

StateStore::StateStore(std::shared_ptr<PowerAssertionManager> power, std::optional<Clock> clock,
                       ProductCapabilities capabilities)
    : capabilities_(capabilities), power_(std::move(power)) {
    if (clock) {
        clock_ = *clock;
        cafeClock_ = *clock;
    } else {
        clock_ = [] {
            assertMainThread("StateStore::clock");
            return systemUptimeSeconds();
        };
        cafeClock_ = [] {
            assertMainThread("StateStore::cafeClock");
            return continuousTimeSeconds();
        };
    }
    // The manager may outlive this store (it is shared), so the observer checks that the store is
    // still there.
    power_->setHoldObserver(
        [this, alive = lifetime_.token()](PowerMode mode, std::optional<QString> failure) {
            if (alive)
                holdChanged(mode, failure);
        });
}

void StateStore::holdChanged(PowerMode mode, const std::optional<QString>& failure) {
    assertMainThread("StateStore::holdChanged");
    if (failure) {
        // The switch now reads off; the panel's banner says why, as for a failed toggle.
        lastError_ = title(mode) + QStringLiteral(": ") + *failure;
        lostHoldErrors_[mode] = *lastError_;
    } else if (const auto it = lostHoldErrors_.find(mode); it != lostHoldErrors_.end()) {
        // Held again: the message about the loss is no longer true.
        if (lastError_ == it->second)
            lastError_.reset();
        lostHoldErrors_.erase(it);
    }
    if (holdsChanged_)
        holdsChanged_();
}

bool StateStore::toggle(PowerMode mode) {
    assertMainThread("StateStore::toggle");
    try {
        if (mode == PowerMode::keepScreenOn) {
            // The user's display switch wins over every mode's display claim.
            power_->manualTakeoverDisplay();
        } else if (cafeNeedsCleanup()) {
            const bool manualOn = !power_->isManualActive(PowerMode::keepWorking) &&
                                  !power_->isCafeRequested(PowerMode::keepWorking);
            power_->setCafeClaim(PowerMode::keepWorking, false);
            power_->set(PowerMode::keepWorking, manualOn);
        } else {
            power_->set(PowerMode::keepWorking, !power_->isManualActive(PowerMode::keepWorking));
        }
    } catch (const Failure& failure) {
        lastError_ = title(mode) + QStringLiteral(": ") + failure.description();
        return false;
    }
    lastError_.reset();
    return true;
}

} // namespace zorvik
