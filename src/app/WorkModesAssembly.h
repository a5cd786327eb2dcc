// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/PersistentSettingRecovery.h"
#include "core/StateStore.h"
#include "core/UserDefaults.h"
#include "shell/AppDelegate.h"

#include <memory>

namespace zorvik {

class SystemLog;

// The work modes as Zorvik assembles them over the platform's backends, for the application and
// for the scripted stand-in its end-to-end tests drive.
struct WorkModesAssembly {
    // The standard preferences, loaded (a load failure is logged) and with the legacy cafe preset
    // moved over.
    std::shared_ptr<UserDefaults> defaults;
    std::shared_ptr<PersistentSettingRecovery> recovery;
    std::unique_ptr<StateStore> store;
    // The journal's leftovers are put back through backends of their own, not the store's.
    RecoveryBackendFactory recoveryBackends;
};

WorkModesAssembly assembleWorkModes(SystemLog& log);

} // namespace zorvik
