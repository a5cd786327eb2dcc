// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/SystemClock.h"

#include <time.h>

namespace zorvik::platform {

namespace {
double secondsOf(clockid_t clock) {
    timespec now{};
    clock_gettime(clock, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}
} // namespace

// CLOCK_MONOTONIC stops while the machine is suspended; CLOCK_BOOTTIME does not.
double systemUptimeSeconds() {
    return secondsOf(CLOCK_MONOTONIC);
}

double continuousTimeSeconds() {
    return secondsOf(CLOCK_BOOTTIME);
}

} // namespace zorvik::platform
