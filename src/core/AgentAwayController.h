// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/AgentActivityCoordinator.h"
#include "core/PowerAssertionManager.h"

#include <QCoroTask>

#include <optional>

namespace zorvik {

// Agent Away: keeps the machine from idle sleep while coding agents work. Turns successive activity
// snapshots into the power manager's Agent Away claim (a keep-working hold), kept for `grace`
// seconds after the last working session and never longer than `maximum` seconds after the feature
// was switched on; after that safety limit the user has to switch it on again.
//
// All times are seconds on one monotonic clock of the caller's choice; the controller reads no
// clock and has no timer, so a deadline that passes takes effect at the next call. A failure of
// the power manager is passed on; what changed before it stays changed, and the next call retries.
// Main thread only.
class AgentAwayController {
public:
    static constexpr double defaultGrace = 45;
    static constexpr double defaultMaximum = 14400;

    // Stops the program unless both values are finite and 0 < grace < maximum: other values are a
    // programming error, the store always passes the defaults.
    explicit AgentAwayController(PowerAssertionManager& power, double grace = defaultGrace,
                                 double maximum = defaultMaximum);
    AgentAwayController(const AgentAwayController&) = delete;
    AgentAwayController& operator=(const AgentAwayController&) = delete;

    double grace() const { return grace_; }
    double maximum() const { return maximum_; }
    bool isEnabled() const { return isEnabled_; }
    // When the claim goes if no session works again; set only while the claim outlives the work.
    std::optional<double> graceDeadline() const { return graceDeadline_; }
    // When the feature switches itself off.
    std::optional<double> maximumDeadline() const { return maximumDeadline_; }
    // The safety limit switched the feature off; cleared only by switching it on again.
    bool reachedSafetyLimit() const { return reachedSafetyLimit_; }
    bool hasClaim() const { return power_.hasAgentAwayClaim(); }

    // Switching on while on keeps the safety deadline where it was. Throws PowerFailure.
    QCoro::Task<> setEnabled(bool enabled, AgentActivitySnapshot snapshot, double now);
    // Throws PowerFailure.
    QCoro::Task<> update(AgentActivitySnapshot snapshot, double now);

private:
    PowerAssertionManager& power_;
    double grace_;
    double maximum_;
    bool isEnabled_ = false;
    std::optional<double> graceDeadline_;
    std::optional<double> maximumDeadline_;
    bool reachedSafetyLimit_ = false;
};

} // namespace zorvik
