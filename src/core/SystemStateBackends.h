#pragma once

#include "AppearanceChoice.h"

namespace zorvik {

// Whether the desktop shows its icons. Both operations throw SystemStateFailure.
class DesktopStateBackend {
public:
    virtual ~DesktopStateBackend() = default;
    virtual bool desktopIconsAreVisible() = 0;
    // true = icons shown.
    virtual void setDesktopIconsVisible(bool visible) = 0;
};

// The system's light or dark appearance. Both operations throw SystemStateFailure.
class AppearanceStateBackend {
public:
    virtual ~AppearanceStateBackend() = default;
    virtual AppearanceChoice currentAppearance() = 0;
    virtual void setAppearance(AppearanceChoice choice) = 0;
};

} // namespace zorvik
