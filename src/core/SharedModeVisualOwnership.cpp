// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/SharedModeVisualOwnership.h"

#include "core/MainThread.h"
#include "core/SystemStateFailure.h"

#include <QCoreApplication>

namespace zorvik {

SharedModeVisualOwnership::SharedModeVisualOwnership(std::shared_ptr<ReversibleSystemStateManager> system)
    : system_(std::move(system)) {}

void SharedModeVisualOwnership::giveAppearanceBack() {
    if (previousAppearance_)
        system_->setAppearanceOverride(*previousAppearance_);
    else
        system_->restoreAppearance();
    ownsAppearance_ = false;
    previousAppearance_.reset();
}

void SharedModeVisualOwnership::reconcile() {
    assertMainThread("SharedModeVisualOwnership::reconcile");

    bool anyHide = false;
    for (const auto& [owner, request] : requests_)
        anyHide = anyHide || request.hideDesktop;
    if (anyHide && !desktopTakenOver_ && !system_->isHideDesktopActive()) {
        // Ownership first: if hiding fails halfway, a later pass still knows to restore.
        ownsDesktop_ = true;
        system_->setHideDesktop(true);
    }
    if ((!anyHide || desktopTakenOver_) && ownsDesktop_) {
        system_->restoreDesktop(true);
        ownsDesktop_ = false;
    }

    std::optional<AppearanceChoice> wish;
    if (!appearanceTakenOver_) {
        if (auto it = requests_.find(WorkModeVisualOwner::presentation); it != requests_.end())
            wish = it->second.appearance;
        if (!wish) {
            if (auto it = requests_.find(WorkModeVisualOwner::cafe); it != requests_.end())
                wish = it->second.appearance;
        }
    }

    if (ownsAppearance_) {
        system_->abandonAppearanceIfExternallyChanged();
        if (!system_->hasAppearanceSnapshot()) {
            // The user changed the appearance behind the modes' back.
            ownsAppearance_ = false;
            previousAppearance_.reset();
            appearanceTakenOver_ = !requests_.empty();
        }
    }
    if (appearanceTakenOver_)
        return;

    if (wish) {
        if (!ownsAppearance_) {
            previousAppearance_ = system_->activeAppearanceOverride();
            ownsAppearance_ = true;
        }
        system_->setAppearanceOverride(*wish);
    } else if (ownsAppearance_) {
        giveAppearanceBack();
    }
}

void SharedModeVisualOwnership::enter(WorkModeVisualOwner owner, PresentationAppearancePreference appearance,
                                      bool hideDesktop) {
    if (requests_.contains(owner))
        return;
    requests_[owner] = Request{hideDesktop, appearanceChoice(appearance)};
    try {
        reconcile();
    } catch (const Failure& first) {
        const QString firstText = first.description();
        const Request request = requests_[owner];
        requests_.erase(owner);
        try {
            reconcile();
        } catch (const Failure& rollback) {
            // Its changes may still be in force; keep it registered so exit can undo them.
            requests_[owner] = request;
            throw SystemStateFailure(firstText,
                                     QStringLiteral("Visual rollback failed: ") + rollback.description());
        }
        throw;
    }
}

QStringList SharedModeVisualOwnership::exit(WorkModeVisualOwner owner) {
    auto it = requests_.find(owner);
    if (it == requests_.end())
        return {};
    const Request request = it->second;
    requests_.erase(it);
    try {
        reconcile();
    } catch (const Failure& failure) {
        requests_[owner] = request;
        return {QCoreApplication::translate("SharedModeVisualOwnership", "工作模式外觀還原：") +
                failure.description()};
    }
    if (requests_.empty()) {
        desktopTakenOver_ = false;
        appearanceTakenOver_ = false;
    }
    return {};
}

void SharedModeVisualOwnership::noteExternalChanges() {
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

void SharedModeVisualOwnership::manualToggleDesktop() {
    if (ownsDesktop_) {
        system_->setHideDesktop(false);
        ownsDesktop_ = false;
    } else {
        system_->setHideDesktop(!system_->isHideDesktopActive());
    }
    desktopTakenOver_ = !requests_.empty();
}

void SharedModeVisualOwnership::manualSetAppearance(AppearanceChoice choice) {
    if (ownsAppearance_)
        giveAppearanceBack();
    appearanceTakenOver_ = !requests_.empty();
    system_->setAppearanceOverride(choice);
}

void SharedModeVisualOwnership::manualRestoreAppearance() {
    if (ownsAppearance_)
        giveAppearanceBack();
    appearanceTakenOver_ = !requests_.empty();
    system_->restoreAppearance();
}

} // namespace zorvik
