// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/CodexHook.h"

#include "core/AgentHookPayload.h"

namespace zorvik {

std::optional<CodexHookEvent> CodexHookEvent::decode(const QByteArray& payload) {
    namespace read = hookpayload;
    // A wrong JSON type under the optional "turn_id" also throws Malformed, so it discards the
    // event just as a missing required key does.
    try {
        const QJsonObject object = read::object(payload);
        CodexHookEvent event;
        event.sessionID = read::requiredString(object, QStringLiteral("session_id"));
        event.turnID = read::optionalString(object, QStringLiteral("turn_id"));
        event.name = read::requiredString(object, QStringLiteral("hook_event_name"));
        return event;
    } catch (const read::Malformed&) {
        return std::nullopt;
    }
}

std::optional<AgentLifecycleTransition> CodexLifecycleReducer::transition(const CodexHookEvent& event) {
    const QString& name = event.name;
    // Unlike the Claude reducer, this list has no PostToolUseFailure, Elicitation or Notification,
    // so those names fall through to nothing.
    if (name == QLatin1String("SessionStart") || name == QLatin1String("UserPromptSubmit") ||
        name == QLatin1String("PreToolUse") || name == QLatin1String("PostToolUse"))
        return AgentLifecycleTransition{AgentActivityState::working, std::nullopt};
    if (name == QLatin1String("PermissionRequest"))
        return AgentLifecycleTransition{AgentActivityState::needsAttention, std::nullopt};
    // Interrupt ends the activity just as Stop does. No branch here sets an outcome, so every
    // transition leaves it empty.
    if (name == QLatin1String("Stop") || name == QLatin1String("Interrupt") ||
        name == QLatin1String("SessionEnd"))
        return AgentLifecycleTransition{AgentActivityState::inactive, std::nullopt};
    return std::nullopt;
}

} // namespace zorvik
