// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/AgentLifecycle.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace zorvik {

// One hook event of Claude's command-line agent, read from the JSON object the agent hands its
// hooks. Keys other than these are ignored.
struct ClaudeHookEvent {
    QString sessionID;                          // "session_id", required
    QString name;                               // "hook_event_name", required
    std::optional<QString> notificationType;    // "notification_type"
    std::optional<quint64> backgroundTaskCount; // "backgroundTaskCount", else "background_tasks"' length

    bool operator==(const ClaudeHookEvent&) const = default;

    // Nothing when the payload is malformed: not one JSON object, a required key missing or null, or
    // any read key holding the wrong JSON type. The array of background tasks is only looked at
    // when no explicit count is given.
    static std::optional<ClaudeHookEvent> decode(const QByteArray& payload);
};

// What a Claude hook event means for its session; stateless.
struct ClaudeLifecycleReducer {
    // Nothing for event names it does not know (compared case-sensitively) and for events that say
    // nothing new: a Notification other than a permission prompt or a request for input, or a Stop
    // while background tasks still run or their number is unknown.
    static std::optional<AgentLifecycleTransition> transition(const ClaudeHookEvent& event);
};

// The channel over which a hook relay would hand Claude payloads over: the notification's name and
// the key of its user information that carries the payload. Nothing in Zorvik posts or listens on
// it yet.
struct ClaudeHookTransport {
    static inline const QString notificationName = QStringLiteral("com.zorvik.macutility.claude-hook-v1");
    static inline const QString payloadKey = QStringLiteral("payload");
};

} // namespace zorvik
