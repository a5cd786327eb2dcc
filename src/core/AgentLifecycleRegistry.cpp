// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/AgentLifecycleRegistry.h"

#include "core/MainThread.h"

namespace zorvik {

namespace {

// Stores `value` under `key` unless it is already there; true when the map changed.
template <typename Map, typename Value>
bool store(Map& map, const AgentLifecycleIdentity& key, const std::optional<Value>& value) {
    // An absent half of a transition leaves that map untouched and counts as no change, so a
    // transition with neither half always returns nothing from apply.
    if (!value)
        return false;
    auto found = map.find(key);
    // A value equal to the stored one is not a change: applying {working} twice to one session
    // returns the transition the first time and nothing the second.
    if (found != map.end() && found->second == *value)
        return false;
    map.insert_or_assign(key, *value);
    return true;
}

} // namespace

std::optional<AgentLifecycleTransition>
AgentLifecycleRegistry::apply(const AgentLifecycleTransition& transition,
                              const AgentLifecycleIdentity& identity) {
    assertMainThread("AgentLifecycleRegistry::apply");
    // Both halves are stored, even when the first one already changed something.
    const bool activityChanged = store(activities_, identity, transition.activity);
    const bool outcomeChanged = store(outcomes_, identity, transition.outcome);
    // The whole input transition is returned, including a half that matched what was already
    // stored, not only the part that changed.
    if (activityChanged || outcomeChanged)
        return transition;
    return std::nullopt;
}

void AgentLifecycleRegistry::remove(const AgentLifecycleIdentity& identity) {
    assertMainThread("AgentLifecycleRegistry::remove");
    // Both halves go together; erasing a key that is not present does nothing, so removing an
    // unknown session is harmless.
    activities_.erase(identity);
    outcomes_.erase(identity);
}

QMap<QString, AgentActivityState> AgentLifecycleRegistry::activities(AgentProvider provider) const {
    QMap<QString, AgentActivityState> result;
    // Within one provider session ids are unique keys, so dropping the provider from the key never
    // makes two entries collide in the QMap.
    for (const auto& [identity, state] : activities_) {
        if (identity.provider == provider)
            result.insert(identity.sessionID, state);
    }
    return result;
}

AgentOutcomeState AgentLifecycleRegistry::outcome(const AgentLifecycleIdentity& identity) const {
    const auto found = outcomes_.find(identity);
    return found == outcomes_.end() ? AgentOutcomeState::unknown : found->second;
}

int AgentLifecycleRegistry::workingSessionCount() const {
    int count = 0;
    // Each call walks every stored session; needsAttention and inactive sessions add nothing.
    for (const auto& entry : activities_)
        count += entry.second == AgentActivityState::working ? 1 : 0;
    return count;
}

int AgentLifecycleRegistry::workingSessionCount(AgentProvider provider) const {
    int count = 0;
    for (const auto& [identity, state] : activities_)
        count += identity.provider == provider && state == AgentActivityState::working ? 1 : 0;
    return count;
}

} // namespace zorvik
