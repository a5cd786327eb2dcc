// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <utility>

namespace zorvik {

// Seconds from an arbitrary origin; only differences matter.
using Clock = std::function<double()>;

// The two clocks the work modes run on. Reading them is the platform's business, so they are
// handed in: `uptime` stops while the machine is suspended (agent timing), `continuous` keeps
// counting through a suspend (cafe mode, so that 60 minutes end 60 minutes of wall time later).
// A test gives one clock for both.
struct WorkModeClocks {
    WorkModeClocks(Clock both) : uptime(both), continuous(std::move(both)) {}
    WorkModeClocks(Clock uptime, Clock continuous)
        : uptime(std::move(uptime)), continuous(std::move(continuous)) {}

    Clock uptime;
    Clock continuous;
};

} // namespace zorvik
