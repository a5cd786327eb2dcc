// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/AgentLifecycle.h"

#include <QHashFunctions>

namespace zorvik {

// Every provider other than claude gets "codex". These texts are the JSON form and the sort key
// for identities.
QString rawValue(AgentProvider provider) {
    return provider == AgentProvider::claude ? QStringLiteral("claude") : QStringLiteral("codex");
}

// Inverse of rawValue, found by scanning allAgentProviders for an exact, case-sensitive match.
// Unknown text gives nothing.
std::optional<AgentProvider> agentProviderFromRawValue(const QString& raw) {
    for (AgentProvider provider : allAgentProviders) {
        if (rawValue(provider) == raw)
            return provider;
    }
    return std::nullopt;
}

QString rawValue(AgentActivityState state) {
    switch (state) {
    case AgentActivityState::working:
        return QStringLiteral("working");
    case AgentActivityState::needsAttention:
        return QStringLiteral("needs_attention");
    case AgentActivityState::inactive:
        return QStringLiteral("inactive");
    }
    Q_UNREACHABLE();
    return {};
}

QString rawValue(AgentOutcomeState state) {
    switch (state) {
    case AgentOutcomeState::completed:
        return QStringLiteral("completed");
    case AgentOutcomeState::failed:
        return QStringLiteral("failed");
    case AgentOutcomeState::interrupted:
        return QStringLiteral("interrupted");
    case AgentOutcomeState::unknown:
        return QStringLiteral("unknown");
    }
    Q_UNREACHABLE();
    return {};
}

// Returns -1, 0 or 1. Units are compared with surrogates moved above E000..FFFF, and on a common
// prefix the shorter string sorts first. Example: U+FFFD against U+1F600 (units FFFD and D83D)
// compares F7FD with F83D, so U+FFFD comes first, as in code-point order.
int compareCodePoints(QStringView a, QStringView b) {
    const qsizetype length = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < length; ++i) {
        char16_t x = a[i].unicode();
        char16_t y = b[i].unicode();
        if (x == y)
            continue;
        // Surrogates (D800..DFFF) encode code points above FFFF, yet sort below E000..FFFF as UTF-16
        // units. Moving surrogates above and E000..FFFF below restores code-point order; units below
        // D800 are code points already.
        auto fix = [](char16_t unit) -> int {
            // E000..FFFF moves down to D800..F7FF, and D800..DFFF moves up to F800..FFFF, so the
            // two ranges swap without overlapping.
            if (unit >= 0xE000)
                return unit - 0x800;
            if (unit >= 0xD800)
                return unit + 0x2000;
            return unit;
        };
        return fix(x) < fix(y) ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// Providers order by their text, so "claude" comes before "codex". Within one provider, session
// ids order by code point.
bool AgentLifecycleIdentity::operator<(const AgentLifecycleIdentity& other) const {
    if (provider != other.provider)
        return rawValue(provider) < rawValue(other.provider);
    return compareCodePoints(sessionID, other.sessionID) < 0;
}

QJsonObject AgentLifecycleIdentity::toJson() const {
    return {{QStringLiteral("provider"), rawValue(provider)}, {QStringLiteral("sessionID"), sessionID}};
}

// Gives nothing when either member is missing or not a string, or when the provider text is
// unknown. Other members are ignored.
std::optional<AgentLifecycleIdentity> AgentLifecycleIdentity::fromJson(const QJsonObject& object) {
    const QJsonValue provider = object.value(QStringLiteral("provider"));
    const QJsonValue sessionID = object.value(QStringLiteral("sessionID"));
    if (!provider.isString() || !sessionID.isString())
        return std::nullopt;
    const std::optional<AgentProvider> known = agentProviderFromRawValue(provider.toString());
    if (!known)
        return std::nullopt;
    return AgentLifecycleIdentity{*known, sessionID.toString()};
}

// Mixes the provider's integer value and the session id into the seed.
size_t qHash(const AgentLifecycleIdentity& identity, size_t seed) noexcept {
    return qHashMulti(seed, static_cast<int>(identity.provider), identity.sessionID);
}

} // namespace zorvik
