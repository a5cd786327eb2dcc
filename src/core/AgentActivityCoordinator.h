// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/AgentLifecycle.h"
#include "core/AgentLifecycleRegistry.h"

#include <QList>

namespace zorvik {

// What all tracked agent sessions amount to at one moment.
struct AgentActivitySnapshot {
    AgentActivityMap sessionActivities;
    // Every session the registry knows (with an activity, an outcome or both), `unknown` where it
    // has no outcome.
    AgentOutcomeMap sessionOutcomes;
    int workingSessionCount = 0;
    // Claude before Codex, each in ascending session id (code-point) order.
    QList<AgentLifecycleIdentity> needsAttentionSessions;

    bool anyActiveWork() const { return workingSessionCount > 0; }
    int needsAttentionCount() const { return static_cast<int>(needsAttentionSessions.size()); }

    bool operator==(const AgentActivitySnapshot&) const = default;
};

// Condenses the registry into a snapshot, afresh on each call. Copies share the one registry, which
// must outlive them.
class AgentActivityCoordinator {
public:
    explicit AgentActivityCoordinator(const AgentLifecycleRegistry& registry) : registry_(&registry) {}

    const AgentLifecycleRegistry& registry() const { return *registry_; }
    AgentActivitySnapshot snapshot() const;

private:
    const AgentLifecycleRegistry* registry_;
};

} // namespace zorvik
