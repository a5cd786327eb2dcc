// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/CafeMuteController.h"
#include "core/CafePreset.h"
#include "core/Lifetime.h"
#include "core/PowerAssertionManager.h"
#include "core/PowerMode.h"
#include "core/PresentationModeController.h"
#include "core/ReversibleSystemStateManager.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <optional>

namespace zorvik {

// Runs one timed cafe mode from a preset: takes its power claims, applies its visual changes
// through its own presentation mode controller (`changes`), mutes through the mute controller, and
// at the deadline or on request puts back exactly what it changed. Whatever could not be undone
// keeps the mode in needsRecovery(), where it cannot start again; retrying is calling end() again.
//
// Times are seconds on the cafe clock: the store's continuous clock, which keeps counting while the
// machine sleeps, so a 60-minute cafe mode ends 60 minutes of wall time after its start. Nothing
// is thrown out of start, update or end; failures and warnings end up in lastError(). Main thread
// only.
class CafeWorkController {
public:
    static inline const QString busyMessage = QStringLiteral(
        QT_TRANSLATE_NOOP("CafeWorkController", "咖啡廳模式仍在執行或等待還原，請先結束或重試還原"));

    // Builds a standalone `changes` over power and systemState that leaves alone what the user
    // changed during the mode.
    CafeWorkController(std::shared_ptr<PowerAssertionManager> power,
                       std::shared_ptr<ReversibleSystemStateManager> systemState,
                       std::shared_ptr<CafeMuteController> mute);
    // Takes a prepared `changes`; the store hands in one registered as the cafe owner of the shared
    // visual ownership.
    CafeWorkController(std::shared_ptr<PowerAssertionManager> power, std::shared_ptr<CafeMuteController> mute,
                       std::unique_ptr<PresentationModeController> changes);
    CafeWorkController(const CafeWorkController&) = delete;
    CafeWorkController& operator=(const CafeWorkController&) = delete;

    // True when the mode runs; false with the reason in lastError(). A failed start undoes what it
    // had applied, in the order of end().
    QCoro::Task<bool> start(CafePreset preset, double now);
    // The periodic tick: watches the muted output and ends the mode once `now` reaches the deadline.
    QCoro::Task<> update(double now);
    // Ends the mode, or retries what an earlier end could not undo. Each step runs whatever happened
    // before it; empty when everything is undone or left as the user changed it.
    QCoro::Task<QStringList> end();
    // Whole seconds left, rounded up; 0 when not running or past the deadline.
    std::int64_t remainingSeconds(double now) const;
    // The user's power switch takes over from the cafe claim and flips what the user sees. Throws
    // the power manager's failure.
    QCoro::Task<> manualToggle(PowerMode mode);

    bool isActive() const { return deadline_.has_value(); }
    // Anything still to undo: running, a pending recovery, visual changes, a mute or a cafe claim.
    bool needsCleanup() const;
    const std::optional<double>& deadline() const { return deadline_; }
    const std::optional<QString>& lastError() const { return lastError_; }
    // What the user changed of the mode's own changes (the output), so that the mode left it alone:
    // news for the user, not a failure. Taken once, by whoever tells the user.
    const std::optional<QString>& notice() const { return mute_->notice(); }
    std::optional<QString> takeNotice() { return mute_->takeNotice(); }
    bool needsRecovery() const { return needsRecovery_; }
    // The cafe mode's visual changes; the store routes the user's manual switches to them while
    // the mode needs clean-up.
    PresentationModeController& changes() const { return *changes_; }
    CafeMuteController& mute() const { return *mute_; }

private:
    bool hasCafeRequest() const;

    std::shared_ptr<PowerAssertionManager> power_;
    std::unique_ptr<PresentationModeController> changes_;
    std::shared_ptr<CafeMuteController> mute_;
    std::optional<double> deadline_;
    std::optional<QString> lastError_;
    bool needsRecovery_ = false;
    Lifetime lifetime_;
};

} // namespace zorvik
