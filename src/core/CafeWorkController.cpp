// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/CafeWorkController.h"

#include "core/CafeMuteUnavailable.h"
#include "core/MainThread.h"
#include "core/Translated.h"

#include <QCoreApplication>

#include <cmath>

namespace zorvik {

// Builds its own PresentationModeController on the same power manager, so presentation changes and
// cafe claims share one set of power holds.
CafeWorkController::CafeWorkController(std::shared_ptr<PowerAssertionManager> power,
                                       std::shared_ptr<ReversibleSystemStateManager> systemState,
                                       std::shared_ptr<CafeMuteController> mute)
    : CafeWorkController(power, std::move(mute),
                         std::make_unique<PresentationModeController>(power, std::move(systemState))) {
    // Only this constructor turns on respecting external changes; the injecting constructor leaves
    // the passed controller as it was configured.
    changes_->setRespectsExternalChanges(true);
}

CafeWorkController::CafeWorkController(std::shared_ptr<PowerAssertionManager> power,
                                       std::shared_ptr<CafeMuteController> mute,
                                       std::unique_ptr<PresentationModeController> changes)
    : power_(std::move(power)), changes_(std::move(changes)), mute_(std::move(mute)) {}

bool CafeWorkController::hasCafeRequest() const {
    return power_->isCafeRequested(PowerMode::keepScreenOn) ||
           power_->isCafeRequested(PowerMode::keepWorking);
}

bool CafeWorkController::needsCleanup() const {
    // Any leftover part counts: a running session, an end that left something behind, active
    // presentation changes, a mute claim or a remaining cafe power claim.
    return isActive() || needsRecovery_ || changes_->isActive() || mute_->needsCleanup() || hasCafeRequest();
}

QCoro::Task<bool> CafeWorkController::start(CafePreset preset, double now) {
    assertMainThread("CafeWorkController::start");
    // A new session never starts on top of leftovers, since end() would then undo state that
    // belongs to the earlier one.
    if (needsCleanup()) {
        lastError_ = translated("CafeWorkController", busyMessage);
        co_return false;
    }
    if (!preset.isValid()) {
        lastError_ = QCoreApplication::translate("CafeWorkController", "不支援的咖啡廳模式時間");
        co_return false;
    }
    const Lifetime::Token alive = lifetime_.token();
    std::optional<QString> warning;
    std::optional<QString> failed;
    try {
        // Order is keepWorking, keepScreenOn, presentation, then mute; a throw skips every later
        // step, and end() below releases whatever was taken.
        if (preset.keepWorking)
            co_await power_->setCafeClaim(PowerMode::keepWorking, true);
        if (preset.keepScreenOn)
            co_await power_->setCafeClaim(PowerMode::keepScreenOn, true);
        // The cafe claim, not `changes`, keeps the screen on.
        co_await changes_->enter(preset.appearance, preset.hideDesktop, false);
        // Only CafeMuteUnavailable is absorbed here; any other mute failure reaches the outer
        // catch and fails the start.
        try {
            co_await mute_->start(preset.automaticMute);
        } catch (const CafeMuteUnavailable& unavailable) {
            // This output cannot be muted safely; the mode runs anyway and says so.
            warning =
                QCoreApplication::translate("CafeWorkController", "咖啡廳模式已啟動，但沒有自動靜音：") +
                unavailable.description();
        }
    } catch (const Failure& failure) {
        failed = failure.description();
    }
    // A controller destroyed during an await stops here without touching anything more.
    if (!alive)
        co_return false;
    if (failed) {
        QStringList lines{*failed};
        // end() runs every undo step whatever was applied; its failure lines follow the start
        // failure in lastError_.
        const QStringList undone = co_await end();
        if (!alive)
            co_return false;
        lines << undone;
        // Said here, with why the start failed, rather than later as news of its own.
        if (const std::optional<QString> notice = takeNotice())
            lines << *notice;
        lastError_ = lines.join(QLatin1Char('\n'));
        co_return false;
    }
    // The offered durations are small, so minutes × 60 cannot overflow.
    deadline_ = now + double(preset.minutes * 60);
    needsRecovery_ = false;
    // On success this is either the mute warning or nothing, clearing any earlier error.
    lastError_ = warning;
    co_return true;
}

QCoro::Task<> CafeWorkController::update(double now) {
    assertMainThread("CafeWorkController::update");
    const Lifetime::Token alive = lifetime_.token();
    co_await mute_->observe();
    if (!alive)
        co_return;
    // A mute read error is surfaced; when there is none, lastError_ keeps its previous value.
    if (mute_->lastError())
        lastError_ = mute_->lastError();
    // Continuous time counts a suspend, so a deadline passed while asleep ends the mode at the first
    // tick after waking.
    if (deadline_ && now >= *deadline_)
        co_await end();
}

QCoro::Task<QStringList> CafeWorkController::end() {
    assertMainThread("CafeWorkController::end");
    // Cleared before the first await, so an update that arrives while end waits finds no deadline
    // and does not start a second end.
    deadline_.reset();
    const Lifetime::Token alive = lifetime_.token();
    QStringList failures = co_await mute_->restore();
    if (!alive)
        co_return failures;
    const QStringList changesLeft = co_await changes_->exit();
    failures << changesLeft;
    // Each mode is released on its own; a failure is recorded and the loop goes on to the next
    // mode.
    for (PowerMode mode : allPowerModes) {
        try {
            co_await power_->setCafeClaim(mode, false);
        } catch (const Failure& failure) {
            failures << QCoreApplication::translate("CafeWorkController", "咖啡廳模式「%1」：%2")
                            .arg(label(mode), failure.description());
        }
    }
    // When anything remains, needsCleanup stays true and start keeps refusing until a later end
    // clears it.
    needsRecovery_ = changes_->isActive() || mute_->needsCleanup() || hasCafeRequest();
    lastError_ = failures.isEmpty() ? std::nullopt : std::optional(failures.join(QLatin1Char('\n')));
    co_return failures;
}

std::int64_t CafeWorkController::remainingSeconds(double now) const {
    if (!deadline_)
        return 0;
    // With deadline 2800: at now = 2799.2 this shows 1 second; at 2801 the negative result is
    // clamped to 0.
    const double left = std::ceil(*deadline_ - now);
    return left > 0 ? std::int64_t(left) : 0;
}

QCoro::Task<> CafeWorkController::manualToggle(PowerMode mode) {
    assertMainThread("CafeWorkController::manualToggle");
    // If either a manual or a cafe claim holds the mode, the toggle turns it off; only when
    // neither does is it turned on. The cafe claim is always dropped first.
    const bool enable = !power_->isManualActive(mode) && !power_->isCafeRequested(mode);
    co_await power_->setCafeClaim(mode, false);
    co_await power_->set(mode, enable);
}

} // namespace zorvik
