// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/LinuxSessionObserver.h"

#include "platform/linux/DBusCall.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusServiceWatcher>

#include <chrono>

namespace zorvik {

namespace {

using namespace std::chrono_literals;

const QString login1 = QStringLiteral("org.freedesktop.login1");
const QString managerPath = QStringLiteral("/org/freedesktop/login1");
const QString managerInterface = QStringLiteral("org.freedesktop.login1.Manager");
const QString sessionInterface = QStringLiteral("org.freedesktop.login1.Session");
const QString propertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");
const QString lockedHint = QStringLiteral("LockedHint");
const QString active = QStringLiteral("Active");
const QString activeChanged = QStringLiteral("ActiveChanged");
const QString gnomeScreenSaver = QStringLiteral("org.gnome.ScreenSaver");
const QString gnomeScreenSaverPath = QStringLiteral("/org/gnome/ScreenSaver");
const QString freedesktopScreenSaver = QStringLiteral("org.freedesktop.ScreenSaver");
// KDE serves the interface on both paths.
const QString freedesktopScreenSaverPaths[] = {QStringLiteral("/org/freedesktop/ScreenSaver"),
                                               QStringLiteral("/ScreenSaver")};

constexpr std::chrono::milliseconds readLimit = 3s;

QDBusMessage getAllSessionProperties(const QString& sessionPath) {
    QDBusMessage message =
        QDBusMessage::createMethodCall(login1, sessionPath, propertiesInterface, QStringLiteral("GetAll"));
    message << sessionInterface;
    return message;
}

QVariantMap propertiesOf(const QDBusMessage& reply) {
    return qdbus_cast<QVariantMap>(reply.arguments().value(0));
}

// A screen saver's own answer to GetActive; missing, failing or odd answers read as inactive. Asking
// never starts one: a screen saver the bus could start (GNOME's, installed beside another desktop)
// is not the session's.
QCoro::Task<bool> screenSaverActive(QDBusConnection bus, QString service, QString path) {
    QDBusMessage getActive =
        QDBusMessage::createMethodCall(service, path, service, QStringLiteral("GetActive"));
    getActive.setAutoStartService(false);
    const QDBusMessage reply = co_await callBounded(bus, getActive, readLimit);
    co_return (reply.type() == QDBusMessage::ReplyMessage && reply.arguments().value(0).toBool());
}

} // namespace

LinuxSessionObserver::LinuxSessionObserver(QDBusConnection systemBus, QDBusConnection sessionBus,
                                           QObject* parent)
    : QObject(parent), systemBus_(std::move(systemBus)), sessionBus_(std::move(sessionBus)) {}

LinuxSessionObserver::~LinuxSessionObserver() = default;

QCoro::Task<> LinuxSessionObserver::start() {
    const Lifetime::Token token = lifetime_.token();
    // Subscriptions come before the reads, so that no change falls between the two.
    sessionBus_.connect(gnomeScreenSaver, gnomeScreenSaverPath, gnomeScreenSaver, activeChanged, this,
                        SLOT(gnomeScreenSaverActiveChanged(bool)));
    for (const QString& path : freedesktopScreenSaverPaths)
        sessionBus_.connect(freedesktopScreenSaver, path, freedesktopScreenSaver, activeChanged, this,
                            SLOT(freedesktopScreenSaverActiveChanged(bool)));
    auto* watcher = new QDBusServiceWatcher(this);
    watcher->setConnection(sessionBus_);
    watcher->setWatchMode(QDBusServiceWatcher::WatchForUnregistration);
    watcher->setWatchedServices({gnomeScreenSaver, freedesktopScreenSaver});
    connect(watcher, &QDBusServiceWatcher::serviceUnregistered, this, &LinuxSessionObserver::screenSaverLeft);

    // "auto" is this process's own session, or the user's graphical one; signals name its real path.
    QDBusMessage getSession =
        QDBusMessage::createMethodCall(login1, managerPath, managerInterface, QStringLiteral("GetSession"));
    getSession << QStringLiteral("auto");
    const QDBusMessage session = co_await callBounded(systemBus_, getSession, readLimit);
    if (!token)
        co_return;
    if (session.type() == QDBusMessage::ReplyMessage) {
        sessionPath_ = qdbus_cast<QDBusObjectPath>(session.arguments().value(0)).path();
        systemBus_.connect(login1, sessionPath_, propertiesInterface, QStringLiteral("PropertiesChanged"),
                           this, SLOT(logindPropertiesChanged(QString, QVariantMap, QStringList)));
        const QDBusMessage properties =
            co_await callBounded(systemBus_, getAllSessionProperties(sessionPath_), readLimit);
        if (!token)
            co_return;
        if (properties.type() == QDBusMessage::ReplyMessage)
            applyLogind(propertiesOf(properties));
    }

    const bool gnomeActive = co_await screenSaverActive(sessionBus_, gnomeScreenSaver, gnomeScreenSaverPath);
    if (!token)
        co_return;
    gnomeScreenSaverActive_ = gnomeActive;
    const bool freedesktopActive =
        co_await screenSaverActive(sessionBus_, freedesktopScreenSaver, freedesktopScreenSaverPaths[0]);
    if (!token)
        co_return;
    freedesktopScreenSaverActive_ = freedesktopActive;
    update(false);
}

void LinuxSessionObserver::logindPropertiesChanged(const QString& interface, const QVariantMap& changed,
                                                   const QStringList& invalidated) {
    if (interface != sessionInterface)
        return;
    // Only news about the lock or the session's use counts; another property (IdleHint, say) says
    // nothing about the user being back.
    if (changed.contains(lockedHint) || changed.contains(active)) {
        applyLogind(changed);
        update(true);
    }
    if (invalidated.contains(lockedHint) || invalidated.contains(active))
        rereadLogind();
}

QCoro::Task<> LinuxSessionObserver::rereadLogind() {
    const Lifetime::Token token = lifetime_.token();
    const QDBusMessage reply =
        co_await callBounded(systemBus_, getAllSessionProperties(sessionPath_), readLimit);
    if (!token || reply.type() != QDBusMessage::ReplyMessage)
        co_return;
    applyLogind(propertiesOf(reply));
    update(true);
}

void LinuxSessionObserver::gnomeScreenSaverActiveChanged(bool active) {
    gnomeScreenSaverActive_ = active;
    update(true);
}

void LinuxSessionObserver::freedesktopScreenSaverActiveChanged(bool active) {
    freedesktopScreenSaverActive_ = active;
    update(true);
}

// A screen saver that leaves the bus (it quit, crashed or restarts) has not seen the user come back:
// it no longer counts as reporting the session away, but its leaving changes nothing by itself. The
// session stays away until a service reports again: logind's unlock, or a screen saver instance's
// own ActiveChanged.
void LinuxSessionObserver::screenSaverLeft(const QString& service) {
    if (service == gnomeScreenSaver)
        gnomeScreenSaverActive_ = false;
    else if (service == freedesktopScreenSaver)
        freedesktopScreenSaverActive_ = false;
}

void LinuxSessionObserver::applyLogind(const QVariantMap& properties) {
    if (const auto it = properties.find(lockedHint); it != properties.end())
        locked_ = it->toBool();
    if (const auto it = properties.find(active); it != properties.end())
        loginActive_ = it->toBool();
}

void LinuxSessionObserver::update(bool announce) {
    const bool away = locked_ || !loginActive_ || gnomeScreenSaverActive_ || freedesktopScreenSaverActive_;
    if (away == away_)
        return;
    away_ = away;
    if (!announce)
        return;
    if (away)
        Q_EMIT sessionResigned();
    else
        Q_EMIT sessionBecameActive();
}

} // namespace zorvik
