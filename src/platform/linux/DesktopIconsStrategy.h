// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/SystemStateBackends.h"

namespace zorvik {

// How one desktop shows or hides its icons. Every operation throws SystemStateFailure.
class DesktopIconsStrategy {
public:
    virtual ~DesktopIconsStrategy() = default;
    virtual bool iconsVisible() = 0;
    virtual void setIconsVisible(bool visible) = 0;
    // As DesktopStateBackend's: for a desktop whose setting says more than shown or hidden.
    virtual DesktopIconsSnapshot capture() { return {}; }
    virtual void restore(const DesktopIconsSnapshot& snapshot, bool visible) {
        (void)snapshot;
        setIconsVisible(visible);
    }
};

} // namespace zorvik
