// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/AgentLifecycle.h"

#include <QString>

#include <optional>

namespace zorvik {

// The content of one agent lifecycle notification, the same on every platform.
struct LifecycleNotification {
    static inline const QString title = QStringLiteral("Zorvik");
    static inline const QString identifierPrefix = QStringLiteral("zorvik.lifecycle.");

    QString body;
    // identifierPrefix followed by a new UUID.
    QString identifier;

    // Nothing for a transition the user is not told about. First match wins: an agent that needs
    // the user, whatever the outcome; then a failed turn; then a completed one.
    static std::optional<LifecycleNotification> forTransition(const AgentLifecycleTransition& transition,
                                                              const QString& providerName);
};

} // namespace zorvik
