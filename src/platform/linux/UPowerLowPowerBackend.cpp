// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/UPowerLowPowerBackend.h"

#include "core/LowPowerFailure.h"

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

constexpr int callTimeoutMs = 5000;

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

UPowerLowPowerBackend::UPowerLowPowerBackend(QDBusConnection systemBus) : bus_(std::move(systemBus)) {}

std::optional<QVariant> UPowerLowPowerBackend::property(const QString& service, const QString& path,
                                                        const QString& interface, const QString& name) const {
    QDBusMessage message = QDBusMessage::createMethodCall(
        service, path, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    message << interface << name;
    // A read: a service that is not running has nothing to report and is not started for it.
    message.setAutoStartService(false);
    const QDBusMessage reply = bus_.call(message, QDBus::Block, callTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage)
        return std::nullopt;
    return reply.arguments().value(0).value<QDBusVariant>().variant();
}

bool UPowerLowPowerBackend::powerSaverActive() const {
    for (const ProfilesService& profiles : profilesServices) {
        const QString name = QString::fromLatin1(profiles.name);
        const std::optional<QVariant> active =
            property(name, QString::fromLatin1(profiles.path), name, QStringLiteral("ActiveProfile"));
        if (active && active->metaType().id() == QMetaType::QString)
            return active->toString() == QLatin1String("power-saver");
    }
    return false;
}

LowPowerSnapshot UPowerLowPowerBackend::read() {
    const QString upower = QStringLiteral("org.freedesktop.UPower");
    const std::optional<QVariant> onBattery =
        property(upower, QStringLiteral("/org/freedesktop/UPower"), upower, QStringLiteral("OnBattery"));
    if (!onBattery || onBattery->metaType().id() != QMetaType::Bool)
        throw LowPowerFailure(sourceUnreadable());
    return {onBattery->toBool() ? LowPowerSource::battery : LowPowerSource::charger, powerSaverActive()};
}

void UPowerLowPowerBackend::set(bool, LowPowerSource) {
    throw LowPowerFailure(switchingNeedsAuthorization());
}

} // namespace zorvik
