// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/AssertionBackend.h"
#include "core/PowerMode.h"

#include <QCoroTask>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace zorvik {

// Owns every keep-awake hold, one ledger per owner (the user, cafe mode, presentation mode, the
// privacy break, Agent Away). A ledger entry exists only for a hold the backend created and has not
// released; a failed backend call leaves the ledgers as they were, so it can be retried.
//
// A hold can also end by itself (the service that granted it went away and no other could take it
// over). Its entry stays, but reads as not active for every query, so a switch that shows "on"
// always holds something; switching the claim on again replaces the lost id, and switching it off
// or releaseAll only forgets it. The hold observer hears of every such change.
//
// The mutators are tasks: the backend may take a while to answer. A ledger changes only once the
// backend confirmed, so every query reads the confirmed state while a mutator is suspended. Their
// caller runs one mutator at a time (the store's commands run in turn) and keeps the manager alive
// until the task ends. Main thread only.
class PowerAssertionManager {
public:
    explicit PowerAssertionManager(std::unique_ptr<AssertionBackend> backend);
    ~PowerAssertionManager();
    PowerAssertionManager(const PowerAssertionManager&) = delete;
    PowerAssertionManager& operator=(const PowerAssertionManager&) = delete;

    // Told, on the main thread, when a hold of some owner changed by itself: `failure` is why a
    // hold of `mode` is lost, or nothing when it is held again (or a failed release went through).
    using HoldObserver = std::function<void(PowerMode mode, std::optional<QString> failure)>;
    void setHoldObserver(HoldObserver observer) { holdObserver_ = std::move(observer); }

    bool isActive(PowerMode mode) const;
    bool isManualActive(PowerMode mode) const;
    QCoro::Task<> set(PowerMode mode, bool enabled);

    bool isCafeRequested(PowerMode mode) const;
    bool hasCafeClaim(PowerMode mode) const;
    QCoro::Task<> setCafeClaim(PowerMode mode, bool enabled);

    bool isPresentationRequested() const { return presentationScreenRequested_; }
    QCoro::Task<> setPresentationClaim(bool enabled);

    bool hasActiveDisplayClaim() const;
    QCoro::Task<> manualTakeoverDisplay();

    bool hasPrivacyBreakClaim() const { return isLive(privacyID_); }
    QCoro::Task<> setPrivacyBreakClaim(bool enabled);

    bool hasAgentAwayClaim() const { return isLive(awayID_); }
    QCoro::Task<> setAgentAwayClaim(bool enabled);

    bool isDisplaySuspended() const { return isDisplaySuspended_; }
    QCoro::Task<> setDisplaySuspended(bool suspended);

    // Best effort: tries every release and returns one line per failure, in the order they happened.
    QCoro::Task<QStringList> releaseAll();

private:
    QCoro::Task<> setSingleHold(std::optional<AssertionId>& slot, bool enabled);
    bool isLive(const std::optional<AssertionId>& slot) const { return slot && backend_->isHeld(*slot); }
    bool isLive(const std::map<PowerMode, AssertionId>& ledger, PowerMode mode) const;
    QCoro::Task<AssertionId> acquireReplacing(PowerMode mode, std::optional<AssertionId> lost);
    QCoro::Task<> releaseOrForget(AssertionId id);
    // Releases without waiting for the outcome; a failure has nowhere to go.
    void forget(AssertionId id) noexcept;
    void holdChanged(AssertionId id, const std::optional<QString>& failure) const;

    std::unique_ptr<AssertionBackend> backend_;
    HoldObserver holdObserver_;
    std::map<PowerMode, AssertionId> owned_;
    std::optional<AssertionId> awayID_;
    std::optional<AssertionId> privacyID_;
    std::map<PowerMode, AssertionId> cafeIDs_;
    bool cafeScreenRequested_ = false;
    std::optional<AssertionId> presentationID_;
    bool presentationScreenRequested_ = false;
    bool isDisplaySuspended_ = false;
    bool suspendedScreenRequest_ = false;
};

} // namespace zorvik
