// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/LogindPrivacyScreenBackend.h"

#include "platform/linux/DBusCall.h"

#include "core/PrivacyBreakFailure.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDeadlineTimer>
#include <QStringList>

#include <algorithm>

namespace zorvik {

namespace {

using namespace std::chrono_literals;

// What the bus gives when a call got no answer in time; the call may still be carried out later.
const QString noReply = QStringLiteral("org.freedesktop.DBus.Error.NoReply");

// One service that can lock the screen, and the name the user reads for it.
struct Locker {
    QString label;
    bool onSystemBus;
    QString service;
    QString path;
    QString interface;
};

const Locker lockers[] = {
    {QStringLiteral("systemd-logind"), true, QStringLiteral("org.freedesktop.login1"),
     QStringLiteral("/org/freedesktop/login1/session/auto"),
     QStringLiteral("org.freedesktop.login1.Session")},
    {QStringLiteral("org.gnome.ScreenSaver"), false, QStringLiteral("org.gnome.ScreenSaver"),
     QStringLiteral("/org/gnome/ScreenSaver"), QStringLiteral("org.gnome.ScreenSaver")},
    {QStringLiteral("org.freedesktop.ScreenSaver"), false, QStringLiteral("org.freedesktop.ScreenSaver"),
     QStringLiteral("/org/freedesktop/ScreenSaver"), QStringLiteral("org.freedesktop.ScreenSaver")},
};

// The sentence first, the services and their answers after it: the user reads the sentence, the
// log keeps the rest.
QString timedOut(const QString& label) {
    return QCoreApplication::translate("LogindPrivacyScreenBackend",
                                       "鎖定要求逾時，目前無法確認螢幕是否已鎖定，Zorvik "
                                       "會還原自己的電源狀態，而且不會自動重試（%1）")
        .arg(label);
}

QString allRefused(const QStringList& reasons) {
    return QCoreApplication::translate(
               "LogindPrivacyScreenBackend",
               "工作階段與螢幕保護程式都沒有接受鎖定要求，目前無法確認螢幕是否已鎖定，"
               "Zorvik 會還原自己暫時變更的電源狀態，請改用桌面的「鎖定螢幕」（%1）")
        .arg(reasons.join(QCoreApplication::translate("LogindPrivacyScreenBackend", "；")));
}

// Tries the lockers in order within one deadline. Takes everything by value, so it never touches
// the backend after a suspension.
QCoro::Task<> lockScreen(QDBusConnection systemBus, QDBusConnection sessionBus,
                         std::chrono::milliseconds limit) {
    const QDeadlineTimer deadline(limit);
    QStringList reasons;
    for (const Locker& locker : lockers) {
        // Positive, so that the bus never reads the timeout as "use your own default".
        const auto remaining = std::max(std::chrono::milliseconds(deadline.remainingTime()), 1ms);
        QDBusMessage call = QDBusMessage::createMethodCall(locker.service, locker.path, locker.interface,
                                                           QStringLiteral("Lock"));
        // Only a screen saver that runs locks this session; one the bus would start for the call
        // (GNOME's, installed beside another desktop) would not even be the session's.
        call.setAutoStartService(locker.onSystemBus);
        const QDBusMessage reply =
            co_await callBounded(locker.onSystemBus ? systemBus : sessionBus, call, remaining);
        if (reply.type() == QDBusMessage::ReplyMessage)
            co_return;
        // A request that ran out of time may still lock the screen later: no further locker is
        // asked, and the user is told that nothing is confirmed. The bus's timer can end the wait a
        // little before the deadline, so its NoReply counts as running out of time as well.
        if (deadline.hasExpired() || reply.errorName() == noReply)
            throw PrivacyBreakFailure(timedOut(locker.label));
        reasons << QCoreApplication::translate("LogindPrivacyScreenBackend", "%1：%2")
                       .arg(locker.label, reply.errorName());
    }
    throw PrivacyBreakFailure(allRefused(reasons));
}

} // namespace

LogindPrivacyScreenBackend::LogindPrivacyScreenBackend()
    : LogindPrivacyScreenBackend(QDBusConnection::systemBus(), QDBusConnection::sessionBus()) {}

LogindPrivacyScreenBackend::LogindPrivacyScreenBackend(QDBusConnection systemBus, QDBusConnection sessionBus,
                                                       std::chrono::milliseconds limit)
    : systemBus_(std::move(systemBus)), sessionBus_(std::move(sessionBus)), limit_(limit) {}

QCoro::Task<> LogindPrivacyScreenBackend::requestLock() {
    return lockScreen(systemBus_, sessionBus_, limit_);
}

} // namespace zorvik
