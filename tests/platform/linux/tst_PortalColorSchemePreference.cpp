// SPDX-License-Identifier: GPL-3.0-or-later
// PortalColorSchemePreference against a portal Settings mock (tests/mocks/portal_settings.py) on a
// private session bus; a fresh bus for every test.

#include "DBusTestBus.h"

#include "platform/linux/PortalColorSchemePreference.h"

#include <QDBusMessage>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <optional>

using namespace zorvik::platform;
using namespace zorvik::testing;

namespace {

const QString portal = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString mockTemplate = QStringLiteral(ZORVIK_TEST_MOCKS_DIR "/portal_settings.py");

} // namespace

Q_DECLARE_METATYPE(std::optional<bool>)

class TestPortalColorSchemePreference : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<DBusTestBus> bus_;

    qint64 startPortal(const QJsonObject& parameters) {
        QString error;
        const qint64 pid = bus_->startMock(mockTemplate, portal, &error, parameters);
        if (pid == 0 || !bus_->waitForMocks(&error))
            qWarning("%s", qPrintable(error));
        return pid;
    }

    // The preference on a connection of its own, as Zorvik's, after its first read.
    std::unique_ptr<PortalColorSchemePreference> started() {
        auto preference =
            std::make_unique<PortalColorSchemePreference>(bus_->connectClient(QStringLiteral("zorvik")));
        QSignalSpy spy(preference.get(), &ColorSchemePreference::changed);
        preference->start();
        // A first read that finds no preference signals nothing; give it time to answer.
        spy.wait(PortalColorSchemePreference::readTimeoutMs + 500);
        return preference;
    }

    bool setScheme(uint value) {
        QDBusMessage message =
            QDBusMessage::createMethodCall(portal, portalPath, QStringLiteral("org.freedesktop.DBus.Mock"),
                                           QStringLiteral("SetColorScheme"));
        message << value;
        return bus_->connection().call(message).type() == QDBusMessage::ReplyMessage;
    }

private Q_SLOTS:
    void init() {
        QString error;
        bus_ = std::make_unique<DBusTestBus>();
        QVERIFY2(bus_->start(&error), qPrintable(error));
    }
    void cleanup() {
        QDBusConnection::disconnectFromBus(QStringLiteral("zorvik"));
        bus_.reset();
    }

    // What the portal says at the start; without a portal or the key there is no preference.
    void readsTheStartingValue_data() {
        QTest::addColumn<QJsonObject>("parameters");
        QTest::addColumn<bool>("portalRuns");
        QTest::addColumn<std::optional<bool>>("expected");
        QTest::newRow("dark") << QJsonObject{{"color-scheme", 1}} << true << std::optional<bool>(true);
        QTest::newRow("light") << QJsonObject{{"color-scheme", 2}} << true << std::optional<bool>(false);
        QTest::newRow("no preference") << QJsonObject{{"color-scheme", 0}} << true << std::optional<bool>();
        QTest::newRow("unknown value") << QJsonObject{{"color-scheme", 7}} << true << std::optional<bool>();
        QTest::newRow("no such key") << QJsonObject{} << true << std::optional<bool>();
        QTest::newRow("no portal") << QJsonObject{} << false << std::optional<bool>();
    }
    void readsTheStartingValue() {
        QFETCH(QJsonObject, parameters);
        QFETCH(bool, portalRuns);
        QFETCH(std::optional<bool>, expected);
        if (portalRuns)
            QVERIFY(startPortal(parameters) != 0);
        const auto preference = started();
        QCOMPARE(preference->prefersDark(), expected);
    }

    // The desktop's style switched while Zorvik runs: one change per new value.
    void followsChanges() {
        QVERIFY(startPortal({{"color-scheme", 2}}) != 0);
        const auto preference = started();
        QCOMPARE(preference->prefersDark(), std::optional<bool>(false));
        QSignalSpy spy(preference.get(), &ColorSchemePreference::changed);

        QVERIFY(setScheme(1));
        QTRY_COMPARE(spy.count(), 1);
        QCOMPARE(preference->prefersDark(), std::optional<bool>(true));
        QVERIFY(setScheme(1));
        QVERIFY(setScheme(0));
        QTRY_COMPARE(spy.count(), 2);
        QCOMPARE(preference->prefersDark(), std::optional<bool>());
    }

    // Only the portal speaks for the desktop: the same signal from another connection is ignored.
    void ignoresSignalsFromOthers() {
        QVERIFY(startPortal({{"color-scheme", 2}}) != 0);
        const auto preference = started();
        QSignalSpy spy(preference.get(), &ColorSchemePreference::changed);
        QDBusMessage forged = QDBusMessage::createSignal(
            portalPath, QStringLiteral("org.freedesktop.portal.Settings"), QStringLiteral("SettingChanged"));
        forged << QStringLiteral("org.freedesktop.appearance") << QStringLiteral("color-scheme")
               << QVariant::fromValue(QDBusVariant(1u));
        QVERIFY(bus_->connection().send(forged));
        QTest::qWait(300);
        QCOMPARE(spy.count(), 0);
        QCOMPARE(preference->prefersDark(), std::optional<bool>(false));
    }

    // A portal that leaves takes its preference with it; one that comes back is read again.
    void followsThePortalLeavingAndReturning() {
        const qint64 pid = startPortal({{"color-scheme", 1}});
        QVERIFY(pid != 0);
        const auto preference = started();
        QCOMPARE(preference->prefersDark(), std::optional<bool>(true));

        QVERIFY(bus_->stopMock(pid));
        QTRY_COMPARE(preference->prefersDark(), std::optional<bool>());
        QVERIFY(startPortal({{"color-scheme", 2}}) != 0);
        QTRY_COMPARE(preference->prefersDark(), std::optional<bool>(false));
    }

    // The portal is installed but nobody started it yet (Zorvik starting first at login): the read
    // starts it, also when it takes longer to come up than a read may wait.
    void startsAnInstalledPortal_data() {
        QTest::addColumn<double>("startupSeconds");
        QTest::newRow("quick start") << 0.0;
        QTest::newRow("slower than a read") << 2.0;
    }
    void startsAnInstalledPortal() {
        QFETCH(double, startupSeconds);
        QTemporaryDir dir;
        QFile starter(dir.filePath(QStringLiteral("start-portal.sh")));
        QVERIFY(starter.open(QIODevice::WriteOnly));
        starter.write(QStringLiteral("sleep %1\nexec /usr/bin/python3 -m dbusmock --session -t %2 -p "
                                     "'{\"color-scheme\": 1}'\n")
                          .arg(startupSeconds)
                          .arg(mockTemplate)
                          .toUtf8());
        starter.close();
        QString error;
        bus_ = std::make_unique<DBusTestBus>();
        QVERIFY2(
            bus_->addActivatableCommand(portal, QStringLiteral("exec /bin/sh ") + starter.fileName(), &error),
            qPrintable(error));
        QVERIFY2(bus_->start(&error), qPrintable(error));
        PortalColorSchemePreference preference(bus_->connectClient(QStringLiteral("zorvik")));
        preference.start();
        QTRY_COMPARE_WITH_TIMEOUT(preference.prefersDark(), std::optional<bool>(true), 10000);
    }

    // A portal that does not answer leaves no preference once the read's time is up.
    void aHungPortalMeansNoPreference() {
        QVERIFY(startPortal({{"color-scheme", 1}, {"read-delay", 4}}) != 0);
        PortalColorSchemePreference preference(bus_->connectClient(QStringLiteral("zorvik")));
        QElapsedTimer clock;
        clock.start();
        preference.start();
        QVERIFY(clock.elapsed() < 100); // start() does not wait for the answer
        QTest::qWait(PortalColorSchemePreference::readTimeoutMs + 300);
        QCOMPARE(preference.prefersDark(), std::optional<bool>());
    }
};

QTEST_GUILESS_MAIN(TestPortalColorSchemePreference)
#include "tst_PortalColorSchemePreference.moc"
