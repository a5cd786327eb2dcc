// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>

namespace zorvik {

// Seconds from an arbitrary origin; only differences matter.
using Clock = std::function<double()>;

// Seconds the system has been running, not counting suspend.
double systemUptimeSeconds();
// Seconds that keep counting through suspend.
double continuousTimeSeconds();

} // namespace zorvik
