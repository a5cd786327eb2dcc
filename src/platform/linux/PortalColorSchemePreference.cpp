// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/PortalColorSchemePreference.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusServiceWatcher>
#include <QDBusVariant>

namespace zorvik::platform {

namespace {

const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString settingsInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString appearanceNamespace = QStringLiteral("org.freedesktop.appearance");
const QString colorSchemeKey = QStringLiteral("color-scheme");

// Read answers a variant holding the value's variant; the signal carries the value's variant.
QVariant unwrapped(QVariant value) {
    while (value.userType() == qMetaTypeId<QDBusVariant>())
        value = qvariant_cast<QDBusVariant>(value).variant();
    return value;
}

} // namespace

PortalColorSchemePreference::PortalColorSchemePreference(QDBusConnection bus, QObject* parent)
    : ColorSchemePreference(parent), bus_(std::move(bus)) {
    // Subscribed by the portal's name: only signals from the connection that owns it arrive.
    // The whole message: a slot taking QDBusVariant only connects once that type's name is known.
    bus_.connect(portalService, portalPath, settingsInterface, QStringLiteral("SettingChanged"), this,
                 SLOT(onSettingChanged(QDBusMessage)));
    auto* watcher =
        new QDBusServiceWatcher(portalService, bus_, QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(watcher, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString&, const QString&, const QString& newOwner) {
                if (newOwner.isEmpty())
                    apply({});
                else
                    read();
            });
}

void PortalColorSchemePreference::start() {
    read();
}

void PortalColorSchemePreference::read() {
    QDBusMessage message =
        QDBusMessage::createMethodCall(portalService, portalPath, settingsInterface, QStringLiteral("Read"));
    message << appearanceNamespace << colorSchemeKey;
    // The portal is started on demand: in a session where nothing asked for it yet (Zorvik starting
    // first at login) a read that did not start it would leave the panel light on a dark desktop.
    // A start slower than the read's time is caught by the owner watch, which reads again.
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(message, readTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* call) {
        call->deleteLater();
        const QDBusMessage reply = call->reply();
        // No portal, an older one without the key, or no answer in time: no preference.
        apply(reply.type() == QDBusMessage::ReplyMessage ? unwrapped(reply.arguments().value(0))
                                                         : QVariant());
    });
}

void PortalColorSchemePreference::onSettingChanged(const QDBusMessage& message) {
    const QVariantList arguments = message.arguments();
    if (arguments.size() == 3 && arguments.at(0).toString() == appearanceNamespace &&
        arguments.at(1).toString() == colorSchemeKey)
        apply(unwrapped(arguments.at(2)));
}

void PortalColorSchemePreference::apply(const QVariant& value) {
    // A uint32 by the portal's definition; anything else states no preference.
    const bool number = value.userType() == QMetaType::UInt || value.userType() == QMetaType::Int;
    const uint scheme = number ? value.toUInt() : 0;
    std::optional<bool> prefersDark;
    if (scheme == 1)
        prefersDark = true;
    else if (scheme == 2)
        prefersDark = false;
    if (prefersDark == prefersDark_)
        return;
    prefersDark_ = prefersDark;
    Q_EMIT changed();
}

} // namespace zorvik::platform
