// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/FreedesktopLifecycleNotifier.h"

#include "platform/linux/DBusCall.h"

#include <QDBusMessage>
#include <QDBusMetaType>
#include <QStringList>
#include <QVariantMap>

namespace zorvik {

namespace {

const QString interfaceName = QStringLiteral("org.freedesktop.Notifications");

QDBusMessage methodCall(const QString& method) {
    return QDBusMessage::createMethodCall(FreedesktopLifecycleNotifier::service,
                                          FreedesktopLifecycleNotifier::path, interfaceName, method);
}

} // namespace

bool FreedesktopLifecycleNotifier::request(const AgentLifecycleTransition& transition,
                                           const QString& providerName) {
    std::optional<LifecycleNotification> notification =
        LifecycleNotification::forTransition(transition, providerName);
    if (!notification)
        return false;
    // Runs on by itself from its first suspension; it uses nothing of this object.
    QCoro::Task<std::optional<uint>> task = deliver(bus_, std::move(*notification), timeout_);
    Q_UNUSED(task);
    return true;
}

QCoro::Task<std::optional<uint>> FreedesktopLifecycleNotifier::deliver(QDBusConnection bus,
                                                                       LifecycleNotification notification,
                                                                       std::chrono::milliseconds timeout) {
    // The permission question: no answer (no server, or one that hangs) means no notification.
    const QDBusMessage capabilities =
        co_await callBounded(bus, methodCall(QStringLiteral("GetCapabilities")), timeout);
    if (capabilities.type() != QDBusMessage::ReplyMessage)
        co_return std::nullopt;

    // A server that reads markup in the body would swallow an agent name such as "<b>" or "R&D".
    QString body = notification.body;
    if (qdbus_cast<QStringList>(capabilities.arguments().value(0)).contains(QStringLiteral("body-markup")))
        body = body.toHtmlEscaped();

    const QVariantMap hints{{QStringLiteral("sound-name"), soundName},
                            {identifierHint, notification.identifier}};
    QDBusMessage notify = methodCall(QStringLiteral("Notify"));
    notify << LifecycleNotification::title // app_name
           << uint(0)                      // replaces_id: always a new notification
           << QString()                    // app_icon
           << LifecycleNotification::title // summary
           << body << QStringList()        // no actions
           << hints << int(-1);            // the server's default expiry
    const QDBusMessage reply = co_await callBounded(bus, notify, timeout);
    if (reply.type() != QDBusMessage::ReplyMessage)
        co_return std::nullopt;
    co_return reply.arguments().value(0).toUInt();
}

} // namespace zorvik
