// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/SystemTrayWatch.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QGuiApplication>

#include <xcb/xcb.h>

#include <cstdlib>

namespace zorvik {

namespace {

const QString watcherService = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString watcherPath = QStringLiteral("/StatusNotifierWatcher");
// A watcher that does not answer in this time counts as no tray; its next signal asks again.
constexpr int watcherReplyTimeoutMs = 3000;

xcb_connection_t* xcbConnection() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

// The screen part of DISPLAY (":0.1" is screen 1), which is the screen Qt draws on.
int displayScreenNumber() {
    const QByteArray display = qgetenv("DISPLAY");
    const qsizetype dot = display.indexOf('.', display.lastIndexOf(':'));
    return dot < 0 ? 0 : display.mid(dot + 1).toInt();
}

xcb_atom_t internAtom(xcb_connection_t* connection, const QByteArray& name) {
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, static_cast<uint16_t>(name.size()), name.constData()),
        nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

} // namespace

SystemTrayWatch::SystemTrayWatch(QDBusConnection bus, QObject* parent)
    : QObject(parent), bus_(std::move(bus)) {}

SystemTrayWatch::~SystemTrayWatch() {
    if (started_ && traySelection_ != XCB_ATOM_NONE && QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

void SystemTrayWatch::start() {
    if (started_)
        return;
    started_ = true;

    if (bus_.isConnected()) {
        auto* watcher =
            new QDBusServiceWatcher(watcherService, bus_, QDBusServiceWatcher::WatchForOwnerChange, this);
        connect(watcher, &QDBusServiceWatcher::serviceOwnerChanged, this, &SystemTrayWatch::check);
        // KDE's watcher comes up before the panel that hosts the items and says so by this signal.
        bus_.connect(watcherService, watcherPath, watcherService,
                     QStringLiteral("StatusNotifierHostRegistered"), this, SLOT(check()));
    }

    if (xcb_connection_t* connection = xcbConnection()) {
        traySelection_ =
            internAtom(connection, "_NET_SYSTEM_TRAY_S" + QByteArray::number(displayScreenNumber()));
        managerAtom_ = internAtom(connection, "MANAGER");
        // A tray announces itself with a MANAGER client message to the root window, whose structure
        // events Qt already receives.
        if (traySelection_ != XCB_ATOM_NONE && managerAtom_ != XCB_ATOM_NONE)
            QCoreApplication::instance()->installNativeEventFilter(this);
        else
            traySelection_ = managerAtom_ = XCB_ATOM_NONE;
    }
    check();
}

void SystemTrayWatch::check() {
    if (xembedTrayPresent()) {
        ++generation_;
        report(true);
        return;
    }
    askStatusNotifierHost();
}

bool SystemTrayWatch::xembedTrayPresent() const {
    xcb_connection_t* connection = xcbConnection();
    if (!connection || traySelection_ == XCB_ATOM_NONE)
        return false;
    xcb_get_selection_owner_reply_t* reply = xcb_get_selection_owner_reply(
        connection, xcb_get_selection_owner(connection, traySelection_), nullptr);
    const bool owned = reply && reply->owner != XCB_WINDOW_NONE;
    std::free(reply);
    return owned;
}

void SystemTrayWatch::askStatusNotifierHost() {
    const quint64 generation = ++generation_;
    if (!bus_.isConnected()) {
        report(false);
        return;
    }
    QDBusMessage get = QDBusMessage::createMethodCall(watcherService, watcherPath,
                                                      QStringLiteral("org.freedesktop.DBus.Properties"),
                                                      QStringLiteral("Get"));
    get << watcherService << QStringLiteral("IsStatusNotifierHostRegistered");
    // Only a watcher that runs has a tray behind it; one the bus could start has none.
    get.setAutoStartService(false);
    auto* call = new QDBusPendingCallWatcher(bus_.asyncCall(get, watcherReplyTimeoutMs), this);
    connect(call, &QDBusPendingCallWatcher::finished, this,
            [this, generation](QDBusPendingCallWatcher* finished) {
                finished->deleteLater();
                if (generation != generation_)
                    return;
                const QDBusPendingReply<QDBusVariant> reply = *finished;
                // No watcher on the bus is an error reply, and so is a watcher that does not answer.
                report(!reply.isError() && reply.value().variant().toBool());
            });
}

void SystemTrayWatch::report(bool available) {
    if (known_ && available == available_)
        return;
    known_ = true;
    available_ = available;
    Q_EMIT availabilityChanged(available);
}

bool SystemTrayWatch::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (traySelection_ == XCB_ATOM_NONE || eventType != "xcb_generic_event_t")
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    if ((event->response_type & 0x7f) != XCB_CLIENT_MESSAGE)
        return false;
    const auto* client = static_cast<const xcb_client_message_event_t*>(message);
    // MANAGER carries the time, the selection and its new owner.
    if (client->type == managerAtom_ && client->format == 32 && client->data.data32[1] == traySelection_)
        QMetaObject::invokeMethod(this, &SystemTrayWatch::check, Qt::QueuedConnection);
    return false;
}

} // namespace zorvik
