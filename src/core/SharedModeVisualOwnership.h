// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/PresentationAppearancePreference.h"
#include "core/ReversibleSystemStateManager.h"

#include <QCoroTask>
#include <QStringList>

#include <map>
#include <memory>
#include <optional>

namespace zorvik {

enum class WorkModeVisualOwner { cafe, presentation };

// Lets cafe mode and presentation mode share desktop and appearance changes: each mode registers
// what it wants, the combined wish is applied through the one system state manager, and when the
// last mode leaves each setting goes back to what it was — the user's own override if there was
// one, else the system's value — unless the user took the setting over meanwhile.
//
// The operations that reach the desktop are tasks; their caller runs one at a time and keeps this
// object alive until the task has ended. Main thread only.
class SharedModeVisualOwnership {
public:
    explicit SharedModeVisualOwnership(std::shared_ptr<ReversibleSystemStateManager> system);

    // Throws the first failure, or a SystemStateFailure when rolling back failed too.
    QCoro::Task<> enter(WorkModeVisualOwner owner, PresentationAppearancePreference appearance,
                        bool hideDesktop);
    // One line when restoring failed (the owner then stays registered for a retry); else empty.
    QCoro::Task<QStringList> exit(WorkModeVisualOwner owner);

    // After the system state manager let go of an override the user undid: a mode that still runs
    // no longer holds that setting, and its end leaves it alone.
    void noteExternalChanges();

    QCoro::Task<> manualToggleDesktop();
    QCoro::Task<> manualSetAppearance(AppearanceChoice choice);
    QCoro::Task<> manualRestoreAppearance();

    bool isRegistered(WorkModeVisualOwner owner) const { return requests_.contains(owner); }
    bool ownsDesktop() const { return ownsDesktop_; }
    bool ownsAppearance() const { return ownsAppearance_; }
    bool desktopTakenOver() const { return desktopTakenOver_; }
    bool appearanceTakenOver() const { return appearanceTakenOver_; }
    ReversibleSystemStateManager& system() const { return *system_; }

private:
    struct Request {
        bool hideDesktop = false;
        std::optional<AppearanceChoice> appearance;
    };

    QCoro::Task<> reconcile();
    QCoro::Task<> giveAppearanceBack();

    std::shared_ptr<ReversibleSystemStateManager> system_;
    std::map<WorkModeVisualOwner, Request> requests_;
    bool ownsDesktop_ = false;
    bool ownsAppearance_ = false;
    std::optional<AppearanceChoice> previousAppearance_;
    bool desktopTakenOver_ = false;
    bool appearanceTakenOver_ = false;
};

} // namespace zorvik
