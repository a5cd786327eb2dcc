// SPDX-License-Identifier: GPL-3.0-or-later
#include "DBusTestBus.h"
#include "platform/linux/FreedesktopLifecycleNotifier.h"

#include <QCoroTask>
#include <QDBusArgument>
#include <QDBusMetaType>
#include <QRegularExpression>
#include <QTest>

using namespace zorvik;
using namespace std::chrono_literals;
using zorvik::testing::DBusTestBus;

namespace {

using Activity = AgentActivityState;
using Outcome = AgentOutcomeState;

// Well-known bus name and object path of the freedesktop notification service; the mock daemon
// claims both, so every query, count and call in these tests targets this pair.
const QString notifications = QStringLiteral("org.freedesktop.Notifications");
const QString notificationsPath = QStringLiteral("/org/freedesktop/Notifications");

// One Notify call as the mock recorded it.
struct NotifyCall {
    // The fields follow the order of the Notify arguments (app name, replaces id, icon, summary,
    // body, actions, hints, timeout), which is the order notifyCalls reads them back by index.
    QString appName;
    uint replacesId = 0;
    QString icon;
    QString summary;
    QString body;
    QStringList actions;
    QVariantMap hints;
    int timeout = 0;
};

// The Notify calls the mock recorded since its start, in order.
QList<NotifyCall> notifyCalls(const DBusTestBus& bus) {
    // Asks the mock's own control interface for its log of Notify calls; the call blocks for up to
    // five seconds, and any non-reply yields an empty list, so a QTRY_COMPARE on the size keeps
    // polling instead of failing early.
    QDBusMessage message = QDBusMessage::createMethodCall(notifications, notificationsPath,
                                                          QStringLiteral("org.freedesktop.DBus.Mock"),
                                                          QStringLiteral("GetMethodCalls"));
    message << QStringLiteral("Notify");
    const QDBusMessage reply = bus.connection().call(message, QDBus::Block, 5000);
    QList<NotifyCall> calls;
    if (reply.type() != QDBusMessage::ReplyMessage)
        return calls;
    // The reply is an array of (timestamp, argument list) structures; value(i) on the argument
    // list gives an invalid variant when an index is missing, so an absent field becomes an empty
    // string or zero rather than a crash.
    const QDBusArgument list = reply.arguments().value(0).value<QDBusArgument>();
    list.beginArray();
    while (!list.atEnd()) {
        qulonglong time = 0;
        QVariantList arguments;
        list.beginStructure();
        list >> time >> arguments;
        list.endStructure();
        NotifyCall call;
        call.appName = arguments.value(0).toString();
        call.replacesId = arguments.value(1).toUInt();
        call.icon = arguments.value(2).toString();
        call.summary = arguments.value(3).toString();
        call.body = arguments.value(4).toString();
        // Actions and hints arrive still marshalled inside their variants, so qdbus_cast is needed
        // to turn them into a string list and a map.
        call.actions = qdbus_cast<QStringList>(arguments.value(5));
        call.hints = qdbus_cast<QVariantMap>(arguments.value(6));
        call.timeout = arguments.value(7).toInt();
        calls << call;
    }
    list.endArray();
    return calls;
}

// Messages Qt logged while the test ran; the notifier must log none.
QStringList logged;
QtMessageHandler previousHandler = nullptr;
// Keeps every message so a test can assert the notifier logged nothing, then forwards it to the
// handler installed before, so output still reaches the console; previousHandler is set in
// initTestCase.
void collect(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    logged << message;
    previousHandler(type, context, message);
}

} // namespace

// Each test starts its own private bus and notifier, so mock call counts and assigned ids begin
// fresh every time.
class TestFreedesktopLifecycleNotifier : public QObject {
    Q_OBJECT

    // Starts a private bus with dbusmock's notification daemon, advertising `capabilities`.
    bool startDaemon(DBusTestBus& bus, const QString& capabilities = {}) {
        // With empty capabilities no parameter is passed and the mock advertises its default set;
        // a non-empty string replaces that set.
        QString error;
        QJsonObject parameters;
        if (!capabilities.isEmpty())
            parameters.insert(QStringLiteral("capabilities"), capabilities);
        // The steps short-circuit in order: bus, then mock (a zero return means it failed to
        // start), then waiting for the mock to own its name; any failure is warned about and
        // reported as false.
        if (!bus.start(&error) ||
            bus.startMock(QStringLiteral("notification_daemon"), notifications, &error, parameters) == 0 ||
            !bus.waitForMocks(&error)) {
            qWarning("%s", qPrintable(error));
            return false;
        }
        return true;
    }

private Q_SLOTS:
    // Installed once for the whole run, while init clears the list before every test function and
    // data row, so each check sees only its own messages.
    void initTestCase() { previousHandler = qInstallMessageHandler(collect); }
    void init() { logged.clear(); }

    // Every announced transition, with the body the user reads and what goes to the server.
    void announces_data() {
        // QVariant columns let a row leave activity or outcome unset, mirroring a transition field
        // that holds no value.
        QTest::addColumn<QVariant>("activity"); // invalid = absent
        QTest::addColumn<QVariant>("outcome");
        QTest::addColumn<QString>("provider");
        QTest::addColumn<QString>("body");
        const QVariant none;
        QTest::newRow("needs attention") << QVariant::fromValue(Activity::needsAttention) << none << "Claude"
                                         << "Claude needs your attention.";
        QTest::newRow("needs attention beats a failure") << QVariant::fromValue(Activity::needsAttention)
                                                         << QVariant::fromValue(Outcome::failed) << "Codex"
                                                         << "Codex needs your attention.";
        QTest::newRow("completed turn")
            << QVariant::fromValue(Activity::inactive) << QVariant::fromValue(Outcome::completed) << "Claude"
            << "Claude finished a tracked turn.";
        QTest::newRow("failed turn") << QVariant::fromValue(Activity::inactive)
                                     << QVariant::fromValue(Outcome::failed) << "Claude"
                                     << "Claude ended with a failure.";
        QTest::newRow("outcome alone") << none << QVariant::fromValue(Outcome::completed) << "Codex"
                                       << "Codex finished a tracked turn.";
        // The name is not trimmed: " my agent " followed by " needs your attention." yields two
        // spaces in the middle.
        QTest::newRow("name used verbatim")
            << QVariant::fromValue(Activity::needsAttention) << none << " my agent "
            << " my agent  needs your attention.";
        // With the default capabilities the body is escaped: & becomes &amp; and < and > become
        // &lt; and &gt;; bodyIsPlainForAServerWithoutMarkup covers the unescaped side.
        QTest::newRow("markup escaped for a markup server")
            << QVariant::fromValue(Activity::needsAttention) << none << "R&D <bot>"
            << "R&amp;D &lt;bot&gt; needs your attention.";
    }
    void announces() {
        QFETCH(QVariant, activity);
        QFETCH(QVariant, outcome);
        QFETCH(QString, provider);
        QFETCH(QString, body);
        // A default transition has neither field set; only the valid columns are copied in, so
        // "outcome alone" sends no activity at all.
        AgentLifecycleTransition transition;
        if (activity.isValid())
            transition.activity = activity.value<Activity>();
        if (outcome.isValid())
            transition.outcome = outcome.value<Outcome>();

        DBusTestBus bus;
        QVERIFY(startDaemon(bus));
        FreedesktopLifecycleNotifier notifier(bus.connection());
        // request returns true once the transition is to be announced, but delivery happens later,
        // so the Notify call is polled for rather than read right away.
        QVERIFY(notifier.request(transition, provider));
        QTRY_COMPARE(notifyCalls(bus).size(), 1);

        const NotifyCall call = notifyCalls(bus).first();
        // App name and summary are both fixed, replacesId 0 asks for a new notification, icon and
        // actions are empty, and a timeout of -1 leaves expiry to the server.
        QCOMPARE(call.appName, QStringLiteral("Zorvik"));
        QCOMPARE(call.summary, QStringLiteral("Zorvik"));
        QCOMPARE(call.body, body);
        QCOMPARE(call.replacesId, 0u);
        QCOMPARE(call.icon, QString());
        QCOMPARE(call.actions, QStringList());
        QCOMPARE(call.timeout, -1);
        QCOMPARE(call.hints.value(QStringLiteral("sound-name")).toString(),
                 QStringLiteral("message-new-instant"));
        // Static so it is compiled once for all rows; the identifier must be the prefix followed
        // by a lowercase UUID in 8-4-4-4-12 hex groups.
        static const QRegularExpression identifier(QStringLiteral(
            "^zorvik\\.lifecycle\\.[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$"));
        const QString id = call.hints.value(QStringLiteral("x-zorvik-identifier")).toString();
        QVERIFY2(identifier.match(id).hasMatch(), qPrintable(id));
        // Exactly two hints, so any extra hint added to the notification makes this fail.
        QCOMPARE(call.hints.size(), 2);
        QVERIFY2(logged.isEmpty(), qPrintable(logged.join(QLatin1Char('\n'))));
    }

    void bodyIsPlainForAServerWithoutMarkup() {
        DBusTestBus bus;
        // "body actions" leaves out body-markup, so the same name as the escaping row must reach
        // the server as raw text.
        QVERIFY(startDaemon(bus, QStringLiteral("body actions")));
        FreedesktopLifecycleNotifier notifier(bus.connection());
        QVERIFY(notifier.request({Activity::needsAttention, std::nullopt}, QStringLiteral("R&D <bot>")));
        QTRY_COMPARE(notifyCalls(bus).size(), 1);
        QCOMPARE(notifyCalls(bus).first().body, QStringLiteral("R&D <bot> needs your attention."));
    }

    // Transitions the user is not told about send nothing. They go first on the same connection, so
    // once the one announced request has arrived, anything they sent would have arrived too.
    void staysQuiet_data() {
        QTest::addColumn<QVariant>("activity");
        QTest::addColumn<QVariant>("outcome");
        const QVariant none;
        QTest::newRow("working") << QVariant::fromValue(Activity::working) << none;

        QTest::newRow("inactive alone") << QVariant::fromValue(Activity::inactive) << none;
        QTest::newRow("interrupted") << QVariant::fromValue(Activity::inactive)
                                     << QVariant::fromValue(Outcome::interrupted);
        QTest::newRow("unknown outcome")
            << QVariant::fromValue(Activity::inactive) << QVariant::fromValue(Outcome::unknown);
        QTest::newRow("empty transition") << none << none;
    }
    void staysQuiet() {
        QFETCH(QVariant, activity);
        QFETCH(QVariant, outcome);
        AgentLifecycleTransition transition;
        if (activity.isValid())
            transition.activity = activity.value<Activity>();
        if (outcome.isValid())
            transition.outcome = outcome.value<Outcome>();

        DBusTestBus bus;
        QVERIFY(startDaemon(bus));
        FreedesktopLifecycleNotifier notifier(bus.connection());
        // A quiet transition makes request return false, sending nothing.
        QVERIFY(!notifier.request(transition, QStringLiteral("Claude")));
        // The marker is sent after the quiet request on the same connection; once it has arrived,
        // anything sent earlier has arrived too.
        QVERIFY(notifier.request({Activity::needsAttention, std::nullopt}, QStringLiteral("Marker")));
        QTRY_COMPARE(notifyCalls(bus).size(), 1);
        QCOMPARE(notifyCalls(bus).first().body, QStringLiteral("Marker needs your attention."));
        // A single capability query proves the quiet transition did not even ask the server; only
        // the marker's delivery did.
        QCOMPARE(bus.methodCalls(notifications, notificationsPath, QStringLiteral("GetCapabilities")), 1);
    }

    void everyNotificationIsNew() {
        DBusTestBus bus;
        QVERIFY(startDaemon(bus));
        FreedesktopLifecycleNotifier notifier(bus.connection());
        QVERIFY(notifier.request({Activity::inactive, Outcome::completed}, QStringLiteral("Claude")));
        // Two identical requests in a row are not merged: both must reach the server.
        QVERIFY(notifier.request({Activity::inactive, Outcome::completed}, QStringLiteral("Claude")));
        QTRY_COMPARE(notifyCalls(bus).size(), 2);
        const QList<NotifyCall> calls = notifyCalls(bus);
        const QString first = calls[0].hints.value(QStringLiteral("x-zorvik-identifier")).toString();
        const QString second = calls[1].hints.value(QStringLiteral("x-zorvik-identifier")).toString();
        QVERIFY(first.startsWith(QStringLiteral("zorvik.lifecycle.")));
        QVERIFY(second.startsWith(QStringLiteral("zorvik.lifecycle.")));
        // Each delivery gets a fresh identifier, and both leave replacesId at 0, so the second
        // never replaces the first.
        QVERIFY(first != second);
        QCOMPARE(calls[0].replacesId, 0u);
        QCOMPARE(calls[1].replacesId, 0u);
    }

    void deliveryReportsTheServersId() {
        DBusTestBus bus;
        QVERIFY(startDaemon(bus));
        const auto notification = LifecycleNotification::forTransition(
            {Activity::needsAttention, std::nullopt}, QStringLiteral("Claude"));
        QVERIFY(notification);
        // deliver is a coroutine; waitFor spins the event loop until it finishes. The fresh mock
        // numbers notifications from 1, so two deliveries return 1 and then 2, the ids the server
        // replied with.
        QCOMPARE(QCoro::waitFor(FreedesktopLifecycleNotifier::deliver(bus.connection(), *notification, 5s)),
                 std::optional<uint>(1));
        QCOMPARE(QCoro::waitFor(FreedesktopLifecycleNotifier::deliver(bus.connection(), *notification, 5s)),
                 std::optional<uint>(2));
    }

    // No notification server stands for a user who refused notifications: the request still counts
    // as made, nothing is shown, nothing is logged, and nothing is sent later when a server appears.
    void noServerIsARefusal() {
        DBusTestBus bus;
        QString error;
        QVERIFY2(bus.start(&error), qPrintable(error));
        FreedesktopLifecycleNotifier notifier(bus.connection());
        // With nothing owning the notification name, request still returns true: a missing server
        // is treated as a refusal, not an error.
        QVERIFY(notifier.request({Activity::needsAttention, std::nullopt}, QStringLiteral("Claude")));

        const auto notification = LifecycleNotification::forTransition({Activity::inactive, Outcome::failed},
                                                                       QStringLiteral("Codex"));
        // Delivering directly with no server gives no id and does not throw.
        QCOMPARE(QCoro::waitFor(FreedesktopLifecycleNotifier::deliver(bus.connection(), *notification, 5s)),
                 std::nullopt);

        // The request above went out before the awaited one, so its answer has come back too.
        QVERIFY(bus.startMock(QStringLiteral("notification_daemon"), notifications, &error) != 0);
        QVERIFY2(bus.waitForMocks(&error), qPrintable(error));
        // Lets any pending or retried send go out before counting; zero Notify and zero
        // GetCapabilities calls on the new mock show nothing was queued for later.
        QCoreApplication::processEvents();
        QCOMPARE(bus.methodCalls(notifications, notificationsPath, QStringLiteral("Notify")), 0);
        QCOMPARE(bus.methodCalls(notifications, notificationsPath, QStringLiteral("GetCapabilities")), 0);
        QVERIFY2(logged.isEmpty(), qPrintable(logged.join(QLatin1Char('\n'))));
    }

    // A server that takes the name but never answers is given up on after the timeout, silently.
    void hungServerIsGivenUpOn() {
        DBusTestBus bus;
        QString error;
        QVERIFY2(bus.start(&error), qPrintable(error));
        // A bare mock owns the name but has no methods until one is added through AddMethod.
        QVERIFY2(bus.startBareMock(notifications, notificationsPath, notifications, &error) != 0,
                 qPrintable(error));
        QDBusMessage hang = QDBusMessage::createMethodCall(notifications, notificationsPath,
                                                           QStringLiteral("org.freedesktop.DBus.Mock"),
                                                           QStringLiteral("AddMethod"));
        // GetCapabilities takes no arguments, returns an array of strings and sleeps five seconds
        // before answering.
        hang << notifications << QStringLiteral("GetCapabilities") << QString() << QStringLiteral("as")
             << QStringLiteral("import time; time.sleep(5); ret = ['body']");
        // Adding the method must succeed, or the timeout check below would test a missing method
        // instead of a hung one.
        QCOMPARE(bus.connection().call(hang, QDBus::Block, 5000).type(), QDBusMessage::ReplyMessage);

        const auto notification = LifecycleNotification::forTransition(
            {Activity::needsAttention, std::nullopt}, QStringLiteral("Claude"));
        // The 200 ms deadline is far shorter than the five-second sleep, so deliver stops waiting
        // and returns no id.
        QCOMPARE(
            QCoro::waitFor(FreedesktopLifecycleNotifier::deliver(bus.connection(), *notification, 200ms)),
            std::nullopt);
        // Given up on, not refused: the method itself did not fail.
        QCOMPARE(bus.mockErrors(notifications), QString());
        // Giving up after the timeout must stay silent, just as a refusal does.
        QVERIFY2(logged.isEmpty(), qPrintable(logged.join(QLatin1Char('\n'))));
    }
};

// A QCoreApplication without GUI supplies the event loop that the D-Bus replies, QTRY_COMPARE and
// QCoro::waitFor all depend on.
QTEST_GUILESS_MAIN(TestFreedesktopLifecycleNotifier)
#include "tst_FreedesktopLifecycleNotifier.moc"
