// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/SystemStateBackends.h"

#include <QCoroTask>

namespace zorvik {

// How one desktop shows or hides its icons. Every operation is a task whose waits are bounded and
// throws SystemStateFailure; the caller keeps the strategy alive until the task has ended.
class DesktopIconsStrategy {
public:
    virtual ~DesktopIconsStrategy() = default;
    virtual QCoro::Task<bool> iconsVisible() = 0;
    virtual QCoro::Task<> setIconsVisible(bool visible) = 0;
    // As DesktopStateBackend's: for a desktop whose setting says more than shown or hidden.
    virtual QCoro::Task<DesktopIconsSnapshot> capture() { co_return DesktopIconsSnapshot(); }
    virtual QCoro::Task<> restore(DesktopIconsSnapshot snapshot, bool visible) {
        (void)snapshot;
        co_await setIconsVisible(visible);
    }
};

} // namespace zorvik
