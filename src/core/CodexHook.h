// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/AgentLifecycle.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace zorvik {

// One hook event of the Codex agent. Keys other than these are ignored.
struct CodexHookEvent {
    QString sessionID;             // "session_id", required
    std::optional<QString> turnID; // "turn_id"; kept, but it means nothing for the session's state
    QString name;                  // "hook_event_name", required

    bool operator==(const CodexHookEvent&) const = default;

    // Nothing when the payload is malformed: not one JSON object, a required key missing or null, or
    // a read key holding the wrong JSON type.
    static std::optional<CodexHookEvent> decode(const QByteArray& payload);
};

// What a Codex hook event means for its session; stateless. Codex events never set an outcome, and
// a Stop ends the activity at once.
struct CodexLifecycleReducer {
    static std::optional<AgentLifecycleTransition> transition(const CodexHookEvent& event);
};

// The channel over which a hook relay would hand Codex payloads over; nothing in Zorvik posts or
// listens on it yet.
struct CodexHookTransport {
    static inline const QString notificationName = QStringLiteral("com.zorvik.macutility.codex-hook-v1");
    static inline const QString payloadKey = QStringLiteral("payload");
};

} // namespace zorvik
