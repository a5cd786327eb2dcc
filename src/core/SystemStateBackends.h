// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/AppearanceChoice.h"

#include <QCoroTask>
#include <QJsonObject>

#include <functional>

namespace zorvik {

// Called on the main thread when the desktop says a setting may have changed, by whoever changed
// it (Zorvik included): the listener reads the setting again rather than trusting the call.
using SystemStateChanged = std::function<void()>;

// The desktop's own record of how it showed its icons (an XFCE icon style, or that the setting was
// absent), opaque to everyone but the backend that took it. It goes into the recovery journal as it
// is, so it holds JSON values only.
using DesktopIconsSnapshot = QJsonObject;

// Whether the desktop shows its icons. Every operation asks another process (a D-Bus service, a
// tool), so each is a task on the main thread whose waits are bounded; the caller keeps the backend
// alive until the task has ended. Every operation throws SystemStateFailure through its task.
// Arguments are taken by value: a task outlives the caller's expression.
class DesktopStateBackend {
public:
    virtual ~DesktopStateBackend() = default;
    virtual QCoro::Task<bool> desktopIconsAreVisible() = 0;
    // true = icons shown.
    virtual QCoro::Task<> setDesktopIconsVisible(bool visible) = 0;
    // The current values, for restoreDesktopIcons(); empty where the backend keeps none.
    virtual QCoro::Task<DesktopIconsSnapshot> captureDesktopIcons() { co_return DesktopIconsSnapshot(); }
    // Puts back what `snapshot` holds; an empty snapshot falls back to `visible`.
    virtual QCoro::Task<> restoreDesktopIcons(DesktopIconsSnapshot snapshot, bool visible) {
        (void)snapshot;
        co_await setDesktopIconsVisible(visible);
    }
    // Starts telling `changed` about changes of the setting until replaced (an empty function
    // stops). A backend whose desktop sends no notifications ignores it.
    virtual void watchChanges(SystemStateChanged changed) { (void)changed; }
};

// The desktop's own record of its appearance settings, opaque to everyone but the backend that
// took it: what it takes to put back exactly the values found (GNOME's three-state color-scheme
// rather than just "light", a GTK theme name, a KDE color scheme). It goes into the recovery
// journal as it is, so it holds JSON values only.
using AppearanceSnapshot = QJsonObject;

// The system's light or dark appearance. As DesktopStateBackend: every operation is a bounded task
// that throws SystemStateFailure.
class AppearanceStateBackend {
public:
    virtual ~AppearanceStateBackend() = default;
    virtual QCoro::Task<AppearanceChoice> currentAppearance() = 0;
    virtual QCoro::Task<> setAppearance(AppearanceChoice choice) = 0;

    // The current values, for restoreAppearance(); empty where the backend keeps none.
    virtual QCoro::Task<AppearanceSnapshot> captureAppearance() { co_return AppearanceSnapshot(); }
    // Puts back what `snapshot` holds. An empty snapshot (taken by a backend that keeps none, or
    // read from a journal written before snapshots were kept) falls back to `choice`.
    virtual QCoro::Task<> restoreAppearance(AppearanceSnapshot snapshot, AppearanceChoice choice) {
        (void)snapshot;
        co_await setAppearance(choice);
    }
    // As DesktopStateBackend::watchChanges.
    virtual void watchChanges(SystemStateChanged changed) { (void)changed; }
};

} // namespace zorvik
