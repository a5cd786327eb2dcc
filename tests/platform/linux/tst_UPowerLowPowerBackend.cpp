// SPDX-License-Identifier: GPL-3.0-or-later
// UPowerLowPowerBackend against dbusmock's upower and power_profiles_daemon templates on a private
// dbus-daemon standing in for the system bus; a fresh bus for every test.

#include "AwaitTask.h"
#include "DBusTestBus.h"

#include "platform/linux/UPowerLowPowerBackend.h"

#include "core/LowPowerFailure.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

#include <signal.h>

namespace zorvik {

// QCOMPARE's text for a snapshot that differs.
char* toString(const LowPowerSnapshot& snapshot) {
    // QCOMPARE finds this overload by argument lookup in zorvik and prints a mismatched snapshot
    // as its source's raw value and on or off.
    return QTest::toString(
        QStringLiteral("%1, low power %2")
            .arg(rawValue(snapshot.source), snapshot.enabled ? QStringLiteral("on") : QStringLiteral("off")));
}

} // namespace zorvik

using namespace zorvik;
using namespace zorvik::testing;

namespace {

// The UPower service and object path, used both to start mocks and to send them calls directly.
const QString upower = QStringLiteral("org.freedesktop.UPower");
const QString upowerPath = QStringLiteral("/org/freedesktop/UPower");
// power-profiles-daemon is tested under two bus names, the hadess one and the UPower one, each
// with its own object path.
const QString hadessProfiles = QStringLiteral("net.hadess.PowerProfiles");
const QString hadessProfilesPath = QStringLiteral("/net/hadess/PowerProfiles");
const QString upowerProfiles = QStringLiteral("org.freedesktop.UPower.PowerProfiles");
const QString upowerProfilesPath = QStringLiteral("/org/freedesktop/UPower/PowerProfiles");
// A marker for the profiles column meaning that no profiles daemon is started.
const QString none = QStringLiteral("none");

// The exact descriptions expected from a failed read and from a refused switch. They are compared
// as whole strings.
const QString sourceUnreadable = QStringLiteral("無法讀取目前電源來源");
const QString switchingRefused = QStringLiteral("切換需要管理員授權；目前尚未安裝或核准權限元件");

// describe turns a LowPowerFailure into its description, so a row compares text. An operation that
// does not throw gives "(no failure)", which never matches an expected description. Any other
// exception passes through.
QString describe(const std::function<void()>& operation) {
    try {
        operation();
    } catch (const LowPowerFailure& failure) {
        return failure.description();
    }
    return QStringLiteral("(no failure)");
}

} // namespace

class TestUPowerLowPowerBackend : public QObject {
    Q_OBJECT

private:
    // A new bus is made in init and dropped in cleanup, so no mock or property change outlives its
    // case.
    std::unique_ptr<DBusTestBus> bus_;

    // The call is synchronous on the test bus. On failure the returned message is an error reply
    // rather than an exception.
    QDBusMessage callOn(const QString& service, const QString& path, const QString& interface,
                        const QString& method, const QVariantList& arguments) const {
        QDBusMessage call = QDBusMessage::createMethodCall(service, path, interface, method);
        call.setArguments(arguments);
        return bus_->connection().call(call);
    }

    // The interface passed to Set is the service name, since each mock here exports its interface
    // under its bus name. The value is wrapped in QDBusVariant so it travels as a D-Bus variant.
    // The result is true only for a normal reply.
    bool setProperty(const QString& service, const QString& path, const QString& name,
                     const QVariant& value) const {
        const QDBusMessage reply =
            callOn(service, path, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Set"),
                   {service, name, QVariant::fromValue(QDBusVariant(value))});
        return reply.type() == QDBusMessage::ReplyMessage;
    }

    // If Get fails, the reply has no arguments, so value(0) is an invalid QVariant and the result
    // is empty.
    QVariant property(const QString& service, const QString& path, const QString& name) const {
        const QDBusMessage reply = callOn(service, path, QStringLiteral("org.freedesktop.DBus.Properties"),
                                          QStringLiteral("Get"), {service, name});
        return reply.arguments().value(0).value<QDBusVariant>().variant();
    }

    // Starts UPower, or leaves it out for a null `onBattery`.
    bool startUPower(const QVariant& onBattery, QString* error) {
        if (onBattery.isNull())
            return true;
        return bus_->startMock(QStringLiteral("upower"), upower, error,
                               QJsonObject{{QStringLiteral("OnBattery"), onBattery.toBool()}}) != 0 &&
               bus_->waitForMocks(error);
    }

    // power-profiles-daemon under one of its names, or none.
    bool startProfiles(const QString& name, const QString& activeProfile, QString* error) {
        if (name == none)
            return true;
        if (name == hadessProfiles)
            return bus_->startMock(QStringLiteral("power_profiles_daemon"), hadessProfiles, error,
                                   QJsonObject{{QStringLiteral("ActiveProfile"), activeProfile}}) != 0 &&
                   bus_->waitForMocks(error);
        // dbusmock has no template for the newer name: an object with the one property read here.
        if (!bus_->startBareMock(upowerProfiles, upowerProfilesPath, upowerProfiles, error))
            return false;
        const QDBusMessage reply =
            callOn(upowerProfiles, upowerProfilesPath, QStringLiteral("org.freedesktop.DBus.Mock"),
                   QStringLiteral("AddProperty"),
                   {upowerProfiles, QStringLiteral("ActiveProfile"),
                    QVariant::fromValue(QDBusVariant(activeProfile))});
        // The error text is filled in only on failure, so callers can print it with QVERIFY2.
        if (reply.type() != QDBusMessage::ReplyMessage)
            *error = reply.errorMessage();
        return reply.type() == QDBusMessage::ReplyMessage;
    }

private Q_SLOTS:
    void init() {
        // The system kind matches the bus the backend is given for UPower and the profiles daemon.
        bus_ = std::make_unique<DBusTestBus>(DBusTestBus::Kind::system);
        QString error;
        QVERIFY2(bus_->start(&error), qPrintable(error));
    }

    void cleanup() { bus_.reset(); }

    // The source follows OnBattery. Low power is on only when the active profile is "power-saver",
    // whichever name serves it. A missing profiles daemon reads as off rather than as a failure.
    void readsSourceAndPowerSaver_data() {
        QTest::addColumn<bool>("onBattery");
        QTest::addColumn<QString>("profiles");
        QTest::addColumn<QString>("activeProfile");
        QTest::addColumn<LowPowerSnapshot>("expected");
        const LowPowerSource battery = LowPowerSource::battery;
        const LowPowerSource charger = LowPowerSource::charger;
        QTest::newRow("battery, power-saver")
            << true << hadessProfiles << "power-saver" << LowPowerSnapshot{battery, true};
        QTest::newRow("charger, power-saver")
            << false << hadessProfiles << "power-saver" << LowPowerSnapshot{charger, true};
        QTest::newRow("battery, balanced")
            << true << hadessProfiles << "balanced" << LowPowerSnapshot{battery, false};
        QTest::newRow("charger, performance")
            << false << hadessProfiles << "performance" << LowPowerSnapshot{charger, false};
        QTest::newRow("battery, power-saver under the UPower name")
            << true << upowerProfiles << "power-saver" << LowPowerSnapshot{battery, true};
        QTest::newRow("charger, balanced under the UPower name")
            << false << upowerProfiles << "balanced" << LowPowerSnapshot{charger, false};
        QTest::newRow("battery, no profiles daemon")
            << true << none << "" << LowPowerSnapshot{battery, false};
        QTest::newRow("charger, no profiles daemon")
            << false << none << "" << LowPowerSnapshot{charger, false};
    }

    void readsSourceAndPowerSaver() {
        QFETCH(bool, onBattery);
        QFETCH(QString, profiles);
        QFETCH(QString, activeProfile);
        QFETCH(LowPowerSnapshot, expected);
        QString error;
        QVERIFY2(startUPower(onBattery, &error), qPrintable(error));
        QVERIFY2(startProfiles(profiles, activeProfile, &error), qPrintable(error));

        // The backend gets the test bus directly, so it never reaches the machine's real system
        // bus.
        UPowerLowPowerBackend backend(bus_->connection());
        QCOMPARE(awaited(backend.read()), expected);
    }

    // Unplugging and switching profiles show up in the next read.
    void readsTheCurrentStateEachTime() {
        QString error;
        QVERIFY2(startUPower(false, &error), qPrintable(error));
        QVERIFY2(startProfiles(hadessProfiles, QStringLiteral("balanced"), &error), qPrintable(error));
        UPowerLowPowerBackend backend(bus_->connection());
        QCOMPARE(awaited(backend.read()), (LowPowerSnapshot{LowPowerSource::charger, false}));

        QVERIFY(setProperty(upower, upowerPath, QStringLiteral("OnBattery"), true));
        QVERIFY(setProperty(hadessProfiles, hadessProfilesPath, QStringLiteral("ActiveProfile"),
                            QStringLiteral("power-saver")));

        QCOMPARE(awaited(backend.read()), (LowPowerSnapshot{LowPowerSource::battery, true}));
    }

    // Three ways UPower can fail to give a Boolean OnBattery: it is absent, it lacks the property,
    // or the property is a string. Each must give the same failure whether or not power-saver is
    // on.
    void unreadableSourceIsAFailure_data() {
        QTest::addColumn<QString>("upowerState");
        QTest::addColumn<QString>("profiles");
        QTest::newRow("no UPower") << "absent" << none;
        QTest::newRow("no UPower, power-saver on") << "absent" << hadessProfiles;
        QTest::newRow("UPower without OnBattery") << "no property" << hadessProfiles;
        QTest::newRow("OnBattery not a Boolean") << "string" << none;
    }

    void unreadableSourceIsAFailure() {
        QFETCH(QString, upowerState);
        QFETCH(QString, profiles);
        QString error;
        // A bare mock is used instead of the upower template, so it starts with no OnBattery at
        // all.
        if (upowerState != QLatin1String("absent"))
            QVERIFY2(bus_->startBareMock(upower, upowerPath, upower, &error), qPrintable(error));
        // The value "yes" is added as a string, so a backend converting it loosely to a bool would
        // not throw.
        if (upowerState == QLatin1String("string")) {
            const QDBusMessage reply = callOn(upower, upowerPath, QStringLiteral("org.freedesktop.DBus.Mock"),
                                              QStringLiteral("AddProperty"),
                                              {upower, QStringLiteral("OnBattery"),
                                               QVariant::fromValue(QDBusVariant(QStringLiteral("yes")))});
            QVERIFY2(reply.type() == QDBusMessage::ReplyMessage, qPrintable(reply.errorMessage()));
        }
        QVERIFY2(startProfiles(profiles, QStringLiteral("power-saver"), &error), qPrintable(error));

        UPowerLowPowerBackend backend(bus_->connection());

        QCOMPARE(describe([&] { awaited(backend.read()); }), sourceUnreadable);
    }

    // Every combination of requested state and power source.
    void switchingIsRefused_data() {
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<LowPowerSource>("source");
        QTest::newRow("on, battery") << true << LowPowerSource::battery;
        QTest::newRow("on, charger") << true << LowPowerSource::charger;
        QTest::newRow("off, battery") << false << LowPowerSource::battery;
        QTest::newRow("off, charger") << false << LowPowerSource::charger;
    }

    void switchingIsRefused() {
        QFETCH(bool, enabled);
        QFETCH(LowPowerSource, source);
        QString error;
        QVERIFY2(startUPower(true, &error), qPrintable(error));
        // The profile starts opposite to the request, so a switch that went through would show up
        // as a changed ActiveProfile.
        QVERIFY2(startProfiles(hadessProfiles,
                               enabled ? QStringLiteral("balanced") : QStringLiteral("power-saver"), &error),
                 qPrintable(error));
        UPowerLowPowerBackend backend(bus_->connection());

        QCOMPARE(describe([&] { awaited(backend.set(enabled, source)); }), switchingRefused);

        QCOMPARE(property(hadessProfiles, hadessProfilesPath, QStringLiteral("ActiveProfile")).toString(),
                 enabled ? QStringLiteral("balanced") : QStringLiteral("power-saver"));
        // Not even a hold was asked for.
        const QDBusMessage calls =
            callOn(hadessProfiles, hadessProfilesPath, QStringLiteral("org.freedesktop.DBus.Mock"),
                   QStringLiteral("GetCalls"), {});
        QCOMPARE(calls.type(), QDBusMessage::ReplyMessage);
        // GetCalls answers with an array of recorded calls. atEnd right after beginArray means the
        // profiles mock received no method call at all.
        const QDBusArgument list = calls.arguments().value(0).value<QDBusArgument>();
        list.beginArray();
        QVERIFY(list.atEnd());
        list.endArray();
    }

    // A UPower that takes the call and never answers (its process stopped) holds up nothing: the
    // main thread's event loop keeps beating while the read waits, and the read fails at its bound.
    // A backend destroyed meanwhile ends its read the same way, without touching what is gone.
    void aHungUPowerFailsTheReadAtItsBound_data() {
        // Whether the backend is destroyed while its read is still waiting.
        QTest::addColumn<bool>("destroyed");
        QTest::newRow("backend kept") << false;
        QTest::newRow("backend destroyed while the read waits") << true;
    }

    void aHungUPowerFailsTheReadAtItsBound() {
        QFETCH(bool, destroyed);
        QString error;
        // The mock's process id is kept so the test can stop that process.
        const qint64 pid = bus_->startMock(QStringLiteral("upower"), upower, &error,
                                           QJsonObject{{QStringLiteral("OnBattery"), true}});
        QVERIFY2(pid != 0 && bus_->waitForMocks(&error), qPrintable(error));
        // A 400 ms bound is given to the backend. The timing checks below are made against it.
        constexpr std::chrono::milliseconds bound(400);
        auto backend = std::make_unique<UPowerLowPowerBackend>(bus_->connection(), bound);
        // A first read while the mock runs shows the bus is healthy. No profiles daemon is
        // started, so low power reads as off.
        QCOMPARE(awaited(backend->read()), (LowPowerSnapshot{LowPowerSource::battery, false}));

        // SIGSTOP freezes the mock, so a method call sent to it gets no answer until SIGCONT.
        QVERIFY(::kill(pid_t(pid), SIGSTOP) == 0);
        int beats = 0;
        // A 10 ms timer counts beats while the read waits. Beats arrive only if the main event
        // loop is not blocked.
        QTimer heartbeat;
        QObject::connect(&heartbeat, &QTimer::timeout, [&beats] { ++beats; });
        heartbeat.start(10);
        QElapsedTimer clock;
        clock.start();
        // read() must return its task at once; the wait for UPower happens inside the task.
        QCoro::Task<LowPowerSnapshot> reading = backend->read();
        const qint64 returnedAfter = clock.elapsed();
        // Resetting here destroys the backend while its read is still pending.
        if (destroyed)
            backend.reset();
        const QString failure = describe([&] { awaited(std::move(reading)); });
        const qint64 endedAfter = clock.elapsed();
        // The mock resumes before the checks, so a failed check does not leave a stopped process
        // behind.
        QVERIFY(::kill(pid_t(pid), SIGCONT) == 0);

        QCOMPARE(failure, sourceUnreadable);
        QVERIFY2(returnedAfter < 100, qPrintable(QString::number(returnedAfter)));
        // The read must fail no sooner than 50 ms before the bound and within a second after it,
        // which with a 400 ms bound is between 350 and 1400 ms.
        QVERIFY2(endedAfter >= bound.count() - 50 && endedAfter < bound.count() + 1000,
                 qPrintable(QString::number(endedAfter)));
        // A 10 ms heartbeat over about 400 ms: most beats came, none was held up for the bound.
        QVERIFY2(beats >= 15, qPrintable(QString::number(beats)));
    }
};

// A core application is enough, since the backend only talks to the bus.
QTEST_GUILESS_MAIN(TestUPowerLowPowerBackend)
#include "tst_UPowerLowPowerBackend.moc"
