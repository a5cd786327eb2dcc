#pragma once

#include "core/AssertionBackend.h"
#include "core/LowPowerBackend.h"
#include "core/SystemLog.h"
#include "core/SystemStateBackends.h"
#include "core/UserDefaults.h"
#include "platform/SingleInstance.h"

#include <memory>

// The one place that chooses the operating system's backends.
namespace zorvik::platform {

std::unique_ptr<AssertionBackend> makeAssertionBackend();
std::unique_ptr<SystemLog> makeSystemLog();
// The standard preferences domain of the product: the one object of its file in this process.
std::shared_ptr<UserDefaults> makeStandardUserDefaults();
// One Zorvik per login session, claimed on the session bus.
std::unique_ptr<SingleInstance> makeSingleInstance();
// Desktop icons of the running desktop (XDG_CURRENT_DESKTOP, else what runs on the session bus).
std::unique_ptr<DesktopStateBackend> makeDesktopStateBackend();
// Light or dark appearance.
std::unique_ptr<AppearanceStateBackend> makeAppearanceStateBackend();
// Power source and low-power state.
std::unique_ptr<LowPowerBackend> makeLowPowerBackend();

} // namespace zorvik::platform
