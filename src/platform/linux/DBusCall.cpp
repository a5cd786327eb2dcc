#include "DBusCall.h"

#include "core/SystemStateFailure.h"

namespace zorvik {

QDBusMessage callOrFail(const QDBusConnection& bus, const QDBusMessage& message, int timeoutMs,
                        const QString& operation) {
    QDBusMessage reply = bus.call(message, QDBus::Block, timeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage)
        throw SystemStateFailure(operation, reply.errorMessage());
    return reply;
}

} // namespace zorvik
