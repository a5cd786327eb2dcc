// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/XfconfProperty.h"

#include "platform/linux/DBusCall.h"

#include "core/SystemStateFailure.h"

#include <QDBusMessage>
#include <QDBusVariant>

namespace zorvik {

namespace {

const QString service = QStringLiteral("org.xfce.Xfconf");
const QString path = QStringLiteral("/org/xfce/Xfconf");
const QString interface = QStringLiteral("org.xfce.Xfconf");
constexpr int callTimeoutMs = 10000;

QDBusMessage request(const QString& method, const QVariantList& arguments) {
    QDBusMessage message = QDBusMessage::createMethodCall(service, path, interface, method);
    message.setArguments(arguments);
    return message;
}

} // namespace

XfconfProperty::XfconfProperty(QDBusConnection sessionBus, QString channel, QString property)
    : bus_(std::move(sessionBus)), channel_(std::move(channel)), property_(std::move(property)) {}

std::optional<QVariant> XfconfProperty::value(const QString& operation) const {
    const QDBusMessage reply =
        bus_.call(request(QStringLiteral("GetProperty"), {channel_, property_}), QDBus::Block, callTimeoutMs);
    if (reply.type() == QDBusMessage::ErrorMessage &&
        reply.errorName() == QLatin1String("org.xfce.Xfconf.Error.PropertyNotFound"))
        return std::nullopt;
    if (reply.type() != QDBusMessage::ReplyMessage)
        throw SystemStateFailure(operation, reply.errorMessage());
    return reply.arguments().value(0).value<QDBusVariant>().variant();
}

void XfconfProperty::write(const QVariant& value, const QString& operation) {
    callOrFail(bus_,
               request(QStringLiteral("SetProperty"),
                       {channel_, property_, QVariant::fromValue(QDBusVariant(value))}),
               callTimeoutMs, operation);
}

void XfconfProperty::reset(const QString& operation) {
    callOrFail(bus_, request(QStringLiteral("ResetProperty"), {channel_, property_, false}), callTimeoutMs,
               operation);
}

} // namespace zorvik
