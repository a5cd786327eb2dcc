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
QCoro::Task<AssertionId> PowerAssertionManager::acquireReplacing(PowerMode mode,
                                                                 std::optional<AssertionId> lost) {
    const AssertionId id = co_await backend_->acquire(mode);
    if (lost)
        forget(*lost);
    co_return id;
}

// Ends a hold: a live one is released (a failure is thrown and the caller keeps the entry); a lost
// one holds nothing, so it is only forgotten.
QCoro::Task<> PowerAssertionManager::releaseOrForget(AssertionId id) {
    if (!backend_->isHeld(id)) {
        forget(id);
        co_return;
    }
    co_await backend_->release(id);
}

void PowerAssertionManager::forget(AssertionId id) noexcept {
    // The release goes out before its first suspension, so it is sent even when the manager (and
    // with it the backend) goes away before the answer; the task ends on its own.
    const auto swallow = [](QCoro::Task<> release) -> QCoro::Task<> {
        try {
            co_await std::move(release);
        } catch (const Failure&) {
        }
    };
    swallow(backend_->release(id));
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

QCoro::Task<> PowerAssertionManager::set(PowerMode mode, bool enabled) {
    if (mode == PowerMode::keepScreenOn && isDisplaySuspended_) {
        suspendedScreenRequest_ = enabled;
        co_return;
    }
    if (enabled) {
        if (isLive(owned_, mode))
            co_return;
        const AssertionId id = co_await acquireReplacing(mode, entry(owned_, mode));
        owned_[mode] = id;
    } else if (const std::optional<AssertionId> id = entry(owned_, mode)) {
        co_await releaseOrForget(*id);
        owned_.erase(mode);
    }
}

bool PowerAssertionManager::isCafeRequested(PowerMode mode) const {
    return mode == PowerMode::keepScreenOn ? cafeScreenRequested_ : isLive(cafeIDs_, PowerMode::keepWorking);
}

bool PowerAssertionManager::hasCafeClaim(PowerMode mode) const {
    return isLive(cafeIDs_, mode);
}

QCoro::Task<> PowerAssertionManager::setCafeClaim(PowerMode mode, bool enabled) {
    const bool isScreen = mode == PowerMode::keepScreenOn;
    if (enabled) {
        if (isScreen && isDisplaySuspended_) {
            cafeScreenRequested_ = true;
            co_return;
        }
        if (!isLive(cafeIDs_, mode)) {
            const AssertionId id = co_await acquireReplacing(mode, entry(cafeIDs_, mode));
            cafeIDs_[mode] = id;
        }
    } else if (const std::optional<AssertionId> id = entry(cafeIDs_, mode)) {
        co_await releaseOrForget(*id);
        cafeIDs_.erase(mode);
    }
    if (isScreen)
        cafeScreenRequested_ = enabled;
}

QCoro::Task<> PowerAssertionManager::setPresentationClaim(bool enabled) {
    if (enabled) {
        if (!isDisplaySuspended_ && !isLive(presentationID_)) {
            const AssertionId id = co_await acquireReplacing(PowerMode::keepScreenOn, presentationID_);
            presentationID_ = id;
        }
    } else if (presentationID_) {
        co_await releaseOrForget(*presentationID_);
        presentationID_.reset();
    }
    presentationScreenRequested_ = enabled;
}

QCoro::Task<> PowerAssertionManager::manualTakeoverDisplay() {
    const bool wasOn = isManualActive(PowerMode::keepScreenOn);
    co_await setCafeClaim(PowerMode::keepScreenOn, false);
    if (presentationID_) {
        co_await releaseOrForget(*presentationID_);
        presentationID_.reset();
    }
    presentationScreenRequested_ = false;
    co_await set(PowerMode::keepScreenOn, !wasOn);
}

QCoro::Task<> PowerAssertionManager::setSingleHold(std::optional<AssertionId>& slot, bool enabled) {
    if (enabled && !isLive(slot)) {
        const AssertionId id = co_await acquireReplacing(PowerMode::keepWorking, slot);
        slot = id;
    } else if (!enabled && slot) {
        co_await releaseOrForget(*slot);
        slot.reset();
    }
}

QCoro::Task<> PowerAssertionManager::setPrivacyBreakClaim(bool enabled) {
    co_await setSingleHold(privacyID_, enabled);
}

QCoro::Task<> PowerAssertionManager::setAgentAwayClaim(bool enabled) {
    co_await setSingleHold(awayID_, enabled);
}

QCoro::Task<> PowerAssertionManager::setDisplaySuspended(bool suspended) {
    if (suspended == isDisplaySuspended_)
        co_return;
    constexpr auto screen = PowerMode::keepScreenOn;
    if (suspended) {
        // The wish to keep is what the user's switch showed: a lost manual hold read as off.
        const bool manualWasOn = isLive(owned_, screen);
        if (const std::optional<AssertionId> id = entry(owned_, screen)) {
            co_await releaseOrForget(*id);
            owned_.erase(screen);
        }
        suspendedScreenRequest_ = manualWasOn;
        isDisplaySuspended_ = true;
        if (const std::optional<AssertionId> id = entry(cafeIDs_, screen)) {
            co_await releaseOrForget(*id);
            cafeIDs_.erase(screen);
        }
        if (presentationID_) {
            co_await releaseOrForget(*presentationID_);
            presentationID_.reset();
        }
        co_return;
    }
    if (suspendedScreenRequest_ && !isLive(owned_, screen)) {
        const AssertionId id = co_await acquireReplacing(screen, entry(owned_, screen));
        owned_[screen] = id;
    }
    if (cafeScreenRequested_ && !isLive(cafeIDs_, screen)) {
        const AssertionId id = co_await acquireReplacing(screen, entry(cafeIDs_, screen));
        cafeIDs_[screen] = id;
    }
    if (presentationScreenRequested_ && !isLive(presentationID_)) {
        const AssertionId id = co_await acquireReplacing(screen, presentationID_);
        presentationID_ = id;
    }
    isDisplaySuspended_ = false;
    suspendedScreenRequest_ = false;
}

QCoro::Task<QStringList> PowerAssertionManager::releaseAll() {
    QStringList lines;
    // Releases one hold; on failure records a line and reports false so the entry stays for a retry.
    // A lost hold holds nothing: it is forgotten without a line.
    auto tryRelease = [this, &lines](AssertionId id, QString prefix) -> QCoro::Task<bool> {
        try {
            co_await releaseOrForget(id);
            co_return true;
        } catch (const Failure& failure) {
            lines << prefix + failure.description();
            co_return false;
        }
    };

    if (privacyID_) {
        // Named first: GCC 12 destroys temporaries of a co_await expression twice.
        const QString prefix = QCoreApplication::translate("PowerAssertionManager", "暫時離開：");
        const bool released = co_await tryRelease(*privacyID_, prefix);
        if (released)
            privacyID_.reset();
    }
    if (awayID_) {
        const QString prefix = QStringLiteral("Agent Away: ");
        const bool released = co_await tryRelease(*awayID_, prefix);
        if (released)
            awayID_.reset();
    }
    if (!presentationID_) {
        presentationScreenRequested_ = false;
    } else {
        const QString prefix = QCoreApplication::translate("PowerAssertionManager", "簡報模式：");
        const bool released = co_await tryRelease(*presentationID_, prefix);
        if (released) {
            presentationID_.reset();
            presentationScreenRequested_ = false;
        }
    }

    for (PowerMode mode : allPowerModes) {
        bool cafeFailed = false;
        if (const std::optional<AssertionId> id = entry(cafeIDs_, mode)) {
            const QString prefix = QCoreApplication::translate("PowerAssertionManager", "咖啡廳模式：");
            const bool released = co_await tryRelease(*id, prefix);
            if (released)
                cafeIDs_.erase(mode);
            else
                cafeFailed = true;
        }
        if (mode == PowerMode::keepScreenOn && !cafeFailed)
            cafeScreenRequested_ = false;

        // While suspended the manual display claim is only a wish, except after a resume that
        // failed part way: the manual hold it had already taken back is released like any other.
        if (mode == PowerMode::keepScreenOn && isDisplaySuspended_)
            suspendedScreenRequest_ = false;
        if (const std::optional<AssertionId> id = entry(owned_, mode)) {
            const QString prefix =
                QCoreApplication::translate("PowerAssertionManager", "%1：").arg(label(mode));
            const bool released = co_await tryRelease(*id, prefix);
            if (released)
                owned_.erase(mode);
        }
    }
    isDisplaySuspended_ = false;
    co_return lines;
}

} // namespace zorvik
