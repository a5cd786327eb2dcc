// SPDX-License-Identifier: GPL-3.0-or-later
#include "DBusTestBus.h"
#include "platform/linux/DBusSingleInstance.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QDBusMessage>
#include <QTest>

#include <memory>

using namespace zorvik;
using namespace std::chrono_literals;
using Outcome = platform::SingleInstance::Outcome;

Q_DECLARE_METATYPE(Outcome)

namespace {

// What holds the session's name when the instance under test claims it.
enum class Holder {
    nobody,
    zorvik,       // another DBusSingleInstance, on a connection of its own
    silentObject, // an object at Zorvik's path without ShowPanel
    hungObject,   // an object whose ShowPanel never answers in time
    noBus,        // the instance under test has no bus at all
};

} // namespace

Q_DECLARE_METATYPE(Holder)

// Each instance gets its own connection to the private bus, as separate processes would; the
// two-process run of the real application is tests/app/tst_SingleInstance.
class DBusSingleInstanceTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() {
        QString error;
        bus_ = std::make_unique<testing::DBusTestBus>();
        QVERIFY2(bus_->start(&error), qPrintable(error));
    }

    void cleanup() {
        for (const QString& name : std::as_const(connections_))
            QDBusConnection::disconnectFromBus(name);
        connections_.clear();
        bus_.reset();
    }

    void claimOutcome_data() {
        QTest::addColumn<Holder>("holder");
        QTest::addColumn<Outcome>("expected");
        QTest::addColumn<QString>("detail"); // a part of the log line, empty: none

        QTest::newRow("free name") << Holder::nobody << Outcome::first << QString();
        QTest::newRow("running Zorvik")
            << Holder::zorvik << Outcome::handedOver << QStringLiteral("asked to show its panel");
        QTest::newRow("holder without ShowPanel")
            << Holder::silentObject << Outcome::unreachable << QStringLiteral("UnknownMethod");
        QTest::newRow("holder that does not answer")
            << Holder::hungObject << Outcome::unreachable << QStringLiteral("NoReply");
        QTest::newRow("no session bus")
            << Holder::noBus << Outcome::unclaimed << QStringLiteral("no session bus");
    }

    void claimOutcome() {
        QFETCH(Holder, holder);
        QFETCH(Outcome, expected);
        QFETCH(QString, detail);

        std::unique_ptr<DBusSingleInstance> running;
        int panelRequests = 0;
        if (holder == Holder::zorvik) {
            running = std::make_unique<DBusSingleInstance>(connect(QStringLiteral("running")));
            QCOMPARE(QCoro::waitFor(running->claim()).outcome, Outcome::first);
            running->setShowPanelHandler([&panelRequests] { ++panelRequests; });
        } else if (holder == Holder::silentObject || holder == Holder::hungObject) {
            QString error;
            QVERIFY2(bus_->startBareMock(DBusSingleInstance::busName, DBusSingleInstance::objectPath,
                                         DBusSingleInstance::interfaceName, &error),
                     qPrintable(error));
            if (holder == Holder::hungObject)
                addHangingShowPanel();
        }
        QVERIFY(holder == Holder::nobody || holder == Holder::noBus ||
                bus_->hasOwner(DBusSingleInstance::busName));

        const QDBusConnection connection =
            holder == Holder::noBus
                ? QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/zorvik-bus"),
                                                track(QStringLiteral("without-bus")))
                : connect(QStringLiteral("later"));
        DBusSingleInstance later(connection, 500ms);
        const auto claim = QCoro::waitFor(later.claim());
        QCOMPARE(claim.outcome, expected);
        if (detail.isEmpty())
            QVERIFY2(claim.detail.isEmpty(), qPrintable(claim.detail));
        else
            QVERIFY2(claim.detail.contains(detail), qPrintable(claim.detail));

        // The running instance got exactly the one request, once its event queue turned.
        QCoreApplication::sendPostedEvents();
        QCOMPARE(panelRequests, holder == Holder::zorvik ? 1 : 0);
        // Only the first instance keeps the name.
        QCOMPARE(bus_->hasOwner(DBusSingleInstance::busName), holder != Holder::noBus);
    }

    // A later start can come while the first instance is still building its panel: the request waits
    // for the handler instead of getting lost.
    void requestBeforeTheHandlerIsKept() {
        DBusSingleInstance running(connect(QStringLiteral("running")));
        QCOMPARE(QCoro::waitFor(running.claim()).outcome, Outcome::first);
        for (int start = 0; start < 2; ++start) {
            DBusSingleInstance later(connect(QStringLiteral("later%1").arg(start)));
            QCOMPARE(QCoro::waitFor(later.claim()).outcome, Outcome::handedOver);
        }
        QCoreApplication::sendPostedEvents();

        int panelRequests = 0;
        running.setShowPanelHandler([&panelRequests] { ++panelRequests; });
        QCOMPARE(panelRequests, 1);
        DBusSingleInstance third(connect(QStringLiteral("third")));
        QCOMPARE(QCoro::waitFor(third.claim()).outcome, Outcome::handedOver);
        QCoreApplication::sendPostedEvents();
        QCOMPARE(panelRequests, 2);
    }

private:
    // A connection name, closed again in cleanup().
    QString track(const QString& name) {
        const QString connectionName = QStringLiteral("zorvik-instance-") + name;
        connections_ << connectionName;
        return connectionName;
    }

    QDBusConnection connect(const QString& name) { return bus_->connectClient(track(name)); }

    void addHangingShowPanel() {
        QDBusMessage add = QDBusMessage::createMethodCall(
            DBusSingleInstance::busName, DBusSingleInstance::objectPath,
            QStringLiteral("org.freedesktop.DBus.Mock"), QStringLiteral("AddMethod"));
        add << DBusSingleInstance::interfaceName << QStringLiteral("ShowPanel") << QString() << QString()
            << QStringLiteral("import time; time.sleep(2)");
        const QDBusMessage reply = bus_->connection().call(add, QDBus::Block, 5000);
        QVERIFY2(reply.type() == QDBusMessage::ReplyMessage, qPrintable(reply.errorMessage()));
    }

    std::unique_ptr<testing::DBusTestBus> bus_;
    QStringList connections_;
};

QTEST_GUILESS_MAIN(DBusSingleInstanceTest)
#include "tst_DBusSingleInstance.moc"
