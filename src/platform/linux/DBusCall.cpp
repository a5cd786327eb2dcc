// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/DBusCall.h"

#include "core/SystemStateFailure.h"

#include <QCoroDBusPendingCall>

namespace zorvik {

QCoro::Task<QDBusMessage> callBounded(QDBusConnection bus, QDBusMessage message,
                                      std::chrono::milliseconds timeout) {
    // A connection that never connected (no such bus) hands out calls that never finish.
    if (!bus.isConnected())
        co_return QDBusMessage::createError(QDBusError::Disconnected,
                                            QStringLiteral("not connected to the bus"));
    // asyncCall takes the timeout as whole milliseconds in an int. When it passes, the bus answers
    // with an error reply itself, so the await below ends rather than hangs.
    QDBusPendingCall pending = bus.asyncCall(message, static_cast<int>(timeout.count()));
    co_return co_await qCoro(pending).waitForFinished();
}

QCoro::Task<QDBusMessage> callBoundedOrFail(QDBusConnection bus, QDBusMessage message,
                                            std::chrono::milliseconds timeout, QString operation) {
    QDBusMessage reply = co_await callBounded(std::move(bus), std::move(message), timeout);
    // Any message other than a plain reply becomes the exception, whether the service's error or
    // the local Disconnected one, and its text is that message's error text.
    if (reply.type() != QDBusMessage::ReplyMessage)
        throw SystemStateFailure(operation, reply.errorMessage());
    co_return reply;
}

} // namespace zorvik
