// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/AgentActivityCoordinator.h"

namespace zorvik {

AgentActivitySnapshot AgentActivityCoordinator::snapshot() const {
    AgentActivitySnapshot snapshot;
    snapshot.sessionActivities = registry_->sessionActivities();
    snapshot.sessionOutcomes = registry_->sessionOutcomes();
    for (const auto& [identity, state] : snapshot.sessionActivities) {
        // try_emplace keeps a stored outcome and fills in `unknown` for the rest.
        snapshot.sessionOutcomes.try_emplace(identity, AgentOutcomeState::unknown);
        if (state == AgentActivityState::working)
            ++snapshot.workingSessionCount;
        // The map is ordered by identity (provider's text form, then code-point order of the id),
        // so the list comes out sorted.
        if (state == AgentActivityState::needsAttention)
            snapshot.needsAttentionSessions.append(identity);
    }
    return snapshot;
}

} // namespace zorvik
