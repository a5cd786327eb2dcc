// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/BluezHeadphoneBackend.h"

#include "platform/linux/DBusCall.h"

#include "core/HeadphoneFailure.h"
#include "core/Translated.h"
#include "core/Wakeup.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDeadlineTimer>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QVariantMap>

#include <algorithm>
#include <chrono>
#include <memory>

namespace zorvik {

namespace {

const QString bluezService = QStringLiteral("org.bluez");
const QString deviceInterface = QStringLiteral("org.bluez.Device1");
const QString adapterInterface = QStringLiteral("org.bluez.Adapter1");

using ManagedObjects = QMap<QDBusObjectPath, QMap<QString, QVariantMap>>;

// Class of device: major class 4 is audio/video; its minor classes 1, 2 and 6 are a wearable
// headset, a hands-free device and headphones. BlueZ leaves Class out when it is not known (LE
// devices, or 0), and then names the kind only in Icon.
bool isHeadphone(const QVariantMap& properties) {
    const uint deviceClass = properties.value(QStringLiteral("Class")).toUInt();
    if (deviceClass != 0) {
        const uint major = (deviceClass >> 8) & 0x1F;
        const uint minor = (deviceClass >> 2) & 0x3F;
        return major == 4 && (minor == 1 || minor == 2 || minor == 6);
    }
    const QString icon = properties.value(QStringLiteral("Icon")).toString();
    return icon == QLatin1String("audio-headphones") || icon == QLatin1String("audio-headset");
}

// The name the user knows the device by: the alias, which the user may have set and which otherwise
// repeats the remote name. Without a remote name BlueZ makes the alias from the address
// ("AA-BB-…"); that is no name.
QString displayName(const QVariantMap& properties, const QString& address) {
    const QString alias = properties.value(QStringLiteral("Alias")).toString();
    QString addressAlias = address;
    addressAlias.replace(QLatin1Char(':'), QLatin1Char('-'));
    if (!alias.trimmed().isEmpty() && alias.compare(addressAlias, Qt::CaseInsensitive) != 0)
        return alias;
    return properties.value(QStringLiteral("Name")).toString().trimmed();
}

bool boolProperty(const QVariantMap& properties, const QString& name) {
    return properties.value(name).toBool();
}

// Turns BlueZ's PropertiesChanged on any of its objects into a signal a task can wait for.
class PropertiesChangedNotice final : public QObject {
    Q_OBJECT

public:
    explicit PropertiesChangedNotice(QDBusConnection bus) : bus_(std::move(bus)) {
        bus_.connect(bluezService, QString(), QStringLiteral("org.freedesktop.DBus.Properties"),
                     QStringLiteral("PropertiesChanged"), this, SLOT(arrived()));
    }
    ~PropertiesChangedNotice() override {
        bus_.disconnect(bluezService, QString(), QStringLiteral("org.freedesktop.DBus.Properties"),
                        QStringLiteral("PropertiesChanged"), this, SLOT(arrived()));
    }

Q_SIGNALS:
    void changed();

private Q_SLOTS:
    void arrived() { Q_EMIT changed(); }

private:
    QDBusConnection bus_;
};

} // namespace

BluezHeadphoneBackend::BluezHeadphoneBackend() : BluezHeadphoneBackend(QDBusConnection::systemBus()) {}

BluezHeadphoneBackend::BluezHeadphoneBackend(QDBusConnection systemBus) : bus_(std::move(systemBus)) {}

QString BluezHeadphoneBackend::requestFailedText(const QString& errorName) {
    return QStringLiteral("Bluetooth request failed (%1). Retry explicitly.").arg(errorName);
}

QCoro::Task<BluezHeadphoneBackend::Snapshot> BluezHeadphoneBackend::read() const {
    QDBusMessage message = QDBusMessage::createMethodCall(
        bluezService, QStringLiteral("/"), QStringLiteral("org.freedesktop.DBus.ObjectManager"),
        QStringLiteral("GetManagedObjects"));
    // Reading the headphones never starts the Bluetooth daemon: not running reads as no devices.
    message.setAutoStartService(false);
    const QDBusMessage reply = co_await callBounded(bus_, message, std::chrono::milliseconds(readTimeoutMs));
    Snapshot snapshot;
    // No daemon, or a daemon without an adapter: this computer has no Bluetooth to offer. A read
    // that failed otherwise (a timeout, say) tells nothing either way.
    const QString error = reply.type() == QDBusMessage::ErrorMessage ? reply.errorName() : QString();
    if (error == QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown") ||
        error == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner"))
        hasBluetooth_ = false;
    if (reply.type() != QDBusMessage::ReplyMessage || reply.signature() != QLatin1String("a{oa{sa{sv}}}"))
        co_return snapshot;
    const auto objects = qdbus_cast<ManagedObjects>(reply.arguments().value(0));
    hasBluetooth_ =
        std::any_of(objects.cbegin(), objects.cend(), [](const QMap<QString, QVariantMap>& object) {
            return object.contains(adapterInterface);
        });
    for (auto object = objects.cbegin(); object != objects.cend(); ++object) {
        const QString path = object.key().path();
        const auto adapter = object->constFind(adapterInterface);
        if (adapter != object->cend())
            snapshot.adapterPowered.insert(path, boolProperty(*adapter, QStringLiteral("Powered")));
        const auto found = object->constFind(deviceInterface);
        if (found == object->cend())
            continue;
        const QVariantMap& properties = *found;
        const QString address = properties.value(QStringLiteral("Address")).toString();
        if (address.isEmpty())
            continue;
        Device device;
        device.path = path;
        device.id = address.toLower();
        device.name = displayName(properties, address);
        device.adapter = properties.value(QStringLiteral("Adapter")).value<QDBusObjectPath>().path();
        device.paired = boolProperty(properties, QStringLiteral("Paired"));
        device.connected = boolProperty(properties, QStringLiteral("Connected"));
        device.headphone = isHeadphone(properties);
        snapshot.devices.append(device);
    }
    co_return snapshot;
}

QList<BluezHeadphoneBackend::Device> BluezHeadphoneBackend::headphones(const Snapshot& snapshot) {
    QList<Device> found;
    QSet<QString> seen;
    for (const Device& device : snapshot.devices) {
        // The same headphones known to two adapters are listed once, as the first one found.
        if (device.paired && device.headphone && !seen.contains(device.id)) {
            seen.insert(device.id);
            found.append(device);
        }
    }
    return found;
}

QCoro::Task<QList<PairedHeadphone>> BluezHeadphoneBackend::pairedHeadphones() {
    QList<PairedHeadphone> list;
    const Snapshot snapshot = co_await read();
    for (const Device& device : headphones(snapshot))
        list.append({device.id, device.name.isEmpty() ? unnamedHeadphones : device.name, device.connected});
    std::stable_sort(list.begin(), list.end(),
                     [](const PairedHeadphone& a, const PairedHeadphone& b) { return a.id < b.id; });
    co_return list;
}

QCoro::Task<std::optional<PairedHeadphone>> BluezHeadphoneBackend::selectedHeadphone(QString id) {
    const Snapshot snapshot = co_await read();
    for (const Device& device : headphones(snapshot)) {
        if (device.id == id)
            co_return PairedHeadphone{device.id, device.name.isEmpty() ? unnamedHeadphones : device.name,
                                      device.connected};
    }
    for (const Device& device : snapshot.devices) {
        if (device.id == id && device.paired)
            co_return PairedHeadphone{
                id,
                device.name.isEmpty() ? translated("BluezHeadphoneBackend", unnamedSelection) : device.name,
                device.connected};
    }
    co_return std::nullopt;
}

QCoro::Task<> BluezHeadphoneBackend::requestConnection(QString id, bool connected) {
    const Snapshot snapshot = co_await read();
    const QList<Device> candidates = connected ? headphones(snapshot) : snapshot.devices;
    const auto device = std::find_if(candidates.cbegin(), candidates.cend(), [&](const Device& candidate) {
        return candidate.id == id && (connected || (candidate.paired && candidate.connected));
    });
    if (device == candidates.cend() || !device->paired)
        throw HeadphoneFailure(noLongerSupported);
    if (device->connected == connected)
        co_return;
    if (!snapshot.adapterPowered.value(device->adapter, false))
        throw HeadphoneFailure(bluetoothOff);

    const QDBusMessage message =
        QDBusMessage::createMethodCall(bluezService, device->path, deviceInterface,
                                       connected ? QStringLiteral("Connect") : QStringLiteral("Disconnect"));
    const QDBusMessage reply =
        co_await callBounded(bus_, message, std::chrono::milliseconds(requestTimeoutMs));
    if (reply.type() != QDBusMessage::ReplyMessage)
        throw HeadphoneFailure(requestFailedText(reply.errorName()));
}

QCoro::Task<std::optional<PairedHeadphone>> BluezHeadphoneBackend::readBackAfterRequest(QString id,
                                                                                        bool connected) {
    if (connected)
        co_return co_await selectedHeadphone(id);
    // BlueZ may answer Disconnect before the link is down; wait for it to show, but not forever.
    // Its PropertiesChanged says when to look again; a notice that slips past is caught by the
    // next look at the latest disconnectPollMs later.
    // BlueZ sends its changes in bursts; a Wakeup wakes the task once for a burst and leaves
    // nothing behind that could reach it later.
    const QDeadlineTimer deadline(disconnectReadBackMs);
    std::unique_ptr<PropertiesChangedNotice, DeleteLater> notice(new PropertiesChangedNotice(bus_));
    std::unique_ptr<Wakeup, DeleteLater> wakeup(new Wakeup);
    QObject::connect(notice.get(), &PropertiesChangedNotice::changed, wakeup.get(), &Wakeup::wake);
    std::optional<PairedHeadphone> headphone = co_await selectedHeadphone(id);
    while (headphone && headphone->connected && !deadline.hasExpired()) {
        const auto wait =
            std::chrono::milliseconds(std::min<qint64>(disconnectPollMs, deadline.remainingTime()));
        co_await wakeup->next(wait);
        headphone = co_await selectedHeadphone(id);
    }
    co_return headphone;
}

} // namespace zorvik

#include "BluezHeadphoneBackend.moc"
