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
