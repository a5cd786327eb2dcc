// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QtGlobal>

#include <chrono>
#include <cstdio>

namespace zorvik {

// Timing lines for bench/idle, written to standard error only when ZORVIK_PANEL_TRACE is set:
// "Zorvik panel trace: EVENT monotonic_ns=… realtime_us=…". The monotonic stamp compares lines of
// one process; the wall-clock one compares them with a stamp the benchmark took before its click.
// An open that makes the panel writes the stages in between too: "library-loaded", "engine-made"
// (the window and its QML engine), "scene-made" (the items from the compiled QML) and
// "show-requested", before "shown" at its first frame.
inline bool panelTraceEnabled() {
    static const bool enabled = !qEnvironmentVariableIsEmpty("ZORVIK_PANEL_TRACE");
    return enabled;
}

inline void panelTrace(const char* event) {
    if (!panelTraceEnabled())
        return;
    using namespace std::chrono;
    const auto monotonic = duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count();
    const auto wall = duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
    std::fprintf(stderr, "Zorvik panel trace: %s monotonic_ns=%lld realtime_us=%lld\n", event,
                 static_cast<long long>(monotonic), static_cast<long long>(wall));
    std::fflush(stderr);
}

} // namespace zorvik
