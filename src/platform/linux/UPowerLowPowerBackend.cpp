// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/UPowerLowPowerBackend.h"

#include "core/LowPowerFailure.h"
#include "platform/linux/DBusCall.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusVariant>

namespace zorvik {

namespace {

// The texts the macOS reader uses for the same failures.
QString sourceUnreadable() {
    return QCoreApplication::translate("UPowerLowPowerBackend", "無法讀取目前電源來源");
}
QString switchingNeedsAuthorization() {
    return QCoreApplication::translate("UPowerLowPowerBackend",
                                       "切換需要管理員授權；目前尚未安裝或核准權限元件");
}

struct ProfilesService {
    const char* name;
    const char* path;
};

// power-profiles-daemon 0.20 added the UPower name and keeps the old one as an alias; older
// versions have only the old one.
constexpr ProfilesService profilesServices[] = {
    {"org.freedesktop.UPower.PowerProfiles", "/org/freedesktop/UPower/PowerProfiles"},
    {"net.hadess.PowerProfiles", "/net/hadess/PowerProfiles"},
};

} // namespace

UPowerLowPowerBackend::UPowerLowPowerBackend() : UPowerLowPowerBackend(QDBusConnection::systemBus()) {}

UPowerLowPowerBackend::UPowerLowPowerBackend(QDBusConnection systemBus, std::chrono::milliseconds callTimeout)
    : bus_(std::move(systemBus)), callTimeout_(callTimeout) {}

// Touches nothing of the backend after its call: the message and the bus go out before it.
QCoro::Task<std::optional<QVariant>> UPowerLowPowerBackend::property(QString service, QString path,
                                                                     QString interface, QString name) const {
    QDBusMessage message = QDBusMessage::createMethodCall(
        service, path, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    message << interface << name;
    // A read: a service that is not running has nothing to report and is not started for it.
    message.setAutoStartService(false);
    const QDBusMessage reply = co_await callBounded(bus_, message, callTimeout_);
    if (reply.type() != QDBusMessage::ReplyMessage)
        co_return std::nullopt;
    co_return reply.arguments().value(0).value<QDBusVariant>().variant();
}

QCoro::Task<bool> UPowerLowPowerBackend::powerSaverActive() const {
    const Lifetime::Token alive = lifetime_.token();
    for (const ProfilesService& profiles : profilesServices) {
        const QString name = QString::fromLatin1(profiles.name);
        const QString path = QString::fromLatin1(profiles.path);
        const QString activeProfile = QStringLiteral("ActiveProfile");
        const std::optional<QVariant> active = co_await property(name, path, name, activeProfile);
        if (!alive)
            co_return false;
        if (active && active->metaType().id() == QMetaType::QString)
            co_return active->toString() == QLatin1String("power-saver");
    }
    co_return false;
}

QCoro::Task<LowPowerSnapshot> UPowerLowPowerBackend::read() {
    const Lifetime::Token alive = lifetime_.token();
    const QString upower = QStringLiteral("org.freedesktop.UPower");
    const QString path = QStringLiteral("/org/freedesktop/UPower");
    const QString onBatteryName = QStringLiteral("OnBattery");
    const std::optional<QVariant> onBattery = co_await property(upower, path, upower, onBatteryName);
    if (!alive || !onBattery || onBattery->metaType().id() != QMetaType::Bool)
        throw LowPowerFailure(sourceUnreadable());
    const bool powerSaver = co_await powerSaverActive();
    if (!alive)
        throw LowPowerFailure(sourceUnreadable());
    co_return LowPowerSnapshot{onBattery->toBool() ? LowPowerSource::battery : LowPowerSource::charger,
                               powerSaver};
}

QCoro::Task<> UPowerLowPowerBackend::set(bool, LowPowerSource) {
    throw LowPowerFailure(switchingNeedsAuthorization());
    co_return;
}

} // namespace zorvik
