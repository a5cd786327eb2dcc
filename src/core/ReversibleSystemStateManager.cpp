// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/ReversibleSystemStateManager.h"

#include "core/Failure.h"
#include "core/SystemStateFailure.h"

#include <QCoreApplication>

namespace zorvik {

ReversibleSystemStateManager::ReversibleSystemStateManager(
    std::unique_ptr<DesktopStateBackend> desktop, std::unique_ptr<AppearanceStateBackend> appearance,
    std::shared_ptr<PersistentSettingRecovery> recovery)
    : desktop_(std::move(desktop)), appearance_(std::move(appearance)), recovery_(std::move(recovery)) {}

QCoro::Task<> ReversibleSystemStateManager::setHideDesktop(bool enabled) {
    if (!enabled) {
        co_await putDesktopBack();
        co_return;
    }
    if (!desktopVisibilityBeforeOverride_) {
        const bool visible = co_await desktop_->desktopIconsAreVisible();
        if (!visible) {
            // Already hidden: the override counts as active but there is nothing to journal or write.
            desktopVisibilityBeforeOverride_ = false;
            co_return;
        }
        DesktopIconsSnapshot snapshot = co_await desktop_->captureDesktopIcons();
        if (recovery_)
            recovery_->recordDesktop(true, false, snapshot);
        desktopVisibilityBeforeOverride_ = true;
        desktopSnapshotBeforeOverride_ = std::move(snapshot);
        co_await desktop_->setDesktopIconsVisible(false);
    } else if (*desktopVisibilityBeforeOverride_) {
        // Hide again: repairs a setting changed behind our back.
        co_await desktop_->setDesktopIconsVisible(false);
    }
}

QCoro::Task<> ReversibleSystemStateManager::putDesktopBack() {
    if (!desktopVisibilityBeforeOverride_)
        co_return;
    const DesktopIconsSnapshot snapshot = desktopSnapshotBeforeOverride_;
    co_await desktop_->restoreDesktopIcons(snapshot, *desktopVisibilityBeforeOverride_);
    endDesktopOverride();
}

QCoro::Task<> ReversibleSystemStateManager::restoreDesktop(bool respectingExternalChanges) {
    if (!desktopVisibilityBeforeOverride_)
        co_return;
    if (respectingExternalChanges) {
        const bool visible = co_await desktop_->desktopIconsAreVisible();
        if (visible) {
            // Somebody else showed the icons; leave their choice alone.
            endDesktopOverride();
            co_return;
        }
    }
    co_await putDesktopBack();
}

QCoro::Task<> ReversibleSystemStateManager::setAppearanceOverride(AppearanceChoice choice) {
    if (!appearanceBeforeOverride_) {
        const AppearanceChoice current = co_await appearance_->currentAppearance();
        AppearanceSnapshot snapshot = co_await appearance_->captureAppearance();
        if (recovery_)
            recovery_->recordAppearance(current, choice, snapshot);
        appearanceBeforeOverride_ = current;
        appearanceSnapshotBeforeOverride_ = std::move(snapshot);
    }
    if (activeAppearanceOverride_ == choice && !appearanceWriteFailed_)
        co_return;
    try {
        if (recovery_)
            recovery_->recordAppearance(*appearanceBeforeOverride_, choice);
        co_await appearance_->setAppearance(choice);
    } catch (const Failure&) {
        appearanceWriteFailed_ = true;
        throw;
    }
    activeAppearanceOverride_ = choice;
    appearanceWriteFailed_ = false;
}

QCoro::Task<> ReversibleSystemStateManager::putAppearanceBack() {
    try {
        const AppearanceSnapshot snapshot = appearanceSnapshotBeforeOverride_;
        co_await appearance_->restoreAppearance(snapshot, *appearanceBeforeOverride_);
    } catch (const Failure&) {
        appearanceWriteFailed_ = true;
        throw;
    }
    endAppearanceOverride();
}

QCoro::Task<> ReversibleSystemStateManager::restoreAppearance() {
    if (appearanceBeforeOverride_)
        co_await putAppearanceBack();
}

QCoro::Task<> ReversibleSystemStateManager::abandonAppearanceIfExternallyChanged() {
    // After a failed write a mismatch may be our own failure, not the user's change.
    if (appearanceWriteFailed_ || !activeAppearanceOverride_)
        co_return;
    const AppearanceChoice current = co_await appearance_->currentAppearance();
    // The override may have ended meanwhile; only one still in force is compared.
    if (!activeAppearanceOverride_ || current == *activeAppearanceOverride_)
        co_return;
    endAppearanceOverride();
}

QCoro::Task<QStringList> ReversibleSystemStateManager::followExternalChanges() {
    QStringList notices;
    if (desktopVisibilityBeforeOverride_) {
        bool shown = false;
        try {
            shown = co_await desktop_->desktopIconsAreVisible();
        } catch (const Failure&) {
            // Unreadable now: the override stands until the desktop answers again.
        }
        if (shown && desktopVisibilityBeforeOverride_) {
            endDesktopOverride();
            notices << QCoreApplication::translate("ReversibleSystemStateManager",
                                                   "桌面圖示已由使用者重新顯示，Zorvik 不再隱藏");
        }
    }
    if (activeAppearanceOverride_) {
        try {
            co_await abandonAppearanceIfExternallyChanged();
        } catch (const SystemStateFailure&) {
        }
        if (!activeAppearanceOverride_)
            notices << QCoreApplication::translate("ReversibleSystemStateManager",
                                                   "深色／淺色模式已由使用者變更，Zorvik 不再指定");
    }
    co_return notices;
}

void ReversibleSystemStateManager::watchExternalChanges(const SystemStateChanged& changed) {
    desktop_->watchChanges(changed);
    appearance_->watchChanges(changed);
}

// The setting is back as it was, or the user's own again: nothing is left to put back, after a crash
// either.
void ReversibleSystemStateManager::endDesktopOverride() {
    // Only an override that hid visible icons wrote a journal entry. Icons that were already hidden
    // may be an earlier run's leftovers whose entry is still waiting for the recovery prompt: that
    // entry is not ours to clear (and clearing it would fail for as long as it waits).
    if (recovery_ && desktopVisibilityBeforeOverride_.value_or(false))
        recovery_->clearDesktop();
    desktopVisibilityBeforeOverride_.reset();
    desktopSnapshotBeforeOverride_ = {};
}

void ReversibleSystemStateManager::endAppearanceOverride() {
    if (recovery_)
        recovery_->clearAppearance();
    appearanceBeforeOverride_.reset();
    appearanceSnapshotBeforeOverride_ = {};
    appearanceWriteFailed_ = false;
    activeAppearanceOverride_.reset();
}

QCoro::Task<QStringList> ReversibleSystemStateManager::restoreAll() {
    QStringList lines;
    try {
        co_await putDesktopBack();
    } catch (const Failure& failure) {
        lines << QCoreApplication::translate("ReversibleSystemStateManager", "隱藏桌面圖示：") +
                     failure.description();
    }
    try {
        co_await restoreAppearance();
    } catch (const Failure& failure) {
        lines << QCoreApplication::translate("ReversibleSystemStateManager", "深色／淺色模式：") +
                     failure.description();
    }
    co_return lines;
}

} // namespace zorvik
