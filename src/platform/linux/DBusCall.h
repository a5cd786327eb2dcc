#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QString>

namespace zorvik {

// Sends `message` on `bus` and blocks for its reply for at most `timeoutMs`. An error reply (the
// service is missing, refuses, or does not answer in time) throws a SystemStateFailure of `operation`
// with the bus's own error text, so that the user reads what the desktop service said.
QDBusMessage callOrFail(const QDBusConnection& bus, const QDBusMessage& message, int timeoutMs,
                        const QString& operation);

} // namespace zorvik
