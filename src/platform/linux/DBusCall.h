// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QCoroTask>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QString>

#include <chrono>

namespace zorvik {

// Sends `message` on `bus` and suspends the calling task until the reply arrives or `timeout` has
// passed; the main thread keeps running meanwhile. The result is the reply or an error message
// (org.freedesktop.DBus.Error.NoReply after the timeout). The bus is copied, so the task does not
// depend on the caller's objects; the caller checks its own Lifetime token after the co_await.
QCoro::Task<QDBusMessage> callBounded(QDBusConnection bus, QDBusMessage message,
                                      std::chrono::milliseconds timeout);

// callBounded() for a call whose failure fails the operation: an error reply (the service is
// missing, refuses, or does not answer within `timeout`) throws a SystemStateFailure of `operation`
// with the bus's own error text, so that the user reads what the desktop service said.
QCoro::Task<QDBusMessage> callBoundedOrFail(QDBusConnection bus, QDBusMessage message,
                                            std::chrono::milliseconds timeout, QString operation);

} // namespace zorvik
