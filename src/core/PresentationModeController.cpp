// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/PresentationModeController.h"

#include "core/Failure.h"
#include "core/MainThread.h"
#include "core/SystemStateFailure.h"

#include <QCoreApplication>

namespace zorvik {

namespace {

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
template <typename Step> void attempt(QStringList& lines, const QString& prefix, Step&& step) {
    try {
        step();
    } catch (const Failure& failure) {
        lines << prefix + failure.description();
    }
}

} // namespace

PresentationModeController::PresentationModeController(
    std::shared_ptr<PowerAssertionManager> power, std::shared_ptr<ReversibleSystemStateManager> systemState,
    std::shared_ptr<SharedModeVisualOwnership> shared, std::optional<WorkModeVisualOwner> owner)
    : power_(std::move(power)), systemState_(std::move(systemState)), shared_(std::move(shared)),
      sharedOwner_(owner) {}

void PresentationModeController::enter(PresentationAppearancePreference appearance, bool hideDesktop,
                                       bool keepScreenOn) {
    assertMainThread("PresentationModeController::enter");
    if (isActive_)
        return;
    if (isShared())
        enterShared(appearance, hideDesktop, keepScreenOn);
    else
        enterStandalone(appearance, hideDesktop, keepScreenOn);
}

void PresentationModeController::enterShared(PresentationAppearancePreference appearance, bool hideDesktop,
                                             bool keepScreenOn) {
    try {
        shared_->enter(*sharedOwner_, appearance, hideDesktop);
        // Cafe mode holds the screen with its own claim; only presentation mode takes one here, and
        // not when the user's switch already keeps the screen on.
        if (isPresentationOwner() && keepScreenOn && !power_->isManualActive(PowerMode::keepScreenOn))
            power_->setPresentationClaim(true);
        isActive_ = true;
        needsRecovery_ = false;
    } catch (const Failure& first) {
        const QString cause = first.description();
        QStringList rollback = shared_->exit(*sharedOwner_);
        if (isPresentationOwner())
            attempt(rollback, screenPrefix(), [&] { power_->setPresentationClaim(false); });
        // Whatever could not be rolled back is still in force and must be undone by exit().
        isActive_ = !rollback.isEmpty();
        needsRecovery_ = !rollback.isEmpty();
        if (rollback.isEmpty())
            throw;
        throw SystemStateFailure(cause, rollback.join(QLatin1Char('\n')));
    }
}

void PresentationModeController::enterStandalone(PresentationAppearancePreference appearance,
                                                 bool hideDesktop, bool keepScreenOn) {
    applyFailed_ = false;
    try {
        // An override already in force (the user's, or another owner's) is not ours to undo.
        if (hideDesktop && !systemState_->isHideDesktopActive()) {
            // Ownership first: a hide that fails halfway is still put back.
            ownsDesktop_ = true;
            systemState_->setHideDesktop(true);
        }
        if (keepScreenOn && !power_->isManualActive(PowerMode::keepScreenOn)) {
            power_->set(PowerMode::keepScreenOn, true);
            ownsKeepScreenOn_ = true;
        }
        if (const auto choice = appearanceChoice(appearance)) {
            if (const auto manual = systemState_->activeAppearanceOverride())
                appearanceRestore_ = ReinstateManualOverride{*manual};
            else
                appearanceRestore_ = RestoreSystemSnapshot{};
            systemState_->setAppearanceOverride(*choice);
        }
        isActive_ = true;
    } catch (const Failure& first) {
        const QString cause = first.description();
        // A half-applied change is put back unconditionally, whatever respectsExternalChanges says.
        applyFailed_ = true;
        const QStringList rollback = restoreOwnedChanges();
        isActive_ = !rollback.isEmpty();
        if (rollback.isEmpty())
            throw;
        throw SystemStateFailure(cause, rollback.join(QLatin1Char('\n')));
    }
}

QStringList PresentationModeController::exit() {
    assertMainThread("PresentationModeController::exit");
    if (isShared())
        return exitShared();
    const QStringList failures = restoreOwnedChanges();
    if (failures.isEmpty()) {
        isActive_ = false;
        applyFailed_ = false;
    }
    return failures;
}

QStringList PresentationModeController::exitShared() {
    QStringList failures = shared_->exit(*sharedOwner_);
    if (isPresentationOwner())
        attempt(failures, screenPrefix(), [&] { power_->setPresentationClaim(false); });
    if (failures.isEmpty()) {
        isActive_ = false;
        needsRecovery_ = false;
    } else {
        needsRecovery_ = true;
    }
    return failures;
}

QStringList PresentationModeController::restoreOwnedChanges() {
    QStringList lines;
    const bool respecting = respectsExternalChanges_ && !applyFailed_;
    if (ownsDesktop_) {
        attempt(lines, desktopPrefix(), [&] {
            systemState_->restoreDesktop(respecting);
            ownsDesktop_ = false;
        });
    }
    if (appearanceRestore_) {
        attempt(lines, appearancePrefix(), [&] {
            // The user changed the appearance meanwhile: the snapshot is dropped, nothing is written.
            if (respecting)
                systemState_->abandonAppearanceIfExternallyChanged();
            if (const auto* manual = std::get_if<ReinstateManualOverride>(&*appearanceRestore_)) {
                if (systemState_->hasAppearanceSnapshot())
                    systemState_->setAppearanceOverride(manual->choice);
            } else {
                systemState_->restoreAppearance();
            }
            appearanceRestore_.reset();
        });
    }
    if (ownsKeepScreenOn_) {
        attempt(lines, screenPrefix(), [&] {
            power_->set(PowerMode::keepScreenOn, false);
            ownsKeepScreenOn_ = false;
        });
    }
    return lines;
}

void PresentationModeController::relinquishAppearance() {
    if (!appearanceRestore_)
        return;
    if (const auto* manual = std::get_if<ReinstateManualOverride>(&*appearanceRestore_))
        systemState_->setAppearanceOverride(manual->choice);
    else
        systemState_->restoreAppearance();
    appearanceRestore_.reset();
}

void PresentationModeController::manualToggle(PowerMode mode) {
    assertMainThread("PresentationModeController::manualToggle");
    if (isShared() && mode == PowerMode::keepScreenOn) {
        // The user's display switch wins over both modes' display claims.
        power_->manualTakeoverDisplay();
        return;
    }
    if (mode == PowerMode::keepScreenOn)
        ownsKeepScreenOn_ = false; // the switch is the user's from now on
    power_->set(mode, !power_->isManualActive(mode));
}

void PresentationModeController::manualToggleHideDesktop() {
    assertMainThread("PresentationModeController::manualToggleHideDesktop");
    if (isShared()) {
        shared_->manualToggleDesktop();
    } else if (ownsDesktop_) {
        systemState_->setHideDesktop(false);
        ownsDesktop_ = false;
    } else {
        systemState_->setHideDesktop(!systemState_->isHideDesktopActive());
    }
}

void PresentationModeController::manualSetAppearance(AppearanceChoice choice) {
    assertMainThread("PresentationModeController::manualSetAppearance");
    if (isShared()) {
        shared_->manualSetAppearance(choice);
        return;
    }
    // From now on the override is the user's and exit leaves it.
    relinquishAppearance();
    systemState_->setAppearanceOverride(choice);
}

void PresentationModeController::manualRestoreAppearance() {
    assertMainThread("PresentationModeController::manualRestoreAppearance");
    if (isShared()) {
        shared_->manualRestoreAppearance();
        return;
    }
    relinquishAppearance();
    systemState_->restoreAppearance();
}

} // namespace zorvik
