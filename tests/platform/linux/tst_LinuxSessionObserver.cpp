// SPDX-License-Identifier: GPL-3.0-or-later
// LinuxSessionObserver against dbusmock's logind template on a private bus standing in for the system
// bus, and the GNOME and freedesktop screen savers on a private session bus; fresh buses for every
// test.

#include "DBusTestBus.h"
#include "SessionLockServices.h"

#include "platform/linux/LinuxSessionObserver.h"

#include <QCoroTask>
#include <QDBusMessage>
#include <QFile>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace zorvik;
using namespace zorvik::testing;

namespace {

const QString propertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");

// The reasons for a session to be away, as the table columns name them.
const QString locked = QStringLiteral("locked");
const QString inactive = QStringLiteral("inactive");
const QString gnomeSaver = QStringLiteral("gnome");
const QString freedesktopSaver = QStringLiteral("freedesktop");

} // namespace

class TestLinuxSessionObserver : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<DBusTestBus> system_;
    std::unique_ptr<DBusTestBus> session_;
    qint64 gnomePid_ = 0;
    qint64 freedesktopPid_ = 0;
    std::unique_ptr<LinuxSessionObserver> observer_;

    QDBusConnection observerSystem() const { return QDBusConnection(QStringLiteral("observer-system")); }
    QDBusConnection observerSession() const { return QDBusConnection(QStringLiteral("observer-session")); }

    static bool call(DBusTestBus& bus, QDBusMessage message) {
        const QDBusMessage reply = bus.connection().call(message, QDBus::Block, 5000);
        if (reply.type() != QDBusMessage::ReplyMessage)
            qWarning("%s: %s", qPrintable(message.member()), qPrintable(reply.errorMessage()));
        return reply.type() == QDBusMessage::ReplyMessage;
    }

    // Sets one reason for being away, through the service that reports it.
    bool set(const QString& reason, bool away) {
        if (reason == locked || reason == inactive) {
            QDBusMessage message = QDBusMessage::createMethodCall(login1, sessionPath, mockInterface,
                                                                  QStringLiteral("UpdateProperties"));
            const QString property =
                reason == locked ? QStringLiteral("LockedHint") : QStringLiteral("Active");
            message << sessionInterface << QVariantMap{{property, reason == locked ? away : !away}};
            return call(*system_, message);
        }
        if (reason == gnomeSaver) {
            // The template's SetActive keeps the state and emits ActiveChanged.
            QDBusMessage message =
                QDBusMessage::createMethodCall(gnome, gnomePath, gnome, QStringLiteral("SetActive"));
            message << away;
            return call(*session_, message);
        }
        QDBusMessage message = QDBusMessage::createMethodCall(freedesktop, freedesktopPath, freedesktop,
                                                              QStringLiteral("SetActive"));
        message << away;
        return call(*session_, message);
    }

    // Waits until every signal the services sent so far has reached the observer: each service
    // answers a call from the observer's own connection only after the signals it sent before.
    void settle() {
        const auto ping = [](const QDBusConnection& bus, const QString& service, const QString& path) {
            bus.call(QDBusMessage::createMethodCall(
                         service, path, QStringLiteral("org.freedesktop.DBus.Peer"), QStringLiteral("Ping")),
                     QDBus::Block, 5000);
        };
        ping(observerSystem(), login1, sessionPath);
        ping(observerSession(), gnome, gnomePath);
        ping(observerSession(), freedesktop, freedesktopPath);
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }

    // Stops the screen saver's mock and starts a fresh one under the same name (with the GetActive
    // and SetActive the freedesktop one needs here).
    bool restartScreenSaver(const QString& saver) {
        QString error;
        if (saver == gnomeSaver) {
            if (!session_->stopMock(gnomePid_))
                return false;
            gnomePid_ = session_->startMock(QStringLiteral("gnome_screensaver"), gnome, &error);
            if (gnomePid_ == 0 || !session_->waitForMocks(&error)) {
                qWarning("%s", qPrintable(error));
                return false;
            }
            return true;
        }
        if (!session_->stopMock(freedesktopPid_))
            return false;
        freedesktopPid_ =
            session_->startMock(QStringLiteral(ZORVIK_TEST_MOCKS_DIR "/screensaver.py"), freedesktop, &error);
        if (freedesktopPid_ == 0 || !session_->waitForMocks(&error)) {
            qWarning("%s", qPrintable(error));
            return false;
        }
        return addActiveMethods();
    }

    // KDE's screen saver has GetActive and SetActive; the inhibition mock gets them here.
    bool addActiveMethods() {
        const auto addMethod = [&](const QString& name, const QString& in, const QString& out,
                                   const QString& code) {
            QDBusMessage message = QDBusMessage::createMethodCall(freedesktop, freedesktopPath, mockInterface,
                                                                  QStringLiteral("AddMethod"));
            message << freedesktop << name << in << out << code;
            return call(*session_, message);
        };
        return addMethod(QStringLiteral("GetActive"), QString(), QStringLiteral("b"),
                         QStringLiteral("ret = getattr(self, 'zorvik_active', False)")) &&
               addMethod(QStringLiteral("SetActive"), QStringLiteral("b"), QString(),
                         QStringLiteral("self.zorvik_active = args[0]; "
                                        "self.EmitSignal('', 'ActiveChanged', 'b', [args[0]])"));
    }

    void startObserver() {
        observer_ = std::make_unique<LinuxSessionObserver>(observerSystem(), observerSession());
        QCoro::waitFor(observer_->start());
    }

private Q_SLOTS:
    void init() {
        QString error;
        system_ = std::make_unique<DBusTestBus>(DBusTestBus::Kind::system);
        session_ = std::make_unique<DBusTestBus>(DBusTestBus::Kind::session);
        QVERIFY2(system_->start(&error), qPrintable(error));
        QVERIFY2(session_->start(&error), qPrintable(error));
        QVERIFY2(system_->startMock(QStringLiteral("logind"), login1, &error), qPrintable(error));
        gnomePid_ = session_->startMock(QStringLiteral("gnome_screensaver"), gnome, &error);
        QVERIFY2(gnomePid_ != 0, qPrintable(error));
        freedesktopPid_ =
            session_->startMock(QStringLiteral(ZORVIK_TEST_MOCKS_DIR "/screensaver.py"), freedesktop, &error);
        QVERIFY2(freedesktopPid_ != 0, qPrintable(error));
        QVERIFY2(system_->waitForMocks(&error), qPrintable(error));
        QVERIFY2(session_->waitForMocks(&error), qPrintable(error));

        QDBusMessage add = QDBusMessage::createMethodCall(login1, QStringLiteral("/org/freedesktop/login1"),
                                                          mockInterface, QStringLiteral("AddSession"));
        add << QStringLiteral("auto") << QStringLiteral("seat0") << 1000u << QStringLiteral("user") << true;
        QVERIFY(call(*system_, add));
        QVERIFY(addActiveMethods());

        QVERIFY(QDBusConnection::connectToBus(system_->address(), QStringLiteral("observer-system"))
                    .isConnected());
        QVERIFY(QDBusConnection::connectToBus(session_->address(), QStringLiteral("observer-session"))
                    .isConnected());
    }

    void cleanup() {
        observer_.reset();
        QDBusConnection::disconnectFromBus(QStringLiteral("observer-system"));
        QDBusConnection::disconnectFromBus(QStringLiteral("observer-session"));
        session_.reset();
        system_.reset();
    }

    void resignsOnceAndComesBackWhenEveryReasonCleared_data() {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::newRow("locked, then the GNOME screen saver") << locked << gnomeSaver;
        QTest::newRow("switched away, then locked") << inactive << locked;
        QTest::newRow("GNOME, then the freedesktop screen saver") << gnomeSaver << freedesktopSaver;
        QTest::newRow("freedesktop screen saver, then switched away") << freedesktopSaver << inactive;
    }

    void resignsOnceAndComesBackWhenEveryReasonCleared() {
        QFETCH(QString, first);
        QFETCH(QString, second);
        startObserver();
        QSignalSpy resigned(observer_.get(), &LinuxSessionObserver::sessionResigned);
        QSignalSpy back(observer_.get(), &LinuxSessionObserver::sessionBecameActive);
        QVERIFY(!observer_->isSessionAway());

        QVERIFY(set(first, true));
        QTRY_COMPARE(resigned.count(), 1);
        QVERIFY(set(second, true));
        QVERIFY(set(first, false));
        settle();
        QCOMPARE(resigned.count(), 1);
        QCOMPARE(back.count(), 0);
        QVERIFY(observer_->isSessionAway());

        QVERIFY(set(second, false));
        QTRY_COMPARE(back.count(), 1);
        settle();
        QCOMPARE(resigned.count(), 1);
        QCOMPARE(back.count(), 1);
        QVERIFY(!observer_->isSessionAway());
    }

    // A screen saver that restarts (or leaves the bus) while it reports the session away has not
    // seen the user come back: the session stays away, also through news that says nothing about
    // the lock, until a service reports the user back: the new instance's own ActiveChanged(false)
    // or logind's unlock.
    void aScreenSaverLeavingTheBusIsNoReturn_data() {
        QTest::addColumn<QString>("saver");
        QTest::addColumn<QString>("backThrough"); // the service whose all-clear ends the absence
        QTest::newRow("GNOME, back through its new instance") << gnomeSaver << gnomeSaver;
        QTest::newRow("freedesktop, back through its new instance") << freedesktopSaver << freedesktopSaver;
        QTest::newRow("GNOME, back through logind's unlock") << gnomeSaver << locked;
    }

    void aScreenSaverLeavingTheBusIsNoReturn() {
        QFETCH(QString, saver);
        QFETCH(QString, backThrough);
        startObserver();
        QSignalSpy resigned(observer_.get(), &LinuxSessionObserver::sessionResigned);
        QSignalSpy back(observer_.get(), &LinuxSessionObserver::sessionBecameActive);
        QVERIFY(set(saver, true));
        if (backThrough == locked)
            QVERIFY(set(locked, true));
        QTRY_COMPARE(resigned.count(), 1);

        QVERIFY(restartScreenSaver(saver));
        // logind's news about something else is no unlock either.
        QDBusMessage idle = QDBusMessage::createMethodCall(login1, sessionPath, mockInterface,
                                                           QStringLiteral("UpdateProperties"));
        idle << sessionInterface << QVariantMap{{QStringLiteral("IdleHint"), true}};
        QVERIFY(call(*system_, idle));
        settle();
        QCOMPARE(back.count(), 0);
        QVERIFY(observer_->isSessionAway());

        QVERIFY(set(backThrough, false));
        QTRY_COMPARE(back.count(), 1);
        settle();
        QCOMPARE(resigned.count(), 1);
        QCOMPARE(back.count(), 1);
        QVERIFY(!observer_->isSessionAway());
    }

    // Screen savers that are installed but not running (GNOME's beside another desktop) are not
    // started by reading the session's state: the bus would start them, yet nothing asks it to.
    void readingStartsNoScreenSaver() {
        QTemporaryDir markers;
        QVERIFY(markers.isValid());
        DBusTestBus idle;
        QString error;
        for (const QString& name : {gnome, freedesktop})
            QVERIFY2(idle.addActivatableCommand(name, QStringLiteral("touch %1").arg(markers.filePath(name)),
                                                &error),
                     qPrintable(error));
        QVERIFY2(idle.start(&error), qPrintable(error));
        const QString connection = QStringLiteral("observer-idle-session");
        QVERIFY(QDBusConnection::connectToBus(idle.address(), connection).isConnected());
        const auto disconnect = qScopeGuard([&] { QDBusConnection::disconnectFromBus(connection); });

        observer_ = std::make_unique<LinuxSessionObserver>(observerSystem(), QDBusConnection(connection));
        QCoro::waitFor(observer_->start());
        QVERIFY(!observer_->isSessionAway());
        QVERIFY(!QFile::exists(markers.filePath(gnome)));
        QVERIFY(!QFile::exists(markers.filePath(freedesktop)));

        // The services are startable: a call that lets the bus start one does.
        idle.connection().call(
            QDBusMessage::createMethodCall(gnome, gnomePath, gnome, QStringLiteral("GetActive")),
            QDBus::Block, 5000);
        QTRY_VERIFY(QFile::exists(markers.filePath(gnome)));
        observer_.reset();
    }

    void signalsFromAnotherConnectionAreIgnored_data() {
        QTest::addColumn<QString>("reason");
        QTest::newRow("logind session properties") << locked;
        QTest::newRow("GNOME screen saver") << gnomeSaver;
        QTest::newRow("freedesktop screen saver") << freedesktopSaver;
    }

    void signalsFromAnotherConnectionAreIgnored() {
        QFETCH(QString, reason);
        startObserver();
        QSignalSpy resigned(observer_.get(), &LinuxSessionObserver::sessionResigned);

        // The same signal as the service's, sent by the test's own connection.
        QDBusMessage spoof;
        DBusTestBus* bus = session_.get();
        if (reason == locked) {
            bus = system_.get();
            spoof = QDBusMessage::createSignal(sessionPath, propertiesInterface,
                                               QStringLiteral("PropertiesChanged"));
            spoof << sessionInterface << QVariantMap{{QStringLiteral("LockedHint"), true}} << QStringList();
        } else {
            const bool isGnome = reason == gnomeSaver;
            spoof =
                QDBusMessage::createSignal(isGnome ? gnomePath : freedesktopPath,
                                           isGnome ? gnome : freedesktop, QStringLiteral("ActiveChanged"));
            spoof << true;
        }
        QVERIFY(bus->connection().send(spoof));
        settle();
        QCOMPARE(resigned.count(), 0);
        QVERIFY(!observer_->isSessionAway());

        // The service's own signal does count, so the observer was listening.
        QVERIFY(set(reason, true));
        QTRY_COMPARE(resigned.count(), 1);
    }

    void theStartingStateIsRead_data() {
        QTest::addColumn<QString>("reason"); // empty: nothing reports the session away
        QTest::newRow("present") << QString();
        QTest::newRow("locked") << locked;
        QTest::newRow("switched away") << inactive;
        QTest::newRow("GNOME screen saver active") << gnomeSaver;
        QTest::newRow("freedesktop screen saver active") << freedesktopSaver;
    }

    void theStartingStateIsRead() {
        QFETCH(QString, reason);
        if (!reason.isEmpty())
            QVERIFY(set(reason, true));
        observer_ = std::make_unique<LinuxSessionObserver>(observerSystem(), observerSession());
        QSignalSpy resigned(observer_.get(), &LinuxSessionObserver::sessionResigned);
        QSignalSpy back(observer_.get(), &LinuxSessionObserver::sessionBecameActive);
        QCoro::waitFor(observer_->start());
        settle();
        QCOMPARE(observer_->isSessionAway(), !reason.isEmpty());
        QCOMPARE(resigned.count(), 0); // the starting state is no change

        if (reason.isEmpty())
            return;
        QVERIFY(set(reason, false));
        QTRY_COMPARE(back.count(), 1);
        QCOMPARE(resigned.count(), 0);
    }
};

QTEST_GUILESS_MAIN(TestLinuxSessionObserver)
#include "tst_LinuxSessionObserver.moc"
