// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/Lifetime.h"

#include <QCoroTask>
#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

namespace zorvik {

// Tells when the user's login session stops being the one in use and when it is back: the session
// counts as away while logind says it is locked (LockedHint) or not active (Active false, e.g. after
// a switch to another user), or while a screen saver (org.gnome.ScreenSaver or
// org.freedesktop.ScreenSaver) reports itself active. sessionResigned() is emitted once when the
// session goes away, however many of these report it, and sessionBecameActive() once when none of
// them does any more.
//
// Only the services' own signals count: logind's from the owner of org.freedesktop.login1 about
// this session's object, the screen savers' from the owners of their names. A service leaving the
// bus is not the user coming back: a screen saver that quits or restarts no longer counts as
// active, yet the session stays away until a service reports again (logind's LockedHint or Active,
// a screen saver's ActiveChanged), so a restart alone never ends a privacy break.
class LinuxSessionObserver final : public QObject {
    Q_OBJECT

public:
    LinuxSessionObserver(QDBusConnection systemBus, QDBusConnection sessionBus, QObject* parent = nullptr);
    ~LinuxSessionObserver() override;

    // Subscribes to the services and reads their current state, which becomes the starting point
    // (no signal for it). Each read is bounded; a service that is missing or does not answer counts
    // as not reporting the session away.
    QCoro::Task<> start();

    bool isSessionAway() const { return away_; }

Q_SIGNALS:
    void sessionResigned();
    void sessionBecameActive();

private Q_SLOTS:
    void logindPropertiesChanged(const QString& interface, const QVariantMap& changed,
                                 const QStringList& invalidated);
    void gnomeScreenSaverActiveChanged(bool active);
    void freedesktopScreenSaverActiveChanged(bool active);
    void screenSaverLeft(const QString& service);

private:
    QCoro::Task<> rereadLogind();
    void applyLogind(const QVariantMap& properties);
    void update(bool announce);

    QDBusConnection systemBus_;
    QDBusConnection sessionBus_;
    QString sessionPath_;
    bool locked_ = false;
    bool loginActive_ = true;
    bool gnomeScreenSaverActive_ = false;
    bool freedesktopScreenSaverActive_ = false;
    bool away_ = false;
    Lifetime lifetime_;
};

} // namespace zorvik
