// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace zorvik {

// How one desktop shows or hides its icons. Both operations throw SystemStateFailure.
class DesktopIconsStrategy {
public:
    virtual ~DesktopIconsStrategy() = default;
    virtual bool iconsVisible() = 0;
    virtual void setIconsVisible(bool visible) = 0;
};

} // namespace zorvik
