// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/PresentationModeController.h"

#include "core/Failure.h"
#include "core/MainThread.h"
#include "core/SystemStateFailure.h"

#include <QCoreApplication>

#include <exception>

namespace zorvik {

namespace {

// These prefixes head each failure line that undo returns. They are translated on every call, so a
// line follows the language in force when it is built.
QString desktopPrefix() {
    return QCoreApplication::translate("PresentationModeController", "隱藏桌面圖示：");
}
QString appearancePrefix() {
    return QCoreApplication::translate("PresentationModeController", "深色／淺色模式：");
}
QString screenPrefix() {
    return QCoreApplication::translate("PresentationModeController", "螢幕保持亮著：");
}

// Runs one undo step; a failure becomes a line and never stops the steps after it.
QCoro::Task<> attemptTask(QStringList& lines, const QString& prefix, QCoro::Task<> step) {
    // Only a Failure is turned into a line. Any other exception type propagates and skips every
    // later step of the caller.
    try {
        co_await std::move(step);
    } catch (const Failure& failure) {
        lines << prefix + failure.description();
    }
}

} // namespace

// The shared configuration needs both the ownership object and an owner (see isShared); with
// either one missing the controller runs standalone.
PresentationModeController::PresentationModeController(
    std::shared_ptr<PowerAssertionManager> power, std::shared_ptr<ReversibleSystemStateManager> systemState,
    std::shared_ptr<SharedModeVisualOwnership> shared, std::optional<WorkModeVisualOwner> owner)
    : power_(std::move(power)), systemState_(std::move(systemState)), shared_(std::move(shared)),
      sharedOwner_(owner) {}

QCoro::Task<> PresentationModeController::enter(PresentationAppearancePreference appearance, bool hideDesktop,
                                                bool keepScreenOn) {
    assertMainThread("PresentationModeController::enter");
    // A second enter while active does nothing, even with different arguments; they are not
    // re-applied.
    if (isActive_)
        co_return;
    if (isShared())
        co_await enterShared(appearance, hideDesktop, keepScreenOn);
    else
        co_await enterStandalone(appearance, hideDesktop, keepScreenOn);
}

QCoro::Task<> PresentationModeController::enterShared(PresentationAppearancePreference appearance,
                                                      bool hideDesktop, bool keepScreenOn) {
    std::exception_ptr failed;
    QString cause;
    try {
        // Registers this owner's request first; a throw here still reaches the rollback below,
        // which withdraws it.
        co_await shared_->enter(*sharedOwner_, appearance, hideDesktop);
        // Cafe mode holds the screen with its own claim; only presentation mode takes one here, and
        // not when the user's switch already keeps the screen on.
        if (isPresentationOwner() && keepScreenOn && !power_->isManualActive(PowerMode::keepScreenOn))
            co_await power_->setPresentationClaim(true);
        // Set only after every step succeeded, so a throw in any step leaves the mode inactive
        // until the rollback decides.
        isActive_ = true;
        needsRecovery_ = false;
    } catch (const Failure& first) {
        cause = first.description();
        failed = std::current_exception();
    }
    if (!failed)
        co_return;
    // The owner's request is withdrawn whichever step failed. Lines from the shared exit come
    // first, then any failed claim release.
    QStringList rollback = co_await shared_->exit(*sharedOwner_);
    if (isPresentationOwner()) {
        // Named first: GCC 12 destroys temporaries of a co_await expression twice.
        QCoro::Task<> release = power_->setPresentationClaim(false);
        const QString prefix = screenPrefix();
        co_await attemptTask(rollback, prefix, std::move(release));
    }
    // Whatever could not be rolled back is still in force and must be undone by exit().
    isActive_ = !rollback.isEmpty();
    needsRecovery_ = !rollback.isEmpty();
    // A clean rollback rethrows the original failure unchanged. Otherwise the caller gets one
    // SystemStateFailure holding the cause and the newline-joined rollback lines.
    if (rollback.isEmpty())
        std::rethrow_exception(failed);
    throw SystemStateFailure(cause, rollback.join(QLatin1Char('\n')));
}

QCoro::Task<> PresentationModeController::enterStandalone(PresentationAppearancePreference appearance,
                                                          bool hideDesktop, bool keepScreenOn) {
    // Cleared on each standalone entry, so an earlier failed attempt does not force an
    // unconditional undo this time.
    applyFailed_ = false;
    std::exception_ptr failed;
    QString cause;
    try {
        // An override already in force (the user's, or another owner's) is not ours to undo.
        if (hideDesktop && !systemState_->isHideDesktopActive()) {
            // Ownership first: a hide that fails halfway is still put back.
            ownsDesktop_ = true;
            co_await systemState_->setHideDesktop(true);
        }
        // Unlike the desktop, ownership is recorded only after set succeeded; a failed set leaves
        // no hold of ours for exit to release.
        if (keepScreenOn && !power_->isManualActive(PowerMode::keepScreenOn)) {
            co_await power_->set(PowerMode::keepScreenOn, true);
            ownsKeepScreenOn_ = true;
        }
        // keepCurrent gives no choice, so the appearance is left alone. The undo plan is recorded
        // before the write, so a failed write is still undone. That plan re-applies the user's
        // override if one was in force, else restores the snapshot.
        if (const auto choice = appearanceChoice(appearance)) {
            if (const auto manual = systemState_->activeAppearanceOverride())
                appearanceRestore_ = ReinstateManualOverride{*manual};
            else
                appearanceRestore_ = RestoreSystemSnapshot{};
            co_await systemState_->setAppearanceOverride(*choice);
        }
        isActive_ = true;
    } catch (const Failure& first) {
        cause = first.description();
        failed = std::current_exception();
    }
    if (!failed)
        co_return;
    // A half-applied change is put back unconditionally, whatever respectsExternalChanges says.
    applyFailed_ = true;
    const QStringList rollback = co_await restoreOwnedChanges();
    // Rollback lines mean some change is still in force. The mode then counts as active so that
    // exit() can retry it.
    isActive_ = !rollback.isEmpty();
    if (rollback.isEmpty())
        std::rethrow_exception(failed);
    throw SystemStateFailure(cause, rollback.join(QLatin1Char('\n')));
}

QCoro::Task<QStringList> PresentationModeController::exit() {
    assertMainThread("PresentationModeController::exit");
    if (isShared()) {
        QStringList failures = co_await exitShared();
        co_return failures;
    }
    QStringList failures = co_await restoreOwnedChanges();
    // Only a clean undo ends the mode and clears applyFailed_. With failures the mode stays
    // active, and the next exit retries just the steps whose ownership markers are still set.
    if (failures.isEmpty()) {
        isActive_ = false;
        applyFailed_ = false;
    }
    co_return failures;
}

QCoro::Task<QStringList> PresentationModeController::exitShared() {
    QStringList failures = co_await shared_->exit(*sharedOwner_);
    if (isPresentationOwner()) {
        QCoro::Task<> release = power_->setPresentationClaim(false);
        const QString prefix = screenPrefix();
        co_await attemptTask(failures, prefix, std::move(release));
    }
    if (failures.isEmpty()) {
        isActive_ = false;
        needsRecovery_ = false;
    } else {
        needsRecovery_ = true;
    }
    co_return failures;
}

QCoro::Task<QStringList> PresentationModeController::restoreOwnedChanges() {
    QStringList lines;
    // External changes are respected only if the setting is on and entering did not fail halfway.
    // Example: respectsExternalChanges_ true but applyFailed_ true gives false, so everything
    // owned is put back.
    const bool respecting = respectsExternalChanges_ && !applyFailed_;
    // Steps run in order desktop, appearance, screen. Each one runs even after an earlier one
    // failed, since attemptTask records the failure and returns.
    if (ownsDesktop_) {
        // Named first: GCC 12 destroys temporaries of a co_await expression twice.
        QCoro::Task<> step = restoreOwnedDesktop(respecting);
        const QString prefix = desktopPrefix();
        co_await attemptTask(lines, prefix, std::move(step));
    }
    if (appearanceRestore_) {
        QCoro::Task<> step = restoreOwnedAppearance(respecting);
        const QString prefix = appearancePrefix();
        co_await attemptTask(lines, prefix, std::move(step));
    }
    if (ownsKeepScreenOn_) {
        // attemptTask swallows the failure, so the line count is the only sign of success.
        // Ownership is cleared only when no line was added.
        const qsizetype before = lines.size();
        QCoro::Task<> release = power_->set(PowerMode::keepScreenOn, false);
        const QString prefix = screenPrefix();
        co_await attemptTask(lines, prefix, std::move(release));
        if (lines.size() == before)
            ownsKeepScreenOn_ = false;
    }
    co_return lines;
}

QCoro::Task<> PresentationModeController::restoreOwnedDesktop(bool respecting) {
    // ownsDesktop_ stays set if restoreDesktop throws, so the next exit tries again.
    co_await systemState_->restoreDesktop(respecting);
    ownsDesktop_ = false;
}

QCoro::Task<> PresentationModeController::restoreOwnedAppearance(bool respecting) {
    // The user changed the appearance meanwhile: the snapshot is dropped, nothing is written.
    if (respecting)
        co_await systemState_->abandonAppearanceIfExternallyChanged();
    // The user's earlier override is re-applied only while the manager still has a snapshot. A
    // snapshot dropped by the check above means nothing is written.
    if (const auto* manual = std::get_if<ReinstateManualOverride>(&*appearanceRestore_)) {
        const AppearanceChoice choice = manual->choice;
        if (systemState_->hasAppearanceSnapshot())
            co_await systemState_->setAppearanceOverride(choice);
    } else {
        co_await systemState_->restoreAppearance();
    }
    // Reached only when the steps above did not throw; on a throw the plan stays for a retry.
    appearanceRestore_.reset();
}

// Undoes this controller's appearance override without checking external changes or the snapshot,
// then forgets the plan so exit has nothing left to restore. Does nothing when no plan is held.
QCoro::Task<> PresentationModeController::relinquishAppearance() {
    if (!appearanceRestore_)
        co_return;
    if (const auto* manual = std::get_if<ReinstateManualOverride>(&*appearanceRestore_)) {
        const AppearanceChoice choice = manual->choice;
        co_await systemState_->setAppearanceOverride(choice);
    } else {
        co_await systemState_->restoreAppearance();
    }
    appearanceRestore_.reset();
}

QCoro::Task<> PresentationModeController::manualToggle(PowerMode mode) {
    assertMainThread("PresentationModeController::manualToggle");
    if (isShared() && mode == PowerMode::keepScreenOn) {
        // The user's display switch wins over both modes' display claims.
        co_await power_->manualTakeoverDisplay();
        co_return;
    }
    // Dropped before the call, so even if set throws, exit no longer releases keep-screen-on.
    if (mode == PowerMode::keepScreenOn)
        ownsKeepScreenOn_ = false; // the switch is the user's from now on
    // Flips the mode's manual state: on becomes off and off becomes on.
    co_await power_->set(mode, !power_->isManualActive(mode));
}

QCoro::Task<> PresentationModeController::manualToggleHideDesktop() {
    assertMainThread("PresentationModeController::manualToggleHideDesktop");
    if (isShared()) {
        co_await shared_->manualToggleDesktop();
    } else if (ownsDesktop_) {
        co_await systemState_->setHideDesktop(false);
        ownsDesktop_ = false;
    } else {
        const bool hide = !systemState_->isHideDesktopActive();
        co_await systemState_->setHideDesktop(hide);
    }
}

QCoro::Task<> PresentationModeController::manualSetAppearance(AppearanceChoice choice) {
    assertMainThread("PresentationModeController::manualSetAppearance");
    if (isShared()) {
        co_await shared_->manualSetAppearance(choice);
        co_return;
    }
    // From now on the override is the user's and exit leaves it.
    co_await relinquishAppearance();
    co_await systemState_->setAppearanceOverride(choice);
}

QCoro::Task<> PresentationModeController::manualRestoreAppearance() {
    assertMainThread("PresentationModeController::manualRestoreAppearance");
    if (isShared()) {
        co_await shared_->manualRestoreAppearance();
        co_return;
    }
    co_await relinquishAppearance();
    co_await systemState_->restoreAppearance();
}

} // namespace zorvik
