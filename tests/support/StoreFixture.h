// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "FakeAssertionBackend.h"
#include "FakeLowPowerBackend.h"
#include "FakePrivacyScreenBackend.h"
#include "FakeSystemStateBackends.h"
#include "core/CafeWorkController.h"
#include "core/InMemoryUserDefaults.h"
#include "core/PersistentSettingRecovery.h"
#include "core/PresentationModeController.h"
#include "core/SharedModeVisualOwnership.h"
#include "core/StateStore.h"
#include "core/SystemClock.h"

#include <QTemporaryDir>

#include <memory>
#include <optional>

namespace zorvik::testing {

// Seconds on the work modes' clocks. Time stands still until the test moves `now`, forward only.
// Every test starts at `origin`, so a deadline reads the same in every test; one that needs
// another start says why.
struct FakeClock {
    static constexpr double origin = 1000;

    FakeClock() = default;
    FakeClock(const FakeClock&) = delete;
    FakeClock& operator=(const FakeClock&) = delete;

    double now = origin;
    // Reads `now`; whatever holds it must not outlive this object.
    const Clock clock = [this] { return now; };
};

// How a work mode changes what the user sees: by itself, or as an owner registered with the shared
// visual ownership, as the store builds presentation and cafe mode.
enum class Visuals { standalone, shared };

// What the work modes stand on, as real managers over fakes the test keeps hold of: desktop,
// appearance and audio output in `system`, holds in `backend`, lock requests (completed by the
// test) in `screen`, and a clock. Journaled, the changes are recorded in a temporary folder;
// otherwise nothing is.
struct ModeParts : FakeClock {
    enum class Journal { none, temporary };

    explicit ModeParts(Journal kept = Journal::none)
        : folder(kept == Journal::temporary ? std::make_unique<QTemporaryDir>() : nullptr),
          journal(folder ? std::make_shared<PersistentSettingRecovery>(
                               folder->filePath(QStringLiteral("journal.json")))
                         : nullptr) {}

    // The holds' calls also go into the system's log, so one list shows the order of power and
    // setting changes.
    void recordPower() { backend.log = &system.writes; }

    // What the user sees, e.g. "icons=1 light".
    QString visuals() const {
        return QStringLiteral("icons=%1 %2").arg(int(system.iconsVisible)).arg(rawValue(system.appearance));
    }

    // A presentation controller of `owner`; standalone it changes the system itself.
    std::unique_ptr<PresentationModeController>
    presentationMode(Visuals visuals, WorkModeVisualOwner owner = WorkModeVisualOwner::presentation) {
        if (visuals == Visuals::standalone)
            return std::make_unique<PresentationModeController>(power, systemState);
        return std::make_unique<PresentationModeController>(power, systemState, shared, owner);
    }

    // Cafe mode with its visual changes standalone, or registered as the cafe owner.
    std::unique_ptr<CafeWorkController> cafeWork(Visuals visuals, std::shared_ptr<CafeMuteController> mute) {
        if (visuals == Visuals::standalone)
            return std::make_unique<CafeWorkController>(power, systemState, std::move(mute));
        return std::make_unique<CafeWorkController>(power, std::move(mute),
                                                    presentationMode(visuals, WorkModeVisualOwner::cafe));
    }

    std::unique_ptr<QTemporaryDir> folder;
    FakeSystem system;
    FakeAssertionBackend::State backend;
    std::shared_ptr<PersistentSettingRecovery> journal;
    std::shared_ptr<PowerAssertionManager> power =
        std::make_shared<PowerAssertionManager>(std::make_unique<FakeAssertionBackend>(backend));
    std::shared_ptr<ReversibleSystemStateManager> systemState =
        std::make_shared<ReversibleSystemStateManager>(std::make_unique<FakeDesktopBackend>(system),
                                                       std::make_unique<FakeAppearanceBackend>(system),
                                                       journal);
    std::shared_ptr<SharedModeVisualOwnership> shared =
        std::make_shared<SharedModeVisualOwnership>(systemState);
    std::shared_ptr<FakePrivacyScreenBackend::State> screen =
        std::make_shared<FakePrivacyScreenBackend::State>();
};

// Everything a store is built over: the mode parts unjournaled, plus the preset's domain in
// `defaults`, the output the cafe mutes and low power.
struct StoreParts : ModeParts {
    LowPowerSnapshot lowPowerState;
    std::shared_ptr<InMemoryUserDefaults> defaults = std::make_shared<InMemoryUserDefaults>();
    std::shared_ptr<CafeMuteController> cafeMute =
        std::make_shared<CafeMuteController>(std::make_unique<FakeOutputMuteBackend>(system), nullptr);
    std::shared_ptr<LowPowerModeController> lowPower =
        std::make_shared<LowPowerModeController>(std::make_unique<FakeLowPowerBackend>(lowPowerState));

    // On the parts' clock.
    std::unique_ptr<StateStore> makeStore(ProductCapabilities capabilities = ProductCapabilities::free()) {
        return makeStore(capabilities, clock);
    }

    std::unique_ptr<StateStore> makeStore(ProductCapabilities capabilities, WorkModeClocks clocks,
                                          ScreenshotServices screenshots = {}) {
        return std::make_unique<StateStore>(power, systemState, std::move(clocks), defaults, cafeMute,
                                            lowPower, std::make_unique<FakePrivacyScreenBackend>(screen),
                                            capabilities, SystemWords::macOS(), std::move(screenshots));
    }
};

} // namespace zorvik::testing
