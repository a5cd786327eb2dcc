// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/ClaudeHook.h"

#include "core/AgentHookPayload.h"

namespace zorvik {

// A read that finds the payload malformed throws read::Malformed, and the catch below turns it
// into nothing, so one bad key drops the whole event rather than leaving it half filled.
std::optional<ClaudeHookEvent> ClaudeHookEvent::decode(const QByteArray& payload) {
    namespace read = hookpayload;
    try {
        const QJsonObject object = read::object(payload);
        ClaudeHookEvent event;
        event.sessionID = read::requiredString(object, QStringLiteral("session_id"));
        event.name = read::requiredString(object, QStringLiteral("hook_event_name"));
        event.notificationType = read::optionalString(object, QStringLiteral("notification_type"));
        event.backgroundTaskCount =
            read::optionalCount(payload, object, QStringLiteral("backgroundTaskCount"));
        // The array's length is used only when no explicit count was read. For example, no
        // "backgroundTaskCount" and "background_tasks": [a, b] gives 2, while a count of 0 next to
        // a non-empty array stays 0.
        if (!event.backgroundTaskCount) {
            if (const std::optional<qint64> length =
                    read::optionalArrayLength(object, QStringLiteral("background_tasks")))
                event.backgroundTaskCount = quint64(*length);
        }
        return event;
    } catch (const read::Malformed&) {
        return std::nullopt;
    }
}

// The name decides first and each branch returns, so only Notification looks at notificationType
// and only Stop looks at backgroundTaskCount.
std::optional<AgentLifecycleTransition> ClaudeLifecycleReducer::transition(const ClaudeHookEvent& event) {
    using Activity = AgentActivityState;
    using Outcome = AgentOutcomeState;
    const QString& name = event.name;
    // Every name here means a turn is under way, a failed tool call included, so each sets working
    // and leaves the outcome empty.
    if (name == QLatin1String("SessionStart") || name == QLatin1String("UserPromptSubmit") ||
        name == QLatin1String("PreToolUse") || name == QLatin1String("PostToolUse") ||
        name == QLatin1String("PostToolUseFailure"))
        return AgentLifecycleTransition{Activity::working, std::nullopt};
    if (name == QLatin1String("PermissionRequest") || name == QLatin1String("Elicitation"))
        return AgentLifecycleTransition{Activity::needsAttention, std::nullopt};
    // A missing notificationType compares unequal to both strings, so a bare Notification yields
    // nothing.
    if (name == QLatin1String("Notification")) {
        if (event.notificationType == QLatin1String("permission_prompt") ||
            event.notificationType == QLatin1String("agent_needs_input"))
            return AgentLifecycleTransition{Activity::needsAttention, std::nullopt};
        return std::nullopt;
    }
    if (name == QLatin1String("Stop")) {
        // A turn with background tasks still running has not finished; the session keeps working
        // until a later event says otherwise.
        if (event.backgroundTaskCount == 0)
            return AgentLifecycleTransition{Activity::inactive, Outcome::completed};
        // Reached for a positive count and also for no count at all, because an empty optional
        // never equals 0. For example, a count of 2 gives nothing, and a count of 0 gives inactive
        // and completed.
        return std::nullopt;
    }
    // Of the ending events only Stop and StopFailure carry an outcome; SessionEnd only makes the
    // session inactive.
    if (name == QLatin1String("StopFailure"))
        return AgentLifecycleTransition{Activity::inactive, Outcome::failed};
    if (name == QLatin1String("SessionEnd"))
        return AgentLifecycleTransition{Activity::inactive, std::nullopt};
    return std::nullopt;
}

} // namespace zorvik
