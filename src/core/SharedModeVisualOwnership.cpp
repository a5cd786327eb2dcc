// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/SharedModeVisualOwnership.h"

#include "core/MainThread.h"
#include "core/SystemStateFailure.h"

#include <QCoreApplication>

#include <exception>
#include <optional>

namespace zorvik {

SharedModeVisualOwnership::SharedModeVisualOwnership(std::shared_ptr<ReversibleSystemStateManager> system)
    : system_(std::move(system)) {}

// Puts back the user's own override captured when ownership began, or else asks the manager to
// restore the system value. The flags are cleared only after the await returns, so a throw keeps
// ownership and a later reconcile tries again.
QCoro::Task<> SharedModeVisualOwnership::giveAppearanceBack() {
    if (previousAppearance_)
        co_await system_->setAppearanceOverride(*previousAppearance_);
    else
        co_await system_->restoreAppearance();
    ownsAppearance_ = false;
    previousAppearance_.reset();
}

QCoro::Task<> SharedModeVisualOwnership::reconcile() {
    assertMainThread("SharedModeVisualOwnership::reconcile");

    // Desktop hiding is a union of the requests: one registered mode asking for it is enough.
    bool anyHide = false;
    for (const auto& [owner, request] : requests_)
        anyHide = anyHide || request.hideDesktop;
    // Hides only when the desktop is not already hidden. If the user hid it first, ownsDesktop_
    // stays false, and the last mode's exit leaves it hidden.
    if (anyHide && !desktopTakenOver_ && !system_->isHideDesktopActive()) {
        // Ownership first: if hiding fails halfway, a later pass still knows to restore.
        ownsDesktop_ = true;
        co_await system_->setHideDesktop(true);
    }
    // Restores once no mode wants hiding any more or the user took the desktop over. ownsDesktop_
    // is cleared only after the restore succeeds, so a failed restore is retried by the next pass.
    if ((!anyHide || desktopTakenOver_) && ownsDesktop_) {
        co_await system_->restoreDesktop(true);
        ownsDesktop_ = false;
    }

    std::optional<AppearanceChoice> wish;
    if (!appearanceTakenOver_) {
        // Presentation mode's appearance wins. A presentation request without an appearance falls
        // back to cafe mode's. Example: presentation with none and cafe wanting dark gives dark.
        if (auto it = requests_.find(WorkModeVisualOwner::presentation); it != requests_.end())
            wish = it->second.appearance;
        if (!wish) {
            if (auto it = requests_.find(WorkModeVisualOwner::cafe); it != requests_.end())
                wish = it->second.appearance;
        }
    }

    // Before anything is applied, the manager drops its snapshot if the user changed the
    // appearance behind the override. Losing the snapshot is the sign used here.
    if (ownsAppearance_) {
        co_await system_->abandonAppearanceIfExternallyChanged();
        if (!system_->hasAppearanceSnapshot()) {
            // The user changed the appearance behind the modes' back.
            ownsAppearance_ = false;
            previousAppearance_.reset();
            // A takeover is recorded only while some mode is registered; with none left there is
            // nothing to protect.
            appearanceTakenOver_ = !requests_.empty();
        }
    }
    // After a takeover this object neither sets nor restores the appearance until every mode has
    // exited; exit() clears the flag.
    if (appearanceTakenOver_)
        co_return;

    if (wish) {
        if (!ownsAppearance_) {
            // The previous override is captured only when ownership starts. A second mode's wish,
            // or a repeated pass, never records this object's own override as the user's.
            previousAppearance_ = system_->activeAppearanceOverride();
            ownsAppearance_ = true;
        }
        co_await system_->setAppearanceOverride(*wish);
    } else if (ownsAppearance_) {
        co_await giveAppearanceBack();
    }
}

QCoro::Task<> SharedModeVisualOwnership::enter(WorkModeVisualOwner owner,
                                               PresentationAppearancePreference appearance,
                                               bool hideDesktop) {
    // Entering twice for one owner changes nothing and re-applies nothing.
    if (requests_.contains(owner))
        co_return;
    requests_[owner] = Request{hideDesktop, appearanceChoice(appearance)};
    // A co_await cannot sit in a handler: the failure is kept and the rollback runs after it.
    std::exception_ptr failed;
    QString firstText;
    try {
        co_await reconcile();
    } catch (const Failure& first) {
        firstText = first.description();
        failed = std::current_exception();
    }
    if (!failed)
        co_return;
    // A copy is kept so the request can be registered again if the rollback fails.
    const Request request = requests_[owner];
    requests_.erase(owner);
    std::optional<QString> rollbackText;
    try {
        // The second pass runs without this owner's request and undoes whatever the first pass
        // managed to apply.
        co_await reconcile();
    } catch (const Failure& rollback) {
        rollbackText = rollback.description();
    }
    if (rollbackText) {
        // Its changes may still be in force; keep it registered so exit can undo them.
        requests_[owner] = request;
        throw SystemStateFailure(firstText, QStringLiteral("Visual rollback failed: ") + *rollbackText);
    }
    // The rollback succeeded, so the caller sees the original failure unchanged.
    std::rethrow_exception(failed);
}

QCoro::Task<QStringList> SharedModeVisualOwnership::exit(WorkModeVisualOwner owner) {
    auto it = requests_.find(owner);
    if (it == requests_.end())
        co_return QStringList();
    const Request request = it->second;
    requests_.erase(it);
    std::optional<QString> failed;
    try {
        co_await reconcile();
    } catch (const Failure& failure) {
        failed = failure.description();
    }
    if (failed) {
        // Registered again so that a later exit retries the restore.
        requests_[owner] = request;
        co_return QStringList{QCoreApplication::translate("SharedModeVisualOwnership", "工作模式外觀還原：") +
                              *failed};
    }
    // The takeover flags are reset only when no mode is left. The next mode to enter then owns the
    // settings afresh.
    if (requests_.empty()) {
        desktopTakenOver_ = false;
        appearanceTakenOver_ = false;
    }
    co_return QStringList();
}

void SharedModeVisualOwnership::noteExternalChanges() {
    // The desktop is showing although this object hid it, so the user showed it.
    if (ownsDesktop_ && !system_->isHideDesktopActive()) {
        ownsDesktop_ = false;
        desktopTakenOver_ = !requests_.empty();
    }
    if (ownsAppearance_ && !system_->hasAppearanceSnapshot()) {
        ownsAppearance_ = false;
        previousAppearance_.reset();
        appearanceTakenOver_ = !requests_.empty();
    }
}

QCoro::Task<> SharedModeVisualOwnership::manualToggleDesktop() {
    // If this object owns the hiding, the desktop is shown and ownership dropped. Otherwise the
    // current state is flipped without taking ownership.
    if (ownsDesktop_) {
        co_await system_->setHideDesktop(false);
        ownsDesktop_ = false;
    } else {
        const bool hide = !system_->isHideDesktopActive();
        co_await system_->setHideDesktop(hide);
    }
    // After any manual toggle while a mode runs, the modes leave the desktop alone until all of
    // them have exited.
    desktopTakenOver_ = !requests_.empty();
}

QCoro::Task<> SharedModeVisualOwnership::manualSetAppearance(AppearanceChoice choice) {
    if (ownsAppearance_)
        co_await giveAppearanceBack();
    // Marked as taken over before the user's choice is applied, so later passes of reconcile() do
    // not overwrite it while a mode runs.
    appearanceTakenOver_ = !requests_.empty();
    co_await system_->setAppearanceOverride(choice);
}

QCoro::Task<> SharedModeVisualOwnership::manualRestoreAppearance() {
    if (ownsAppearance_)
        co_await giveAppearanceBack();
    appearanceTakenOver_ = !requests_.empty();
    // Runs after any owned override has been handed back, so the system value is restored on top
    // of the user's previous state.
    co_await system_->restoreAppearance();
}

} // namespace zorvik
