// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "FakeAssertionBackend.h"
#include "FakeLowPowerBackend.h"
#include "FakePrivacyScreenBackend.h"
#include "FakeSystemStateBackends.h"
#include "core/InMemoryUserDefaults.h"
#include "core/StateStore.h"

#include <memory>
#include <optional>

namespace zorvik::testing {

// Everything a store is built over, as fakes the test keeps hold of: desktop, appearance and audio
// output in `system`, holds in `backend`, lock requests in `screen`, the preset's domain in
// `defaults`. Nothing is journaled.
struct StoreParts {
    FakeSystem system;
    FakeAssertionBackend::State backend;
    LowPowerSnapshot lowPowerState;
    std::shared_ptr<FakePrivacyScreenBackend::State> screen =
        std::make_shared<FakePrivacyScreenBackend::State>();
    std::shared_ptr<InMemoryUserDefaults> defaults = std::make_shared<InMemoryUserDefaults>();
    std::shared_ptr<PowerAssertionManager> power =
        std::make_shared<PowerAssertionManager>(std::make_unique<FakeAssertionBackend>(backend));
    std::shared_ptr<ReversibleSystemStateManager> systemState =
        std::make_shared<ReversibleSystemStateManager>(std::make_unique<FakeDesktopBackend>(system),
                                                       std::make_unique<FakeAppearanceBackend>(system),
                                                       nullptr);
    std::shared_ptr<CafeMuteController> cafeMute =
        std::make_shared<CafeMuteController>(std::make_unique<FakeOutputMuteBackend>(system), nullptr);
    std::shared_ptr<LowPowerModeController> lowPower =
        std::make_shared<LowPowerModeController>(std::make_unique<FakeLowPowerBackend>(lowPowerState));

    // Without clocks, time stands still.
    std::unique_ptr<StateStore> makeStore(ProductCapabilities capabilities = ProductCapabilities::free(),
                                          WorkModeClocks clocks = Clock([] { return 1000.0; }),
                                          ScreenshotServices screenshots = {}) {
        return std::make_unique<StateStore>(power, systemState, std::move(clocks), defaults, cafeMute,
                                            lowPower, std::make_unique<FakePrivacyScreenBackend>(screen),
                                            capabilities, SystemWords::macOS(), std::move(screenshots));
    }
};

} // namespace zorvik::testing
