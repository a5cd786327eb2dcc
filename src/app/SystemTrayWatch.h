// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QAbstractNativeEventFilter>
#include <QDBusConnection>
#include <QObject>

#include <cstdint>

namespace zorvik {

// Whether the desktop has a system tray, and word when that changes: a StatusNotifierItem host
// (org.kde.StatusNotifierWatcher with IsStatusNotifierHostRegistered) or, on X11, an XEmbed tray
// (an owner of the _NET_SYSTEM_TRAY_S<screen> selection). At login the tray often starts after the
// applications, so the answer can change from no to yes at any time.
//
// Nothing here polls: the watch follows the watcher's bus name and its StatusNotifierHostRegistered
// signal, and the MANAGER client message that a new tray sends to the root window. The D-Bus
// question is asynchronous and bounded by its reply timeout.
//
// It deliberately does not ask QSystemTrayIcon: Qt decides once per process whether a D-Bus tray
// exists, the first time any tray icon or availability check is made, and keeps a "no" for good.
// Zorvik therefore creates its tray icon only after this watch has seen a tray, and nothing else may
// ask Qt about the tray before that.
class SystemTrayWatch final : public QObject, public QAbstractNativeEventFilter {
    Q_OBJECT

public:
    explicit SystemTrayWatch(QDBusConnection bus = QDBusConnection::sessionBus(), QObject* parent = nullptr);
    ~SystemTrayWatch() override;

    // Starts watching and gives the first answer: at once when an XEmbed tray is there, else after
    // the bus answered (or its timeout passed).
    void start();

    // The last answer; false until the first one.
    bool isAvailable() const { return available_; }

    // Asks again; availabilityChanged follows only when the answer differs from the last one.
    Q_SLOT void check();

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

Q_SIGNALS:
    // The first answer, then every change.
    void availabilityChanged(bool available);

private:
    bool xembedTrayPresent() const;
    void askStatusNotifierHost();
    void report(bool available);

    QDBusConnection bus_;
    bool started_ = false;
    bool known_ = false;
    bool available_ = false;
    // Only the newest question's answer counts; an older reply that arrives late is dropped.
    quint64 generation_ = 0;
    // X11 only; zero elsewhere.
    std::uint32_t traySelection_ = 0;
    std::uint32_t managerAtom_ = 0;
};

} // namespace zorvik
