// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/AppearanceChoice.h"
#include "core/PersistentSettingRecovery.h"
#include "core/SystemStateBackends.h"

#include <QStringList>

#include <memory>
#include <optional>

namespace zorvik {

// The one place that overrides desktop-icon visibility and the appearance. It remembers the value
// found before the first override, journals every override before touching the system, and puts
// the setting back either unconditionally or only where nobody changed it meanwhile.
// Main thread only.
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
    void setHideDesktop(bool enabled);
    void restoreDesktop(bool respectingExternalChanges);
    void setAppearanceOverride(AppearanceChoice choice);
    void restoreAppearance();
    void abandonAppearanceIfExternallyChanged();

    // Reads both settings again and lets go of every override the user (or anyone) undid meanwhile:
    // icons shown again, an appearance other than the one forced. Returns one notice per override
    // let go; a setting that cannot be read is left as it is. Throws the journal's failure.
    QStringList followExternalChanges();
    // Tells `changed` when the desktop reports a change of either setting (see the backends'
    // watchChanges); an empty function stops.
    void watchExternalChanges(const SystemStateChanged& changed);

    // Unconditional final sweep; one line per failure.
    QStringList restoreAll();

private:
    void putDesktopBack();
    void putAppearanceBack();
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
