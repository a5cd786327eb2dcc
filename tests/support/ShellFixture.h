#pragma once

#include "FakeShellPlatform.h"
#include "StoreFixture.h"
#include "shell/AppDelegate.h"

#include <memory>

namespace zorvik::testing {

// A shell over a store on fake backends, with the desktop replaced by a recorder.
struct ShellFixture {
    StoreParts parts;
    FakeAssertionBackend::State& backend = parts.backend;
    std::shared_ptr<PowerAssertionManager> power = parts.power;
    FakeShellPlatform platform;
    AppDelegate shell{platform, parts.makeStore()};
};

} // namespace zorvik::testing
