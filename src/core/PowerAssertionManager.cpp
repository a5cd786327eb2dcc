// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/PowerAssertionManager.h"

#include "core/Failure.h"

#include <QCoreApplication>

namespace zorvik {

namespace {

std::optional<AssertionId> entry(const std::map<PowerMode, AssertionId>& ledger, PowerMode mode) {
    const auto it = ledger.find(mode);
    return it == ledger.end() ? std::nullopt : std::optional<AssertionId>(it->second);
}

} // namespace

PowerAssertionManager::PowerAssertionManager(std::unique_ptr<AssertionBackend> backend)
    : backend_(std::move(backend)) {
    backend_->setObserver(
        [this](AssertionId id, std::optional<QString> failure) { holdChanged(id, failure); });
}

PowerAssertionManager::~PowerAssertionManager() {
    backend_->setObserver({});
    // Nothing may be left held when the manager goes away; failures have nowhere to go now.
    for (const auto& [mode, id] : owned_)
        forget(id);
    for (const auto& [mode, id] : cafeIDs_)
        forget(id);
    for (const auto& slot : {presentationID_, awayID_, privacyID_}) {
        if (slot)
            forget(*slot);
    }
}

bool PowerAssertionManager::isLive(const std::map<PowerMode, AssertionId>& ledger, PowerMode mode) const {
    const auto it = ledger.find(mode);
    return it != ledger.end() && backend_->isHeld(it->second);
}

// A new hold for an owner whose entry may be a lost hold: the lost id is forgotten only once the new
// hold exists, so a failure leaves the entry (and the backend's chance to take it back) as it was.
AssertionId PowerAssertionManager::acquireReplacing(PowerMode mode, std::optional<AssertionId> lost) {
    const AssertionId id = backend_->acquire(mode);
    if (lost)
        forget(*lost);
    return id;
}

// Ends a hold: a live one is released (a failure is thrown and the caller keeps the entry); a lost
// one holds nothing, so it is only forgotten.
void PowerAssertionManager::releaseOrForget(AssertionId id) {
    if (!backend_->isHeld(id)) {
        forget(id);
        return;
    }
    backend_->release(id);
}

void PowerAssertionManager::forget(AssertionId id) noexcept {
    try {
        backend_->release(id);
    } catch (const Failure&) {
    }
}

void PowerAssertionManager::holdChanged(AssertionId id, const std::optional<QString>& failure) const {
    if (!holdObserver_)
        return;
    std::optional<PowerMode> mode;
    for (const auto& ledger : {&owned_, &cafeIDs_}) {
        for (const auto& [ledgerMode, ledgerId] : *ledger) {
            if (ledgerId == id)
                mode = ledgerMode;
        }
    }
    if (presentationID_ == id)
        mode = PowerMode::keepScreenOn;
    if (awayID_ == id || privacyID_ == id)
        mode = PowerMode::keepWorking;
    // An id no owner records any more (replaced or forgotten meanwhile) concerns nobody.
    if (mode)
        holdObserver_(*mode, failure);
}

bool PowerAssertionManager::isActive(PowerMode mode) const {
    if (isLive(owned_, mode) || isLive(cafeIDs_, mode))
        return true;
    if (mode == PowerMode::keepWorking)
        return isLive(awayID_) || isLive(privacyID_);
    return isLive(presentationID_);
}

bool PowerAssertionManager::hasActiveDisplayClaim() const {
    return isLive(owned_, PowerMode::keepScreenOn) || isLive(cafeIDs_, PowerMode::keepScreenOn) ||
           isLive(presentationID_);
}

bool PowerAssertionManager::isManualActive(PowerMode mode) const {
    if (mode == PowerMode::keepScreenOn && isDisplaySuspended_)
        return suspendedScreenRequest_;
    return isLive(owned_, mode);
}

void PowerAssertionManager::set(PowerMode mode, bool enabled) {
    if (mode == PowerMode::keepScreenOn && isDisplaySuspended_) {
        suspendedScreenRequest_ = enabled;
        return;
    }
    if (enabled) {
        if (isLive(owned_, mode))
            return;
        owned_[mode] = acquireReplacing(mode, entry(owned_, mode));
    } else if (auto it = owned_.find(mode); it != owned_.end()) {
        releaseOrForget(it->second);
        owned_.erase(it);
    }
}

bool PowerAssertionManager::isCafeRequested(PowerMode mode) const {
    return mode == PowerMode::keepScreenOn ? cafeScreenRequested_ : isLive(cafeIDs_, PowerMode::keepWorking);
}

bool PowerAssertionManager::hasCafeClaim(PowerMode mode) const {
    return isLive(cafeIDs_, mode);
}

void PowerAssertionManager::setCafeClaim(PowerMode mode, bool enabled) {
    const bool isScreen = mode == PowerMode::keepScreenOn;
    if (enabled) {
        if (isScreen && isDisplaySuspended_) {
            cafeScreenRequested_ = true;
            return;
        }
        if (!isLive(cafeIDs_, mode))
            cafeIDs_[mode] = acquireReplacing(mode, entry(cafeIDs_, mode));
    } else if (auto it = cafeIDs_.find(mode); it != cafeIDs_.end()) {
        releaseOrForget(it->second);
        cafeIDs_.erase(it);
    }
    if (isScreen)
        cafeScreenRequested_ = enabled;
}

void PowerAssertionManager::setPresentationClaim(bool enabled) {
    if (enabled) {
        if (!isDisplaySuspended_ && !isLive(presentationID_))
            presentationID_ = acquireReplacing(PowerMode::keepScreenOn, presentationID_);
    } else if (presentationID_) {
        releaseOrForget(*presentationID_);
        presentationID_.reset();
    }
    presentationScreenRequested_ = enabled;
}

void PowerAssertionManager::manualTakeoverDisplay() {
    const bool wasOn = isManualActive(PowerMode::keepScreenOn);
    setCafeClaim(PowerMode::keepScreenOn, false);
    if (presentationID_) {
        releaseOrForget(*presentationID_);
        presentationID_.reset();
    }
    presentationScreenRequested_ = false;
    set(PowerMode::keepScreenOn, !wasOn);
}

void PowerAssertionManager::setSingleHold(std::optional<AssertionId>& slot, bool enabled) {
    if (enabled && !isLive(slot)) {
        slot = acquireReplacing(PowerMode::keepWorking, slot);
    } else if (!enabled && slot) {
        releaseOrForget(*slot);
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
        // The wish to keep is what the user's switch showed: a lost manual hold read as off.
        const bool manualWasOn = isLive(owned_, screen);
        if (auto it = owned_.find(screen); it != owned_.end()) {
            releaseOrForget(it->second);
            owned_.erase(it);
        }
        suspendedScreenRequest_ = manualWasOn;
        isDisplaySuspended_ = true;
        if (auto it = cafeIDs_.find(screen); it != cafeIDs_.end()) {
            releaseOrForget(it->second);
            cafeIDs_.erase(it);
        }
        if (presentationID_) {
            releaseOrForget(*presentationID_);
            presentationID_.reset();
        }
        return;
    }
    if (suspendedScreenRequest_ && !isLive(owned_, screen))
        owned_[screen] = acquireReplacing(screen, entry(owned_, screen));
    if (cafeScreenRequested_ && !isLive(cafeIDs_, screen))
        cafeIDs_[screen] = acquireReplacing(screen, entry(cafeIDs_, screen));
    if (presentationScreenRequested_ && !isLive(presentationID_))
        presentationID_ = acquireReplacing(screen, presentationID_);
    isDisplaySuspended_ = false;
    suspendedScreenRequest_ = false;
}

QStringList PowerAssertionManager::releaseAll() {
    QStringList lines;
    // Releases one hold; on failure records a line and reports false so the entry stays for a retry.
    // A lost hold holds nothing: it is forgotten without a line.
    auto tryRelease = [&](AssertionId id, const QString& prefix) {
        try {
            releaseOrForget(id);
            return true;
        } catch (const Failure& failure) {
            lines << prefix + failure.description();
            return false;
        }
    };

    if (privacyID_ &&
        tryRelease(*privacyID_, QCoreApplication::translate("PowerAssertionManager", "暫時離開：")))
        privacyID_.reset();
    if (awayID_ && tryRelease(*awayID_, QStringLiteral("Agent Away: ")))
        awayID_.reset();
    if (!presentationID_) {
        presentationScreenRequested_ = false;
    } else if (tryRelease(*presentationID_,
                          QCoreApplication::translate("PowerAssertionManager", "簡報模式："))) {
        presentationID_.reset();
        presentationScreenRequested_ = false;
    }

    for (PowerMode mode : allPowerModes) {
        bool cafeFailed = false;
        if (auto it = cafeIDs_.find(mode); it != cafeIDs_.end()) {
            if (tryRelease(it->second, QCoreApplication::translate("PowerAssertionManager", "咖啡廳模式：")))
                cafeIDs_.erase(it);
            else
                cafeFailed = true;
        }
        if (mode == PowerMode::keepScreenOn && !cafeFailed)
            cafeScreenRequested_ = false;

        // While suspended the manual display claim is only a wish, except after a resume that
        // failed part way: the manual hold it had already taken back is released like any other.
        if (mode == PowerMode::keepScreenOn && isDisplaySuspended_)
            suspendedScreenRequest_ = false;
        if (auto it = owned_.find(mode); it != owned_.end()) {
            if (tryRelease(it->second,
                           QCoreApplication::translate("PowerAssertionManager", "%1：").arg(label(mode))))
                owned_.erase(it);
        }
    }
    isDisplaySuspended_ = false;
    return lines;
}

} // namespace zorvik
