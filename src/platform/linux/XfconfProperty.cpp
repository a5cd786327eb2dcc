// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/XfconfProperty.h"

#include "platform/linux/DBusCall.h"

#include "core/SystemStateFailure.h"

#include <QDBusMessage>
#include <QDBusVariant>

namespace zorvik {

namespace {

// The bus name that xfconfd answers on; every request below goes to this service, the path and the
// interface on the next two lines.
const QString service = QStringLiteral("org.xfce.Xfconf");
const QString path = QStringLiteral("/org/xfce/Xfconf");
const QString interface = QStringLiteral("org.xfce.Xfconf");
// Ten seconds: the longest any one call waits for xfconfd's reply before it counts as failed.
constexpr std::chrono::milliseconds callTimeout{10000};

// Builds an unsent method call on the Xfconf interface; the arguments are positional, in the order
// the method expects.
QDBusMessage request(const QString& method, const QVariantList& arguments) {
    QDBusMessage message = QDBusMessage::createMethodCall(service, path, interface, method);
    message.setArguments(arguments);
    return message;
}

} // namespace

XfconfProperty::XfconfProperty(QDBusConnection sessionBus, QString channel, QString property)
    : bus_(std::move(sessionBus)), channel_(std::move(channel)), property_(std::move(property)) {}

QCoro::Task<std::optional<QVariant>> XfconfProperty::value(QString operation) const {
    QDBusMessage message = request(QStringLiteral("GetProperty"), {channel_, property_});
    const QDBusMessage reply = co_await callBounded(bus_, std::move(message), callTimeout);
    // xfconfd reports an absent property with this named error. It becomes nullopt rather than a
    // failure, so callers can tell an absent property from an unreachable daemon.
    if (reply.type() == QDBusMessage::ErrorMessage &&
        reply.errorName() == QLatin1String("org.xfce.Xfconf.Error.PropertyNotFound"))
        co_return std::nullopt;
    // Any other error, or a reply that is not a method return, becomes a SystemStateFailure
    // carrying the bus's message.
    if (reply.type() != QDBusMessage::ReplyMessage)
        throw SystemStateFailure(operation, reply.errorMessage());
    // GetProperty returns the value wrapped in a D-Bus variant as its first argument; this unwraps
    // it. A reply with no arguments yields an invalid QVariant.
    co_return reply.arguments().value(0).value<QDBusVariant>().variant();
}

QCoro::Task<> XfconfProperty::write(QVariant value, QString operation) {
    QDBusMessage message = request(QStringLiteral("SetProperty"),
                                   {channel_, property_, QVariant::fromValue(QDBusVariant(value))});
    co_await callBoundedOrFail(bus_, std::move(message), callTimeout, std::move(operation));
}

QCoro::Task<> XfconfProperty::reset(QString operation) {
    // The trailing false is ResetProperty's recursive flag, so only this one property is reset,
    // not any nested below it.
    QDBusMessage message = request(QStringLiteral("ResetProperty"), {channel_, property_, false});
    co_await callBoundedOrFail(bus_, std::move(message), callTimeout, std::move(operation));
}

} // namespace zorvik
