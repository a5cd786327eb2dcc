// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/AppearanceChoice.h"
#include "core/PowerAssertionManager.h"
#include "core/PowerMode.h"
#include "core/PresentationAppearancePreference.h"
#include "core/ReversibleSystemStateManager.h"
#include "core/SharedModeVisualOwnership.h"

#include <QCoroTask>
#include <QStringList>

#include <memory>
#include <optional>
#include <variant>

namespace zorvik {

// Applies and undoes one work mode's bundle of changes — hide the desktop icons, force light or
// dark, keep the screen on — and routes the user's manual changes of those settings while the mode
// is on, so that ending the mode never undoes what the user decided afterwards.
//
// Two configurations. Shared (an ownership object and an owner given): the controller only
// registers or withdraws its owner's request and the shared ownership decides what the system
// shows. Standalone: the controller changes the system state itself and remembers which changes
// it made, so it undoes exactly those.
//
// Undo operations return one line per failed step ("隱藏桌面圖示：", "深色／淺色模式：",
// "螢幕保持亮著：" and the failure's text); a failed step keeps what is needed to retry it, and
// retrying is calling exit() again. Main thread only.
class PresentationModeController {
public:
    PresentationModeController(std::shared_ptr<PowerAssertionManager> power,
                               std::shared_ptr<ReversibleSystemStateManager> systemState,
                               std::shared_ptr<SharedModeVisualOwnership> shared = nullptr,
                               std::optional<WorkModeVisualOwner> owner = std::nullopt);
    PresentationModeController(const PresentationModeController&) = delete;
    PresentationModeController& operator=(const PresentationModeController&) = delete;

    // Applies the mode; does nothing while isActive(). Throws the first failure, or, when undoing
    // the part already applied failed too, a SystemStateFailure carrying both.
    QCoro::Task<> enter(PresentationAppearancePreference appearance, bool hideDesktop, bool keepScreenOn);
    // Undoes the mode; empty when everything is back.
    QCoro::Task<QStringList> exit();

    // The user's manual switches while the mode may hold the setting. They throw the
    // collaborator's failure unchanged.
    QCoro::Task<> manualToggle(PowerMode mode);
    QCoro::Task<> manualToggleHideDesktop();
    QCoro::Task<> manualSetAppearance(AppearanceChoice choice);
    QCoro::Task<> manualRestoreAppearance();

    bool isShared() const { return shared_ && sharedOwner_; }
    bool isActive() const { return isActive_; }
    // Shared configuration only: undoing failed and must be retried.
    bool needsRecovery() const { return needsRecovery_; }
    // When undoing, leave alone what the user changed meanwhile.
    bool respectsExternalChanges() const { return respectsExternalChanges_; }
    void setRespectsExternalChanges(bool respects) { respectsExternalChanges_ = respects; }

private:
    // How to undo this controller's appearance override (standalone): re-apply the user's manual
    // override that was in force before, or put back the appearance found before any override.
    struct ReinstateManualOverride {
        AppearanceChoice choice;
    };
    struct RestoreSystemSnapshot {};
    using AppearanceRestore = std::variant<ReinstateManualOverride, RestoreSystemSnapshot>;

    QCoro::Task<> enterShared(PresentationAppearancePreference appearance, bool hideDesktop,
                              bool keepScreenOn);
    QCoro::Task<> enterStandalone(PresentationAppearancePreference appearance, bool hideDesktop,
                                  bool keepScreenOn);
    QCoro::Task<QStringList> exitShared();
    QCoro::Task<QStringList> restoreOwnedChanges();
    // The two visual undo steps of restoreOwnedChanges().
    QCoro::Task<> restoreOwnedDesktop(bool respecting);
    QCoro::Task<> restoreOwnedAppearance(bool respecting);
    QCoro::Task<> relinquishAppearance();
    bool isPresentationOwner() const { return sharedOwner_ == WorkModeVisualOwner::presentation; }

    std::shared_ptr<PowerAssertionManager> power_;
    std::shared_ptr<ReversibleSystemStateManager> systemState_;
    std::shared_ptr<SharedModeVisualOwnership> shared_;
    std::optional<WorkModeVisualOwner> sharedOwner_;
    bool ownsDesktop_ = false;
    bool ownsKeepScreenOn_ = false;
    std::optional<AppearanceRestore> appearanceRestore_;
    bool respectsExternalChanges_ = false;
    bool applyFailed_ = false;
    bool isActive_ = false;
    bool needsRecovery_ = false;
};

} // namespace zorvik
