// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/WorkModesAssembly.h"

#include "core/CafeMuteController.h"
#include "core/LowPowerModeController.h"
#include "core/PersistentSettingRecovery.h"
#include "core/PowerAssertionManager.h"
#include "core/ProductCapabilities.h"
#include "core/ReversibleSystemStateManager.h"
#include "core/StateStore.h"
#include "core/SystemLog.h"
#include "core/WorkModesPreferenceMigration.h"
#include "platform/PlatformFactory.h"

namespace zorvik {

// Builds in dependency order. The defaults come first because the store and its screenshot
// services share them. The journal comes next because the system-state manager and the cafe mute
// controller both record into it.
WorkModesAssembly assembleWorkModes(SystemLog& log) {
    WorkModesAssembly modes;
    modes.defaults = platform::makeStandardUserDefaults();
    if (const auto loadError = modes.defaults->loadError())
        log.write(QStringLiteral("Zorvik preferences: %@"), *loadError);
    // Runs after the load, so the migration works on the stored preferences. It also runs when the
    // load reported an error.
    WorkModesPreferenceMigration::migrateLegacyCafePreset(*modes.defaults);

    modes.recovery = platform::makeRecoveryJournal();
    // Shared pointers, because the store keeps these managers while the assembly is moved out by
    // value.
    auto systemState = std::make_shared<ReversibleSystemStateManager>(
        platform::makeDesktopStateBackend(), platform::makeAppearanceStateBackend(), modes.recovery);
    auto cafeMute = std::make_shared<CafeMuteController>(platform::makeOutputMuteBackend(), modes.recovery);
    auto power = std::make_shared<PowerAssertionManager>(platform::makeAssertionBackend());
    auto lowPower = std::make_shared<LowPowerModeController>(platform::makeLowPowerBackend());
    modes.store = std::make_unique<StateStore>(
        power, systemState, platform::systemClocks(), modes.defaults, cafeMute, lowPower,
        platform::makePrivacyScreenBackend(), ProductCapabilities::free(), platform::systemWords(),
        ScreenshotServices{modes.defaults, platform::screenshotDesktopFolder(),
                           platform::makeScreenshotFolderBookmarks(), platform::makeScreenshotRecycler()});
    // A factory rather than instances: each call makes fresh desktop, appearance and mute
    // backends, separate from the ones handed to the system-state manager and the cafe mute
    // controller above.
    modes.recoveryBackends = [] {
        return RecoveryBackends{platform::makeDesktopStateBackend(), platform::makeAppearanceStateBackend(),
                                platform::makeOutputMuteBackend()};
    };
    return modes;
}

} // namespace zorvik
