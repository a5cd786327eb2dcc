// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace zorvik::platform {

// Seconds the system has been running, not counting suspend (CLOCK_MONOTONIC).
double systemUptimeSeconds();
// Seconds that keep counting through suspend (CLOCK_BOOTTIME).
double continuousTimeSeconds();

} // namespace zorvik::platform
