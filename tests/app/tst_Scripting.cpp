#include "DBusTestBus.h"

#include <QByteArray>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <memory>

using namespace zorvik;

namespace {

const QString sessionName = QStringLiteral("com.zorvik.workmodes");
const QString objectPath = QStringLiteral("/com/zorvik/WorkModes");
const QString interfaceName = QStringLiteral("com.zorvik.WorkModes1");
// Xfce's settings daemon keeps the desktop icons' setting, so the modes that hide them can run.
const QString xfconfd = QStringLiteral("/usr/lib/x86_64-linux-gnu/xfce4/xfconf/xfconfd");

struct CommandResult {
    int status = -1;
    QString out;
    QString err;
};

// The environment of the test's session: its own home, the private bus, no system bus (so no lock
// service either), an Xfce desktop.
QProcessEnvironment sessionEnvironment(const QTemporaryDir& home, const QString& busAddress) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DESKTOP_SESSION", "WAYLAND_DISPLAY", "DISPLAY", "QT_QPA_PLATFORMTHEME"})
        environment.remove(QString::fromLatin1(name));
    environment.insert(QStringLiteral("XDG_CURRENT_DESKTOP"), QStringLiteral("XFCE"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("HOME"), home.path());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral("cache")));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.filePath(QStringLiteral("runtime")));
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), busAddress);
    environment.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"),
                       QStringLiteral("unix:path=") + home.filePath(QStringLiteral("no-system-bus")));
    return environment;
}

// One `zorvik <arguments>` run to its end.
CommandResult runCommand(const QProcessEnvironment& environment, const QStringList& arguments) {
    QProcess process;
    process.setProgram(QStringLiteral(ZORVIK_EXECUTABLE));
    process.setArguments(arguments);
    process.setProcessEnvironment(environment);
    process.start(QIODevice::ReadOnly);
    CommandResult result;
    if (!process.waitForFinished(60000)) {
        ::kill(static_cast<pid_t>(process.processId()), SIGKILL);
        process.waitForFinished(5000);
        result.err = QStringLiteral("did not finish");
        return result;
    }
    result.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out = QString::fromUtf8(process.readAllStandardOutput());
    result.err = QString::fromUtf8(process.readAllStandardError());
    return result;
}

QString describe(const CommandResult& result) {
    return QStringLiteral("status %1\nstdout: %2\nstderr: %3").arg(result.status).arg(result.out, result.err);
}

} // namespace

// The running Zorvik (offscreen, with mock keep-awake services) driven by `zorvik <command>` and by
// plain D-Bus calls from the test, on a private session bus.
class TestScripting : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<testing::DBusTestBus> bus_;
    QTemporaryDir home_;
    QProcessEnvironment environment_;
    std::unique_ptr<QProcess> zorvik_;
    QString zorvikOutput_;

    QString zorvikOutput() {
        zorvikOutput_ += QString::fromUtf8(zorvik_->readAll());
        return zorvikOutput_;
    }

    QVariant property(const QString& name) {
        QDBusMessage get = QDBusMessage::createMethodCall(sessionName, objectPath,
                                                          QStringLiteral("org.freedesktop.DBus.Properties"),
                                                          QStringLiteral("Get"));
        get << interfaceName << name;
        const QDBusMessage answer = bus_->connection().call(get, QDBus::Block, 10000);
        return answer.arguments().value(0).value<QDBusVariant>().variant();
    }

    CommandResult zorvik(const QStringList& arguments) { return runCommand(environment_, arguments); }

private Q_SLOTS:
    void initTestCase() {
        bus_ = std::make_unique<testing::DBusTestBus>();
        QString error;
        QVERIFY2(bus_->start(&error), qPrintable(error));
        QVERIFY2(bus_->startMock(QStringLiteral(ZORVIK_TEST_MOCKS_DIR "/screensaver.py"),
                                 QStringLiteral("org.freedesktop.ScreenSaver"), &error),
                 qPrintable(error));
        QVERIFY2(bus_->startMock(QStringLiteral(ZORVIK_TEST_MOCKS_DIR "/gnome_session_inhibit.py"),
                                 QStringLiteral("org.gnome.SessionManager"), &error),
                 qPrintable(error));
        QVERIFY2(bus_->waitForMocks(&error), qPrintable(error));
        QVERIFY(home_.isValid());
        QProcessEnvironment xfconfEnvironment;
        xfconfEnvironment.insert(QStringLiteral("XDG_CONFIG_HOME"), home_.filePath(QStringLiteral("xfconf")));
        // No channel defaults from the machine.
        xfconfEnvironment.insert(QStringLiteral("XDG_CONFIG_DIRS"), home_.filePath(QStringLiteral("xdg")));
        QVERIFY2(
            bus_->startService(xfconfd, {}, QStringLiteral("org.xfce.Xfconf"), &error, xfconfEnvironment),
            qPrintable(error));

        QVERIFY(QDir(home_.path())
                    .mkdir(QStringLiteral("runtime"),
                           QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
        // A cafe preset that leaves the desktop icons alone: there is no desktop here to hide them on.
        const QByteArray preset = QJsonDocument(QJsonObject{{"keepScreenOn", true},
                                                            {"keepWorking", true},
                                                            {"hideDesktop", false},
                                                            {"appearance", "keepCurrent"},
                                                            {"minutes", 30},
                                                            {"automaticMute", false}})
                                      .toJson(QJsonDocument::Compact);
        QVERIFY(QDir(home_.path()).mkpath(QStringLiteral("config/zorvik")));
        QFile defaults(home_.filePath(QStringLiteral("config/zorvik/com.zorvik.workmodes.json")));
        QVERIFY(defaults.open(QIODevice::WriteOnly));
        defaults.write(
            QJsonDocument(
                QJsonObject{
                    {"format", "zorvik-defaults-1"},
                    {"values", QJsonObject{{"zorvik.cafePreset",
                                            QJsonObject{{"type", "data"},
                                                        {"value", QString::fromLatin1(preset.toBase64())}}}}},
                })
                .toJson());
        defaults.close();

        environment_ = sessionEnvironment(home_, bus_->address());
        zorvik_ = std::make_unique<QProcess>();
        zorvik_->setProgram(QStringLiteral(ZORVIK_EXECUTABLE));
        zorvik_->setProcessEnvironment(environment_);
        zorvik_->setProcessChannelMode(QProcess::MergedChannels);
        zorvik_->start(QIODevice::ReadOnly);
        QVERIFY(zorvik_->waitForStarted(10000));
        const QDeadlineTimer deadline(60000);
        while (!zorvikOutput().contains(QStringLiteral("Zorvik tray: "))) {
            QVERIFY2(zorvik_->state() == QProcess::Running && !deadline.hasExpired(),
                     qPrintable(zorvikOutput()));
            zorvik_->waitForReadyRead(100);
        }
        QVERIFY2(bus_->hasOwner(sessionName), qPrintable(zorvikOutput()));
    }

    void cleanupTestCase() {
        if (zorvik_ && zorvik_->state() != QProcess::NotRunning) {
            ::kill(static_cast<pid_t>(zorvik_->processId()), SIGKILL);
            zorvik_->waitForFinished(5000);
        }
        zorvik_.reset();
        bus_.reset();
    }

    // Each command once, in this order, and the state it leaves behind.
    void commands_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("property");
        QTest::addColumn<QVariant>("value");
        QTest::newRow("screen on") << QStringList{"screen", "on"} << "KeepScreenOn" << QVariant(true);
        QTest::newRow("screen on again") << QStringList{"screen", "on"} << "KeepScreenOn" << QVariant(true);
        QTest::newRow("screen off") << QStringList{"screen", "off"} << "KeepScreenOn" << QVariant(false);
        QTest::newRow("work on") << QStringList{"work", "on"} << "KeepWorking" << QVariant(true);
        QTest::newRow("work off") << QStringList{"work", "off"} << "KeepWorking" << QVariant(false);
        QTest::newRow("cafe off") << QStringList{"cafe", "off"} << "CafeActive" << QVariant(false);
        QTest::newRow("present on") << QStringList{"present", "on"} << "PresentationActive" << QVariant(true);
        QTest::newRow("present off") << QStringList{"present", "off"} << "PresentationActive"
                                     << QVariant(false);
        QTest::newRow("break off") << QStringList{"break", "off"} << "PrivacyBreakActive" << QVariant(false);
        QTest::newRow("appearance system")
            << QStringList{"appearance", "system"} << "AppearanceForced" << QVariant(QString());
        QTest::newRow("desktop hide")
            << QStringList{"desktop", "hide"} << "DesktopIconsHidden" << QVariant(true);
        QTest::newRow("desktop show")
            << QStringList{"desktop", "show"} << "DesktopIconsHidden" << QVariant(false);
    }

    void commands() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, property);
        QFETCH(QVariant, value);
        const CommandResult result = zorvik(arguments);
        QVERIFY2(result.status == 0 && result.err.isEmpty(), qPrintable(describe(result)));
        QCOMPARE(this->property(property), value);
    }

    // Cafe mode watches the current sound output, and there is no sound server here: the start is
    // refused with the alert's text, and it rolled back what it had changed, so there is nothing to end.
    void cafeRefusedThenEnded() {
        const CommandResult started = zorvik({"cafe", "60"});
        QCOMPARE(started.status, 1);
        QVERIFY2(started.err.startsWith(QStringLiteral("zorvik: 無法啟動或結束咖啡廳模式\n")),
                 qPrintable(describe(started)));
        QCOMPARE(property(QStringLiteral("CafeActive")), QVariant(false));
        const CommandResult ended = zorvik({"cafe", "off"});
        QVERIFY2(ended.status == 0, qPrintable(describe(ended)));
        QCOMPARE(property(QStringLiteral("CafeActive")), QVariant(false));
    }

    // A refused operation answers with the text of the alert the shell would have shown, and none is
    // shown: Zorvik goes on answering at once.
    void refusedOperationAnswersWithTheAlertText_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("text");
        QTest::newRow("break") << QStringList{"break"}
                               << QStringLiteral("zorvik: 無法確認「暫時離開」已鎖定 Mac\n");
        QTest::newRow("cafe 45") << QStringList{"cafe", "45"}
                                 << QStringLiteral(
                                        "zorvik: cafe mode runs for 30, 60, 120 or 240 minutes, not 45\n");
    }

    void refusedOperationAnswersWithTheAlertText() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, text);
        const CommandResult result = zorvik(arguments);
        QCOMPARE(result.status, 1);
        QVERIFY2(result.err.startsWith(text), qPrintable(describe(result)));
    }

    // The same refusal to a plain D-Bus client: the error name scripts can test for.
    void refusalHasItsErrorName() {
        const QDBusMessage call = QDBusMessage::createMethodCall(sessionName, objectPath, interfaceName,
                                                                 QStringLiteral("StartPrivacyBreak"));
        const QDBusMessage answer = bus_->connection().call(call, QDBus::Block, 30000);
        QCOMPARE(answer.type(), QDBusMessage::ErrorMessage);
        QCOMPARE(answer.errorName(), QStringLiteral("com.zorvik.WorkModes1.Error.Refused"));
        const QString lastError = property(QStringLiteral("LastError")).toString();
        QVERIFY(!lastError.isEmpty());
        QCOMPARE(answer.errorMessage(), QStringLiteral("無法確認「暫時離開」已鎖定 Mac\n") + lastError);
        QCOMPARE(property(QStringLiteral("PrivacyBreakActive")), QVariant(false));
    }

    void changesAreAnnounced() {
        QSignalSpy announced(this, SIGNAL(propertiesChanged(QString, QVariantMap, QStringList)));
        QVERIFY(bus_->connection().connect(sessionName, objectPath,
                                           QStringLiteral("org.freedesktop.DBus.Properties"),
                                           QStringLiteral("PropertiesChanged"), this,
                                           SIGNAL(propertiesChanged(QString, QVariantMap, QStringList))));
        QCOMPARE(zorvik({"work", "on"}).status, 0);
        QTRY_VERIFY_WITH_TIMEOUT(!announced.isEmpty(), 10000);
        QCOMPARE(announced.first().at(0).toString(), interfaceName);
        QCOMPARE(announced.first().at(1).toMap().value(QStringLiteral("KeepWorking")), QVariant(true));
        QCOMPARE(zorvik({"work", "off"}).status, 0);
    }

    void statusAsJson() {
        QCOMPARE(zorvik({"screen", "on"}).status, 0);
        const CommandResult result = zorvik({"status", "--json"});
        QVERIFY2(result.status == 0, qPrintable(describe(result)));
        QJsonParseError parseError;
        const QJsonObject status = QJsonDocument::fromJson(result.out.toUtf8(), &parseError).object();
        QVERIFY2(parseError.error == QJsonParseError::NoError, qPrintable(result.out));
        QStringList keys = status.keys();
        QCOMPARE(keys, (QStringList{"appearance", "cafe", "desktopIconsHidden", "keepScreenOn", "keepWorking",
                                    "lastError", "presentation", "privacyBreak"}));
        QCOMPARE(status.value("keepScreenOn"), QJsonValue(true));
        QCOMPARE(status.value("keepWorking"), QJsonValue(false));
        QVERIFY(status.value("appearance").isNull());
        QVERIFY(status.value("presentation").isBool());
        QVERIFY(status.value("privacyBreak").isBool());
        QVERIFY(status.value("desktopIconsHidden").isBool());
        QVERIFY(status.value("lastError").isNull() || status.value("lastError").isString());
        const QJsonObject cafe = status.value("cafe").toObject();
        QCOMPARE(cafe.keys(), (QStringList{"active", "remainingSeconds", "status"}));
        QCOMPARE(cafe.value("active"), QJsonValue(false));
        QCOMPARE(cafe.value("remainingSeconds"), QJsonValue(0));
        QVERIFY(cafe.value("status").isString());

        const CommandResult text = zorvik({"status"});
        QVERIFY2(text.status == 0, qPrintable(describe(text)));
        QVERIFY2(text.out.contains(QStringLiteral("Keep screen on:     on\n")), qPrintable(text.out));
        QCOMPARE(zorvik({"screen", "off"}).status, 0);
    }

    void panelOpensOnRequest() {
        QCOMPARE(zorvik({"panel"}).status, 0);
        QTRY_VERIFY_WITH_TIMEOUT(zorvikOutput().contains(QStringLiteral("asked for the panel")), 10000);
    }

    void misuseIsNotSentAnywhere_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("unknown command") << QStringList{"coffee"};
        QTest::newRow("screen without state") << QStringList{"screen"};
        QTest::newRow("cafe with words") << QStringList{"cafe", "soon"};
        QTest::newRow("json without status") << QStringList{"screen", "on", "--json"};
    }

    void misuseIsNotSentAnywhere() {
        QFETCH(QStringList, arguments);
        const CommandResult result = zorvik(arguments);
        QCOMPARE(result.status, 2);
        QVERIFY2(result.err.startsWith(QStringLiteral("zorvik: ")), qPrintable(describe(result)));
    }

    void helpListsEveryCommand() {
        const CommandResult result = zorvik({"--help"});
        QCOMPARE(result.status, 0);
        for (const char* command : {"status [--json]", "screen on|off", "work on|off", "cafe [MINUTES]",
                                    "cafe off", "present on|off", "break", "quit"})
            QVERIFY2(result.out.contains(QString::fromLatin1(command)), command);
    }

    // Without a running Zorvik a command fails and starts none, with a bus or without one.
    void withoutZorvikCommandsFail_data() {
        QTest::addColumn<bool>("withBus");
        QTest::addColumn<QString>("text");
        QTest::newRow("empty bus") << true << QStringLiteral("zorvik: Zorvik is not running in this session");
        QTest::newRow("no bus") << false
                                << QStringLiteral("zorvik: Zorvik is not running: there is no session bus");
    }

    void withoutZorvikCommandsFail() {
        QFETCH(bool, withBus);
        QFETCH(QString, text);
        testing::DBusTestBus empty;
        QString error;
        if (withBus)
            QVERIFY2(empty.start(&error), qPrintable(error));
        QTemporaryDir home;
        const QProcessEnvironment environment = sessionEnvironment(
            home, withBus ? empty.address() : QStringLiteral("unix:path=") + home.filePath("no-session-bus"));
        const CommandResult result = runCommand(environment, {"screen", "on"});
        QCOMPARE(result.status, 3);
        QVERIFY2(result.err.startsWith(text), qPrintable(describe(result)));
        if (withBus)
            QVERIFY(!empty.hasOwner(sessionName));
    }

    // Last: ends the running Zorvik the way its quit button does.
    void quitEndsZorvik() {
        QCOMPARE(zorvik({"screen", "on"}).status, 0);
        const CommandResult result = zorvik({"quit"});
        QVERIFY2(result.status == 0, qPrintable(describe(result)));
        QVERIFY(zorvik_->waitForFinished(30000));
        QCOMPARE(zorvik_->exitStatus(), QProcess::NormalExit);
        QCOMPARE(zorvik_->exitCode(), 0);
        QVERIFY(!bus_->hasOwner(sessionName));
        const CommandResult after = zorvik({"status"});
        QCOMPARE(after.status, 3);
    }

Q_SIGNALS:
    void propertiesChanged(const QString& interface, const QVariantMap& changed,
                           const QStringList& invalidated);
};

QTEST_GUILESS_MAIN(TestScripting)
#include "tst_Scripting.moc"
