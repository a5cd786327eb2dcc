// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringView>

#include <array>
#include <map>
#include <optional>

namespace zorvik {

// Which coding agent a session belongs to. Every loop over providers follows allAgentProviders.
enum class AgentProvider { claude, codex };

inline constexpr std::array<AgentProvider, 2> allAgentProviders{AgentProvider::claude, AgentProvider::codex};

// What a session is doing now.
enum class AgentActivityState { working, needsAttention, inactive };

// How the last tracked turn of a session ended; `unknown` stands for "no outcome stored".
enum class AgentOutcomeState { completed, failed, interrupted, unknown };

QString rawValue(AgentProvider provider);
std::optional<AgentProvider> agentProviderFromRawValue(const QString& raw);
QString rawValue(AgentActivityState state);
QString rawValue(AgentOutcomeState state);

// What one hook event means for its session. An absent field leaves that part of the session alone.
struct AgentLifecycleTransition {
    std::optional<AgentActivityState> activity;
    std::optional<AgentOutcomeState> outcome;

    bool operator==(const AgentLifecycleTransition&) const = default;
};

// Orders texts by Unicode code point rather than by UTF-16 unit, so that characters beyond the
// basic plane sort after U+E000..U+FFFF as they do everywhere else.
int compareCodePoints(QStringView a, QStringView b);

// The key of one session. The agent's session id is kept verbatim; the same id under two providers
// is two sessions.
struct AgentLifecycleIdentity {
    AgentProvider provider = AgentProvider::claude;
    QString sessionID;

    bool operator==(const AgentLifecycleIdentity&) const = default;
    // Provider first ("claude" before "codex"), then the session id in code-point order.
    bool operator<(const AgentLifecycleIdentity& other) const;

    // {"provider": "claude" | "codex", "sessionID": text}
    QJsonObject toJson() const;
    static std::optional<AgentLifecycleIdentity> fromJson(const QJsonObject& object);
};

size_t qHash(const AgentLifecycleIdentity& identity, size_t seed = 0) noexcept;

// Ordered by identity, so that listings come out in a stable order.
using AgentActivityMap = std::map<AgentLifecycleIdentity, AgentActivityState>;
using AgentOutcomeMap = std::map<AgentLifecycleIdentity, AgentOutcomeState>;

} // namespace zorvik
