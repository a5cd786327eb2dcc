// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/LifecycleNotification.h"
#include "core/LifecycleNotifier.h"

#include <QCoroTask>
#include <QDBusConnection>

#include <chrono>
#include <optional>

namespace zorvik {

// Agent lifecycle notifications through the desktop's notification server
// (org.freedesktop.Notifications on the session bus).
//
// The server's answer to GetCapabilities stands for the permission to notify: a session without a
// notification server is a user who does not want notifications, and nothing is shown or reported.
// The notification asks for the theme's "message-new-instant" sound, the sound of an incoming
// message, and carries its identifier as the hint "x-zorvik-identifier". Every call is bounded by
// `timeout`; nothing waits for the outcome.
class FreedesktopLifecycleNotifier final : public LifecycleNotifier {
public:
    static inline const QString service = QStringLiteral("org.freedesktop.Notifications");
    static inline const QString path = QStringLiteral("/org/freedesktop/Notifications");
    static inline const QString soundName = QStringLiteral("message-new-instant");
    static inline const QString identifierHint = QStringLiteral("x-zorvik-identifier");

    explicit FreedesktopLifecycleNotifier(QDBusConnection bus,
                                          std::chrono::milliseconds timeout = std::chrono::seconds(3))
        : bus_(std::move(bus)), timeout_(timeout) {}

    bool request(const AgentLifecycleTransition& transition, const QString& providerName) override;

    // Shows one notification: the id the server gave it, or nothing when there is no server or it
    // refused. Never throws. Takes everything by value, so it outlives the notifier that started it.
    static QCoro::Task<std::optional<uint>> deliver(QDBusConnection bus, LifecycleNotification notification,
                                                    std::chrono::milliseconds timeout);

private:
    QDBusConnection bus_;
    std::chrono::milliseconds timeout_;
};

} // namespace zorvik
