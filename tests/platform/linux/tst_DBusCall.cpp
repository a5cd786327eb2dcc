// SPDX-License-Identifier: GPL-3.0-or-later
#include "DBusTestBus.h"
#include "platform/linux/DBusCall.h"

#include <QCoroTask>
#include <QDBusMessage>
#include <QTest>
#include <QTimer>

using namespace zorvik;
using namespace std::chrono_literals;

namespace {

// The mock is registered under this name, so calls sent here reach it; the third row uses a
// different, unowned name.
const QString service = QStringLiteral("org.zorvik.Test");
const QString path = QStringLiteral("/org/zorvik/Test");
const QString interface = QStringLiteral("org.zorvik.Test");

} // namespace

// A bounded D-Bus wait gives the reply, or an error once the bound passed, and never holds the main
// thread while it waits.
class DBusCallTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        QString error;
        QVERIFY2(bus_.start(&error), qPrintable(error));
        // Starts a mock at this service, path and interface with no methods of its own; addMethod
        // gives it Echo and Hang through its Mock interface.
        QVERIFY2(bus_.startBareMock(service, path, interface, &error), qPrintable(error));
        addMethod(QStringLiteral("Echo"), QStringLiteral("s"), QStringLiteral("s"),
                  QStringLiteral("ret = args[0]"));
        // Hang sleeps 3 s, well past the 400 ms bound used below, so its call can only end with
        // NoReply.
        addMethod(QStringLiteral("Hang"), QString(), QString(), QStringLiteral("import time; time.sleep(3)"));
    }

    void answersWithTheReplyOrAnErrorAfterTheBound_data() {
        QTest::addColumn<QString>("destination");
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("expectedError"); // empty: a reply

        QTest::newRow("answered") << service << QStringLiteral("Echo") << QString();
        QTest::newRow("hung service")
            << service << QStringLiteral("Hang") << QStringLiteral("org.freedesktop.DBus.Error.NoReply");
        // No one owns this name, so the bus itself answers with ServiceUnknown instead of waiting
        // out the bound.
        QTest::newRow("no such service") << QStringLiteral("org.zorvik.Absent") << QStringLiteral("Echo")
                                         << QStringLiteral("org.freedesktop.DBus.Error.ServiceUnknown");
    }

    void answersWithTheReplyOrAnErrorAfterTheBound() {
        QFETCH(QString, destination);
        QFETCH(QString, method);
        QFETCH(QString, expectedError);

        QDBusMessage message = QDBusMessage::createMethodCall(destination, path, interface, method);
        // Only Echo declares one string argument; Hang takes none, and a call to the absent
        // service needs none.
        if (method == QLatin1String("Echo"))
            message << QStringLiteral("hello");

        // The main thread keeps turning while the call is out: this timer fires meanwhile.
        int ticks = 0;
        QTimer ticker;
        QObject::connect(&ticker, &QTimer::timeout, [&ticks] { ++ticks; });
        // Ticks every 20 ms: a hung call that waits its full 400 ms bound leaves room for about
        // 20.
        ticker.start(20ms);

        // waitFor keeps the event loop turning until the task ends, which is what lets the ticker
        // count.
        const QDBusMessage reply = QCoro::waitFor(callBounded(bus_.connection(), message, 400ms));
        if (expectedError.isEmpty()) {
            QCOMPARE(reply.type(), QDBusMessage::ReplyMessage);
            QCOMPARE(reply.arguments().value(0).toString(), QStringLiteral("hello"));
        } else {
            QCOMPARE(reply.type(), QDBusMessage::ErrorMessage);
            QCOMPARE(reply.errorName(), expectedError);
        }
        // Only the Hang row waits the whole bound; five of about twenty ticks is the margin for a
        // slow machine.
        if (method == QLatin1String("Hang"))
            QVERIFY2(ticks >= 5, qPrintable(QStringLiteral("the timer fired %1 times").arg(ticks)));
    }

private:
    // in and out are D-Bus signatures, empty for none; code is the method body the mock runs.
    void addMethod(const QString& name, const QString& in, const QString& out, const QString& code) {
        QDBusMessage add = QDBusMessage::createMethodCall(
            service, path, QStringLiteral("org.freedesktop.DBus.Mock"), QStringLiteral("AddMethod"));
        add << interface << name << in << out << code;
        // A blocking call is fine during setup: nothing here needs to keep turning yet.
        const QDBusMessage reply = bus_.connection().call(add, QDBus::Block, 5000);
        QVERIFY2(reply.type() == QDBusMessage::ReplyMessage, qPrintable(reply.errorMessage()));
    }

    testing::DBusTestBus bus_;
};

QTEST_GUILESS_MAIN(DBusCallTest)
#include "tst_DBusCall.moc"
