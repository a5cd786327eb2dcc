// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/DBusCall.h"

#include "core/SystemStateFailure.h"

#include <QCoroDBusPendingCall>

namespace zorvik {

QDBusMessage callOrFail(const QDBusConnection& bus, const QDBusMessage& message, int timeoutMs,
                        const QString& operation) {
    QDBusMessage reply = bus.call(message, QDBus::Block, timeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage)
        throw SystemStateFailure(operation, reply.errorMessage());
    return reply;
}

QCoro::Task<QDBusMessage> callBounded(QDBusConnection bus, QDBusMessage message,
                                      std::chrono::milliseconds timeout) {
    // A connection that never connected (no such bus) hands out calls that never finish.
    if (!bus.isConnected())
        co_return QDBusMessage::createError(QDBusError::Disconnected,
                                            QStringLiteral("not connected to the bus"));
    QDBusPendingCall pending = bus.asyncCall(message, static_cast<int>(timeout.count()));
    co_return co_await qCoro(pending).waitForFinished();
}

} // namespace zorvik
