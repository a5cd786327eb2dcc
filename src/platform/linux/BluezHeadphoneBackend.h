// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/HeadphoneBackend.h"

#include <QDBusConnection>
#include <QHash>
#include <QList>
#include <QString>

#include <optional>

namespace zorvik {

// Headphones through BlueZ on the system bus. The known devices are BlueZ's org.bluez.Device1
// objects (one GetManagedObjects on org.bluez /, in object path order); headphones are the paired
// ones whose class of device is audio/video with a headset, hands-free or headphones minor class,
// or, for devices without a class (Bluetooth LE), whose icon is "audio-headphones" or
// "audio-headset". An id is the lower-case address. It never pairs, unpairs or powers an adapter:
// with the adapter off it says so and leaves the switch to the user.
//
// Nothing is kept between calls. Every call is a task on the main thread that never blocks it: a
// read waits at most readTimeoutMs for BlueZ, a connect or disconnect at most requestTimeoutMs, and
// the read-back after a disconnect waits up to disconnectReadBackMs for the device to show it,
// woken by BlueZ's PropertiesChanged and reading again at least every disconnectPollMs.
class BluezHeadphoneBackend final : public HeadphoneBackend {
public:
    static constexpr int readTimeoutMs = 2000;
    // A classic connection pages for up to 5.12 s, then BlueZ connects the audio profiles.
    static constexpr int requestTimeoutMs = 10000;
    static constexpr int disconnectReadBackMs = 4000;
    static constexpr int disconnectPollMs = 100;

    static inline const QString noLongerSupported =
        QStringLiteral("Selected headphones are no longer paired or supported.");
    static inline const QString bluetoothOff = QStringLiteral(
        "Bluetooth is off or unavailable. Turn it on in the desktop's Bluetooth settings, then retry.");
    static inline const QString unnamedHeadphones = QStringLiteral("Paired headphones");
    static inline const QString unnamedSelection =
        QStringLiteral(QT_TRANSLATE_NOOP("BluezHeadphoneBackend", "已選擇的耳機"));

    // On the system bus.
    BluezHeadphoneBackend();
    explicit BluezHeadphoneBackend(QDBusConnection systemBus);

    // Sorted by id; empty when BlueZ cannot be read.
    QCoro::Task<QList<PairedHeadphone>> pairedHeadphones() override;
    // A headphone device, or else any paired device with this address, so that a choice whose class
    // no longer counts stays switchable.
    QCoro::Task<std::optional<PairedHeadphone>> selectedHeadphone(QString id) override;
    // Connect looks only at headphone devices, disconnect only at paired, connected ones. Throws
    // HeadphoneFailure when there is no such device, the adapter is off, or BlueZ answers an error
    // (its D-Bus error name in the text). A device already in the wanted state gets no call.
    QCoro::Task<> requestConnection(QString id, bool connected) override;
    // After a connect one read (BlueZ answers Connect once connected); after a disconnect, reads
    // again at each PropertiesChanged and at least every disconnectPollMs until the device shows
    // disconnected or is gone, for at most disconnectReadBackMs.
    QCoro::Task<std::optional<PairedHeadphone>> readBackAfterRequest(QString id, bool connected) override;
    // False after a read that found no BlueZ on the bus, or BlueZ without an adapter.
    bool hasBluetooth() const override { return hasBluetooth_; }

    // "Bluetooth request failed (<D-Bus error name>). Retry explicitly."
    static QString requestFailedText(const QString& errorName);

private:
    struct Device {
        QString path;
        QString id; // lower-case address
        QString name;
        QString adapter;
        bool paired = false;
        bool connected = false;
        bool headphone = false;
    };
    struct Snapshot {
        QList<Device> devices; // in object path order, duplicates kept
        QHash<QString, bool> adapterPowered;
    };

    QCoro::Task<Snapshot> read() const;
    static QList<Device> headphones(const Snapshot& snapshot);

    QDBusConnection bus_;
    mutable bool hasBluetooth_ = true;
};

} // namespace zorvik
