#pragma once

#include "FakeAssertionBackend.h"
#include "FakeShellPlatform.h"
#include "shell/AppDelegate.h"

#include <memory>

namespace zorvik::testing {

// A shell over a store on the fake assertion backend, with the desktop replaced by a recorder.
struct ShellFixture {
    FakeAssertionBackend::State backend;
    std::shared_ptr<PowerAssertionManager> power =
        std::make_shared<PowerAssertionManager>(std::make_unique<FakeAssertionBackend>(backend));
    FakeShellPlatform platform;
    AppDelegate shell{platform,
                      std::make_unique<StateStore>(power, std::nullopt, ProductCapabilities::free())};
};

} // namespace zorvik::testing
