#include "PowerAssertionManager.h"

#include "Failure.h"

namespace zorvik {

PowerAssertionManager::PowerAssertionManager(std::unique_ptr<AssertionBackend> backend)
    : backend_(std::move(backend)) {}

PowerAssertionManager::~PowerAssertionManager() {
    // Nothing may be left held when the manager goes away; failures have nowhere to go now.
    auto drop = [this](AssertionId id) {
        try {
            backend_->release(id);
        } catch (const Failure&) {
        }
    };
    for (const auto& [mode, id] : owned_)
        drop(id);
    for (const auto& [mode, id] : cafeIDs_)
        drop(id);
    for (const auto& slot : {presentationID_, awayID_, privacyID_}) {
        if (slot)
            drop(*slot);
    }
}

bool PowerAssertionManager::isActive(PowerMode mode) const {
    if (owned_.contains(mode) || cafeIDs_.contains(mode))
        return true;
    if (mode == PowerMode::keepWorking)
        return awayID_.has_value() || privacyID_.has_value();
    return presentationID_.has_value();
}

bool PowerAssertionManager::hasActiveDisplayClaim() const {
    return owned_.contains(PowerMode::keepScreenOn) || cafeIDs_.contains(PowerMode::keepScreenOn) ||
           presentationID_.has_value();
}

bool PowerAssertionManager::isManualActive(PowerMode mode) const {
    if (mode == PowerMode::keepScreenOn && isDisplaySuspended_)
        return suspendedScreenRequest_;
    return owned_.contains(mode);
}

void PowerAssertionManager::set(PowerMode mode, bool enabled) {
    if (mode == PowerMode::keepScreenOn && isDisplaySuspended_) {
        suspendedScreenRequest_ = enabled;
        return;
    }
    if (enabled) {
        if (owned_.contains(mode))
            return;
        owned_[mode] = backend_->acquire(mode);
    } else if (auto it = owned_.find(mode); it != owned_.end()) {
        backend_->release(it->second);
        owned_.erase(it);
    }
}

bool PowerAssertionManager::isCafeRequested(PowerMode mode) const {
    return mode == PowerMode::keepScreenOn ? cafeScreenRequested_ : cafeIDs_.contains(PowerMode::keepWorking);
}

bool PowerAssertionManager::hasCafeClaim(PowerMode mode) const {
    return cafeIDs_.contains(mode);
}

void PowerAssertionManager::setCafeClaim(PowerMode mode, bool enabled) {
    const bool isScreen = mode == PowerMode::keepScreenOn;
    if (enabled) {
        if (isScreen && isDisplaySuspended_) {
            cafeScreenRequested_ = true;
            return;
        }
        if (!cafeIDs_.contains(mode))
            cafeIDs_[mode] = backend_->acquire(mode);
    } else if (auto it = cafeIDs_.find(mode); it != cafeIDs_.end()) {
        backend_->release(it->second);
        cafeIDs_.erase(it);
    }
    if (isScreen)
        cafeScreenRequested_ = enabled;
}

void PowerAssertionManager::setPresentationClaim(bool enabled) {
    if (enabled) {
        if (!isDisplaySuspended_ && !presentationID_)
            presentationID_ = backend_->acquire(PowerMode::keepScreenOn);
    } else if (presentationID_) {
        backend_->release(*presentationID_);
        presentationID_.reset();
    }
    presentationScreenRequested_ = enabled;
}

void PowerAssertionManager::manualTakeoverDisplay() {
    const bool wasOn = isManualActive(PowerMode::keepScreenOn);
    setCafeClaim(PowerMode::keepScreenOn, false);
    if (presentationID_) {
        backend_->release(*presentationID_);
        presentationID_.reset();
    }
    presentationScreenRequested_ = false;
    set(PowerMode::keepScreenOn, !wasOn);
}

void PowerAssertionManager::setSingleHold(std::optional<AssertionId>& slot, bool enabled) {
    if (enabled && !slot) {
        slot = backend_->acquire(PowerMode::keepWorking);
    } else if (!enabled && slot) {
        backend_->release(*slot);
        slot.reset();
    }
}

void PowerAssertionManager::setPrivacyBreakClaim(bool enabled) {
    setSingleHold(privacyID_, enabled);
}

void PowerAssertionManager::setAgentAwayClaim(bool enabled) {
    setSingleHold(awayID_, enabled);
}

void PowerAssertionManager::setDisplaySuspended(bool suspended) {
    if (suspended == isDisplaySuspended_)
        return;
    constexpr auto screen = PowerMode::keepScreenOn;
    if (suspended) {
        const bool manualWasOn = owned_.contains(screen);
        if (manualWasOn) {
            backend_->release(owned_[screen]);
            owned_.erase(screen);
        }
        suspendedScreenRequest_ = manualWasOn;
        isDisplaySuspended_ = true;
        if (auto it = cafeIDs_.find(screen); it != cafeIDs_.end()) {
            backend_->release(it->second);
            cafeIDs_.erase(it);
        }
        if (presentationID_) {
            backend_->release(*presentationID_);
            presentationID_.reset();
        }
        return;
    }
    if (suspendedScreenRequest_ && !owned_.contains(screen))
        owned_[screen] = backend_->acquire(screen);
    if (cafeScreenRequested_ && !cafeIDs_.contains(screen))
        cafeIDs_[screen] = backend_->acquire(screen);
    if (presentationScreenRequested_ && !presentationID_)
        presentationID_ = backend_->acquire(screen);
    isDisplaySuspended_ = false;
    suspendedScreenRequest_ = false;
}

QStringList PowerAssertionManager::releaseAll() {
    QStringList lines;
    // Releases one hold; on failure records a line and reports false so the entry stays for a retry.
    auto tryRelease = [&](AssertionId id, const QString& prefix) {
        try {
            backend_->release(id);
            return true;
        } catch (const Failure& failure) {
            lines << prefix + failure.description();
            return false;
        }
    };

    if (privacyID_ && tryRelease(*privacyID_, QStringLiteral("暫時離開：")))
        privacyID_.reset();
    if (awayID_ && tryRelease(*awayID_, QStringLiteral("Agent Away: ")))
        awayID_.reset();
    if (!presentationID_) {
        presentationScreenRequested_ = false;
    } else if (tryRelease(*presentationID_, QStringLiteral("簡報模式："))) {
        presentationID_.reset();
        presentationScreenRequested_ = false;
    }

    for (PowerMode mode : allPowerModes) {
        bool cafeFailed = false;
        if (auto it = cafeIDs_.find(mode); it != cafeIDs_.end()) {
            if (tryRelease(it->second, QStringLiteral("咖啡廳模式：")))
                cafeIDs_.erase(it);
            else
                cafeFailed = true;
        }
        if (mode == PowerMode::keepScreenOn && !cafeFailed)
            cafeScreenRequested_ = false;

        if (mode == PowerMode::keepScreenOn && isDisplaySuspended_) {
            suspendedScreenRequest_ = false;
            continue;
        }
        if (auto it = owned_.find(mode); it != owned_.end()) {
            if (tryRelease(it->second, label(mode) + QStringLiteral("：")))
                owned_.erase(it);
        }
    }
    isDisplaySuspended_ = false;
    return lines;
}

} // namespace zorvik
