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

void ReversibleSystemStateManager::setHideDesktop(bool enabled) {
    if (!enabled) {
        putDesktopBack();
        return;
    }
    if (!desktopVisibilityBeforeOverride_) {
        if (!desktop_->desktopIconsAreVisible()) {
            // Already hidden: the override counts as active but there is nothing to journal or write.
            desktopVisibilityBeforeOverride_ = false;
            return;
        }
        DesktopIconsSnapshot snapshot = desktop_->captureDesktopIcons();
        if (recovery_)
            recovery_->recordDesktop(true, false, snapshot);
        desktopVisibilityBeforeOverride_ = true;
        desktopSnapshotBeforeOverride_ = std::move(snapshot);
        desktop_->setDesktopIconsVisible(false);
    } else if (*desktopVisibilityBeforeOverride_) {
        // Hide again: repairs a setting changed behind our back.
        desktop_->setDesktopIconsVisible(false);
    }
}

void ReversibleSystemStateManager::putDesktopBack() {
    if (!desktopVisibilityBeforeOverride_)
        return;
    desktop_->restoreDesktopIcons(desktopSnapshotBeforeOverride_, *desktopVisibilityBeforeOverride_);
    endDesktopOverride();
}

void ReversibleSystemStateManager::restoreDesktop(bool respectingExternalChanges) {
    if (!desktopVisibilityBeforeOverride_)
        return;
    if (respectingExternalChanges && desktop_->desktopIconsAreVisible()) {
        // Somebody else showed the icons; leave their choice alone.
        endDesktopOverride();
        return;
    }
    putDesktopBack();
}

void ReversibleSystemStateManager::setAppearanceOverride(AppearanceChoice choice) {
    if (!appearanceBeforeOverride_) {
        const AppearanceChoice current = appearance_->currentAppearance();
        AppearanceSnapshot snapshot = appearance_->captureAppearance();
        if (recovery_)
            recovery_->recordAppearance(current, choice, snapshot);
        appearanceBeforeOverride_ = current;
        appearanceSnapshotBeforeOverride_ = std::move(snapshot);
    }
    if (activeAppearanceOverride_ == choice && !appearanceWriteFailed_)
        return;
    try {
        if (recovery_)
            recovery_->recordAppearance(*appearanceBeforeOverride_, choice);
        appearance_->setAppearance(choice);
    } catch (const Failure&) {
        appearanceWriteFailed_ = true;
        throw;
    }
    activeAppearanceOverride_ = choice;
    appearanceWriteFailed_ = false;
}

void ReversibleSystemStateManager::putAppearanceBack() {
    try {
        appearance_->restoreAppearance(appearanceSnapshotBeforeOverride_, *appearanceBeforeOverride_);
    } catch (const Failure&) {
        appearanceWriteFailed_ = true;
        throw;
    }
    endAppearanceOverride();
}

void ReversibleSystemStateManager::restoreAppearance() {
    if (appearanceBeforeOverride_)
        putAppearanceBack();
}

void ReversibleSystemStateManager::abandonAppearanceIfExternallyChanged() {
    // After a failed write a mismatch may be our own failure, not the user's change.
    if (appearanceWriteFailed_ || !activeAppearanceOverride_)
        return;
    if (appearance_->currentAppearance() == *activeAppearanceOverride_)
        return;
    endAppearanceOverride();
}

QStringList ReversibleSystemStateManager::followExternalChanges() {
    QStringList notices;
    if (desktopVisibilityBeforeOverride_) {
        bool shown = false;
        try {
            shown = desktop_->desktopIconsAreVisible();
        } catch (const Failure&) {
            // Unreadable now: the override stands until the desktop answers again.
        }
        if (shown) {
            endDesktopOverride();
            notices << QCoreApplication::translate("ReversibleSystemStateManager",
                                                   "桌面圖示已由使用者重新顯示，Zorvik 不再隱藏");
        }
    }
    if (activeAppearanceOverride_) {
        try {
            abandonAppearanceIfExternallyChanged();
        } catch (const SystemStateFailure&) {
        }
        if (!activeAppearanceOverride_)
            notices << QCoreApplication::translate("ReversibleSystemStateManager",
                                                   "深色／淺色模式已由使用者變更，Zorvik 不再指定");
    }
    return notices;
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

QStringList ReversibleSystemStateManager::restoreAll() {
    QStringList lines;
    try {
        putDesktopBack();
    } catch (const Failure& failure) {
        lines << QCoreApplication::translate("ReversibleSystemStateManager", "隱藏桌面圖示：") +
                     failure.description();
    }
    try {
        restoreAppearance();
    } catch (const Failure& failure) {
        lines << QCoreApplication::translate("ReversibleSystemStateManager", "深色／淺色模式：") +
                     failure.description();
    }
    return lines;
}

} // namespace zorvik
