// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/AppearanceChoice.h"
#include "core/PersistentSettingRecovery.h"
#include "core/SystemStateBackends.h"

#include <QCoroTask>
#include <QStringList>

#include <memory>
#include <optional>

namespace zorvik {

// The one place that overrides desktop-icon visibility and the appearance. It remembers the value
// found before the first override, journals every override before touching the system, and puts
// the setting back either unconditionally or only where nobody changed it meanwhile.
//
// The operations are tasks: the backends wait on the desktop's services. The readers show the
// confirmed state while one is suspended. The caller runs one operation at a time (the store's
// commands run in turn) and keeps the manager alive until the task has ended. Main thread only.
class ReversibleSystemStateManager {
public:
    // Without a journal nothing is journaled.
    ReversibleSystemStateManager(std::unique_ptr<DesktopStateBackend> desktop,
                                 std::unique_ptr<AppearanceStateBackend> appearance,
                                 std::shared_ptr<PersistentSettingRecovery> recovery);

    bool isHideDesktopActive() const { return desktopVisibilityBeforeOverride_.has_value(); }
    bool hasAppearanceSnapshot() const { return appearanceBeforeOverride_.has_value(); }
    const std::optional<AppearanceChoice>& activeAppearanceOverride() const {
        return activeAppearanceOverride_;
    }

    // All of these throw the backend's or the journal's failure.
    QCoro::Task<> setHideDesktop(bool enabled);
    QCoro::Task<> restoreDesktop(bool respectingExternalChanges);
    QCoro::Task<> setAppearanceOverride(AppearanceChoice choice);
    QCoro::Task<> restoreAppearance();
    QCoro::Task<> abandonAppearanceIfExternallyChanged();

    // Reads both settings again and lets go of every override the user (or anyone) undid meanwhile:
    // icons shown again, an appearance other than the one forced. Returns one notice per override
    // let go; a setting that cannot be read is left as it is. Throws the journal's failure.
    QCoro::Task<QStringList> followExternalChanges();
    // Tells `changed` when the desktop reports a change of either setting (see the backends'
    // watchChanges); an empty function stops.
    void watchExternalChanges(const SystemStateChanged& changed);

    // Unconditional final sweep; one line per failure.
    QCoro::Task<QStringList> restoreAll();

private:
    QCoro::Task<> putDesktopBack();
    QCoro::Task<> putAppearanceBack();
    void endDesktopOverride();
    void endAppearanceOverride();

    std::unique_ptr<DesktopStateBackend> desktop_;
    std::unique_ptr<AppearanceStateBackend> appearance_;
    std::shared_ptr<PersistentSettingRecovery> recovery_;
    std::optional<bool> desktopVisibilityBeforeOverride_;
    // The desktop's own values found with desktopVisibilityBeforeOverride_, put back by the backend.
    DesktopIconsSnapshot desktopSnapshotBeforeOverride_;
    std::optional<AppearanceChoice> appearanceBeforeOverride_;
    // The desktop's own values found with appearanceBeforeOverride_, put back by the backend.
    AppearanceSnapshot appearanceSnapshotBeforeOverride_;
    bool appearanceWriteFailed_ = false;
    std::optional<AppearanceChoice> activeAppearanceOverride_;
};

} // namespace zorvik
