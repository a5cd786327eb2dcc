// SPDX-License-Identifier: GPL-3.0-or-later
#include "DBusTestBus.h"
#include "app/SystemTrayWatch.h"

#include <QGuiApplication>
#include <QSignalSpy>
#include <QTest>

using namespace zorvik;
using namespace zorvik::testing;

// The StatusNotifierItem side of the tray watch, on a private bus with a mock watcher. (The XEmbed
// side needs an X server and a real tray: e2e_tray.sh starts trayer after Zorvik.)
namespace {
// The watcher's bus name, which the mock claims on the private bus; the host registration below
// also uses it as the interface name.
const QString watcherName = QStringLiteral("org.kde.StatusNotifierWatcher");
// The script run as the mock watcher; its directory comes from a compile-time definition.
const QString watcherTemplate = QStringLiteral(ZORVIK_APP_TEST_DIR "/status_notifier_watcher.py");

// Turns each recorded availabilityChanged emission into its first argument, in order, so a test
// compares the whole history, e.g. {false, true, false}, and an extra or missing emission fails.
QList<bool> answers(const QSignalSpy& spy) {
    QList<bool> result;
    for (const QList<QVariant>& arguments : spy)
        result << arguments.value(0).toBool();
    return result;
}
} // namespace

class TestSystemTrayWatch : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void noWatcherIsNoTray() {
        DBusTestBus bus;
        QString error;
        QVERIFY2(bus.start(&error), qPrintable(error));
        SystemTrayWatch watch(bus.connection());
        QSignalSpy spy(&watch, &SystemTrayWatch::availabilityChanged);
        watch.start();
        // With nothing owning the watcher name, start() settles on a single false; QTRY_COMPARE
        // spins the event loop until that answer arrives or the wait times out.
        QTRY_COMPARE(answers(spy), QList<bool>{false});
        QVERIFY(!watch.isAvailable());
    }

    void aWatcherWithAHostIsATray() {
        DBusTestBus bus;
        QString error;
        QVERIFY2(bus.start(&error), qPrintable(error));
        QVERIFY2(bus.startMock(watcherTemplate, watcherName, &error), qPrintable(error));
        // Waiting here lets the mock own its name before start(), so the first and only answer is
        // true, with no leading false.
        QVERIFY2(bus.waitForMocks(&error), qPrintable(error));
        SystemTrayWatch watch(bus.connection());
        QSignalSpy spy(&watch, &SystemTrayWatch::availabilityChanged);
        watch.start();
        QTRY_COMPARE(answers(spy), QList<bool>{true});
    }

    // The login race: Zorvik first, the tray after it; and a tray that quits.
    void followsATrayThatComesAndGoes() {
        DBusTestBus bus;
        QString error;
        QVERIFY2(bus.start(&error), qPrintable(error));
        SystemTrayWatch watch(bus.connection());
        QSignalSpy spy(&watch, &SystemTrayWatch::availabilityChanged);
        watch.start();
        QTRY_COMPARE(answers(spy), QList<bool>{false});

        // The returned handle is nonzero on success and is what stopMock takes later.
        const qint64 watcher = bus.startMock(watcherTemplate, watcherName, &error);
        QVERIFY2(watcher, qPrintable(error));
        QTRY_COMPARE(answers(spy), (QList<bool>{false, true}));
        QVERIFY(watch.isAvailable());

        QVERIFY(bus.stopMock(watcher));
        QTRY_COMPARE(answers(spy), (QList<bool>{false, true, false}));
    }

    // KDE starts the watcher before the panel that shows the items; only the host makes it a tray.
    void aWatcherCountsOnceItsHostRegistered() {
        DBusTestBus bus;
        QString error;
        QVERIFY2(bus.start(&error), qPrintable(error));
        // The host option set to false starts a watcher that has no host registered yet.
        QVERIFY2(bus.startMock(watcherTemplate, watcherName, &error, {{QStringLiteral("host"), false}}),
                 qPrintable(error));
        QVERIFY2(bus.waitForMocks(&error), qPrintable(error));
        SystemTrayWatch watch(bus.connection());
        QSignalSpy spy(&watch, &SystemTrayWatch::availabilityChanged);
        watch.start();
        QTRY_COMPARE(answers(spy), QList<bool>{false});

        QDBusMessage registerHost =
            QDBusMessage::createMethodCall(watcherName, QStringLiteral("/StatusNotifierWatcher"), watcherName,
                                           QStringLiteral("RegisterStatusNotifierHost"));
        registerHost << QStringLiteral("org.kde.StatusNotifierHost-1");
        const QDBusMessage reply =
            bus.connectClient(QStringLiteral("host")).call(registerHost, QDBus::Block, 5000);
        // The reply is already in hand, so the named connection can be dropped before it is
        // checked.
        QDBusConnection::disconnectFromBus(QStringLiteral("host"));
        QCOMPARE(reply.type(), QDBusMessage::ReplyMessage);
        QTRY_COMPARE(answers(spy), (QList<bool>{false, true}));
    }
};

QTEST_MAIN(TestSystemTrayWatch)
#include "tst_SystemTrayWatch.moc"
