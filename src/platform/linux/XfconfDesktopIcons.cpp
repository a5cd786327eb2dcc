#include "XfconfDesktopIcons.h"

#include "DBusCall.h"

#include "core/SystemStateFailure.h"

#include <QDBusMessage>
#include <QDBusVariant>

namespace zorvik {

namespace {

const QString readOperation = QStringLiteral("Read desktop icon visibility through xfconf");
const QString setOperation = QStringLiteral("Set desktop icon visibility through xfconf");

const QString service = QStringLiteral("org.xfce.Xfconf");
const QString path = QStringLiteral("/org/xfce/Xfconf");
const QString interface = QStringLiteral("org.xfce.Xfconf");
const QString channel = QStringLiteral("xfce4-desktop");
const QString property = QStringLiteral("/desktop-icons/style");
constexpr int callTimeoutMs = 10000;

QDBusMessage request(const QString& method, const QVariantList& arguments) {
    QDBusMessage message = QDBusMessage::createMethodCall(service, path, interface, method);
    message.setArguments(arguments);
    return message;
}

constexpr int noIcons = 0;
constexpr int fileIcons = 2;

// xfconf keeps whatever integer type its writer chose.
std::optional<qlonglong> number(const QVariant& value) {
    switch (value.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::UChar:
        return value.toLongLong();
    default:
        return std::nullopt;
    }
}

bool shows(const std::optional<QVariant>& style) {
    return !style || *number(*style) != noIcons;
}

} // namespace

XfconfDesktopIcons::XfconfDesktopIcons(QDBusConnection sessionBus) : bus_(std::move(sessionBus)) {}

void XfconfDesktopIcons::call(const QString& method, const QVariantList& arguments,
                              const QString& operation) {
    callOrFail(bus_, request(method, arguments), callTimeoutMs, operation);
}

std::optional<QVariant> XfconfDesktopIcons::style(const QString& operation) {
    const QDBusMessage reply =
        bus_.call(request(QStringLiteral("GetProperty"), {channel, property}), QDBus::Block, callTimeoutMs);
    if (reply.type() == QDBusMessage::ErrorMessage &&
        reply.errorName() == QLatin1String("org.xfce.Xfconf.Error.PropertyNotFound"))
        return std::nullopt;
    if (reply.type() != QDBusMessage::ReplyMessage)
        throw SystemStateFailure(operation, reply.errorMessage());
    const QVariant value = reply.arguments().value(0).value<QDBusVariant>().variant();
    if (!number(value))
        throw SystemStateFailure(
            operation, QStringLiteral("xfconf property %1 of channel %2 holds \"%3\" (%4), "
                                      "not a number")
                           .arg(property, channel, value.toString(), QString::fromLatin1(value.typeName())));
    return value;
}

void XfconfDesktopIcons::writeStyle(const QVariant& value, const QString& operation) {
    call(QStringLiteral("SetProperty"), {channel, property, QVariant::fromValue(QDBusVariant(value))},
         operation);
}

void XfconfDesktopIcons::removeStyle(const QString& operation) {
    call(QStringLiteral("ResetProperty"), {channel, property, false}, operation);
}

bool XfconfDesktopIcons::iconsVisible() {
    return shows(style(readOperation));
}

void XfconfDesktopIcons::setIconsVisible(bool visible) {
    const std::optional<QVariant> current = style(setOperation);
    if (!visible) {
        // Already hidden, by us or by the user: keep what is remembered.
        if (!shows(current))
            return;
        QVariant hidden(noIcons);
        if (current)
            hidden.convert(current->metaType());
        writeStyle(hidden, setOperation);
        styleBeforeHiding_ = current.value_or(QVariant());
        return;
    }
    if (shows(current)) {
        // Someone showed them meanwhile; their style stands.
        styleBeforeHiding_.reset();
        return;
    }
    if (styleBeforeHiding_ && styleBeforeHiding_->isValid()) {
        writeStyle(*styleBeforeHiding_, setOperation);
    } else if (styleBeforeHiding_) {
        removeStyle(setOperation);
        // Without the user's property, a system-wide channel default may still say "no icons".
        if (!shows(style(setOperation)))
            writeStyle(QVariant(fileIcons), setOperation);
    } else {
        writeStyle(QVariant(fileIcons), setOperation);
    }
    // Forgotten only once written, so that a failed attempt can be repeated.
    styleBeforeHiding_.reset();
}

} // namespace zorvik
