#pragma once

#include "core/AssertionBackend.h"
#include "core/SystemLog.h"
#include "core/UserDefaults.h"

#include <memory>

// The one place that chooses the operating system's backends.
namespace zorvik::platform {

std::unique_ptr<AssertionBackend> makeAssertionBackend();
std::unique_ptr<SystemLog> makeSystemLog();
// The standard preferences domain of the product.
std::unique_ptr<UserDefaults> makeStandardUserDefaults();

} // namespace zorvik::platform
