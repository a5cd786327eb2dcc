// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/AgentLifecycle.h"

#include <QMap>

namespace zorvik {

// The activity and the last outcome of every agent session seen since start-up, in memory only.
// The two halves are independent: a transition that carries only an activity leaves the outcome
// alone, so a session keeps "completed" while it works on its next turn. Nothing is forgotten
// except through remove(). Main thread only.
class AgentLifecycleRegistry {
public:
    AgentLifecycleRegistry() = default;

    AgentActivityMap sessionActivities() const { return activities_; }
    // Only stored outcomes; a session without one is not listed.
    AgentOutcomeMap sessionOutcomes() const { return outcomes_; }

    // Records the transition; returns it when at least one stored value changed, else nothing.
    std::optional<AgentLifecycleTransition> apply(const AgentLifecycleTransition& transition,
                                                  const AgentLifecycleIdentity& identity);
    void remove(const AgentLifecycleIdentity& identity);

    // Session id → activity, for one provider's sessions.
    QMap<QString, AgentActivityState> activities(AgentProvider provider) const;
    // The stored outcome, `unknown` when there is none.
    AgentOutcomeState outcome(const AgentLifecycleIdentity& identity) const;

    // Counted afresh on every call: only `working` counts.
    int workingSessionCount() const;
    int workingSessionCount(AgentProvider provider) const;

private:
    AgentActivityMap activities_;
    AgentOutcomeMap outcomes_;
};

} // namespace zorvik
