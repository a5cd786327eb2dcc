// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace zorvik {

// Build-time feature switches the store is built with.
struct ProductCapabilities {
    bool screenshotCleanup = false;
    bool agentLifecycle = false;
    bool agentAway = false;
    // Read by nothing; takes part in equality only.
    bool experimentalClosedLid = false;

    bool operator==(const ProductCapabilities&) const = default;

    static constexpr ProductCapabilities free() { return {false, false, false, false}; }
    static constexpr ProductCapabilities internalResearch() { return {true, true, true, false}; }
};

} // namespace zorvik
