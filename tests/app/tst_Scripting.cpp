// SPDX-License-Identifier: GPL-3.0-or-later
#include "DBusTestBus.h"
#include "PrivateMounts.h"
#include "SessionLockServices.h"

#include <QByteArray>
#include <QCoreApplication>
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
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <csignal>
#include <cstdio>
#include <memory>
#include <optional>

#include <sys/prctl.h>
#include <unistd.h>

using namespace zorvik;
using namespace zorvik::testing;

namespace {

const QString sessionName = QStringLiteral("com.zorvik.workmodes");
const QString objectPath = QStringLiteral("/com/zorvik/WorkModes");
const QString interfaceName = QStringLiteral("com.zorvik.WorkModes1");
// The sound server's only output, and the default one.
const QString speakers = QStringLiteral("speakers");
// logind's Lock as dbusmock's session has it, and one that refuses.
const QString lockAccepted = QStringLiteral("self.EmitSignal('', 'Lock', '', [])");
const QString lockRefused = QStringLiteral(
    "raise dbus.exceptions.DBusException('refused', name='org.freedesktop.DBus.Error.AccessDenied')");

// Why the test has no mount namespace of its own; empty when it has one.
QString mountNamespaceError;

struct CommandResult {
    int status = -1;
    QString out;
    QString err;
};

// The environment of the test's session: its own home, the private bus, no system bus (the running
// Zorvik gets one), an Xfce desktop.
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
    // The running Zorvik speaks the source texts (Traditional Chinese), as in the plain C locale.
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANGUAGE"})
        environment.remove(QString::fromLatin1(name));
    environment.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
    return environment;
}

// One `zorvik <arguments>` run to its end, by default as a user with an English desktop; `locale`
// holds the locale variables to set instead ("LANG=zh_TW.UTF-8", "LANGUAGE=zh_TW").
CommandResult runCommand(const QProcessEnvironment& environment, const QStringList& arguments,
                         const QStringList& locale = {QStringLiteral("LANG=en_US.UTF-8")}) {
    QProcess process;
    process.setProgram(QStringLiteral(ZORVIK_EXECUTABLE));
    process.setArguments(arguments);
    QProcessEnvironment commandEnvironment = environment;
    for (const QString& setting : locale)
        commandEnvironment.insert(setting.section(u'=', 0, 0), setting.section(u'=', 1));
    process.setProcessEnvironment(commandEnvironment);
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

// The running Zorvik (offscreen, with mock keep-awake services, a PulseAudio server with one null
// sink and dbusmock's logind on a bus standing in for the system bus) driven by `zorvik <command>`
// and by plain D-Bus calls from the test, on a private session bus.
class TestScripting : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<DBusTestBus> bus_;
    std::unique_ptr<DBusTestBus> system_;
    QTemporaryDir home_;
    QProcessEnvironment environment_;
    std::unique_ptr<QProcess> sound_;
    std::unique_ptr<QProcess> zorvik_;
    QString zorvikOutput_;
    // Every PropertiesChanged of Zorvik's interface since the last clear().
    std::unique_ptr<QSignalSpy> announced_;
    bool lockRefused_ = false;
    qint64 xfconfdPid_ = 0;
    qint64 screenSaverPid_ = 0;
    qint64 sessionManagerPid_ = 0;
    static inline const QString screenSaverName = QStringLiteral("org.freedesktop.ScreenSaver");
    static inline const QString sessionManagerName = QStringLiteral("org.gnome.SessionManager");

    QString zorvikOutput() {
        zorvikOutput_ += QString::fromUtf8(zorvik_->readAll());
        return zorvikOutput_;
    }

    bool startXfconfd(QString* error) {
        xfconfdPid_ = bus_->startXfconfd(home_.filePath(QStringLiteral("xfconf")), error);
        return xfconfdPid_ != 0;
    }

    // Starts the Zorvik under test and waits until it answers on the bus.
    bool startZorvik(QString* error) {
        zorvik_ = std::make_unique<QProcess>();
        zorvikOutput_.clear();
        zorvik_->setProgram(QStringLiteral(ZORVIK_EXECUTABLE));
        zorvik_->setProcessEnvironment(environment_);
        zorvik_->setProcessChannelMode(QProcess::MergedChannels);
        zorvik_->start(QIODevice::ReadOnly);
        if (!zorvik_->waitForStarted(10000)) {
            *error = zorvik_->errorString();
            return false;
        }
        const QDeadlineTimer deadline(60000);
        while (!zorvikOutput().contains(QStringLiteral("Zorvik tray: ")) || !bus_->hasOwner(sessionName)) {
            if (zorvik_->state() != QProcess::Running || deadline.hasExpired()) {
                *error = QStringLiteral("Zorvik did not come up: ") + zorvikOutput();
                return false;
            }
            zorvik_->waitForReadyRead(100);
        }
        return true;
    }

    // Waits for the Zorvik under test to end by itself; its exit code, -1 when it crashed or stayed.
    int zorvikExit() {
        if (!zorvik_->waitForFinished(30000))
            return -1;
        zorvikOutput();
        return zorvik_->exitStatus() == QProcess::NormalExit ? zorvik_->exitCode() : -1;
    }

    // xfconf's store of the desktop icons, as the desktop would show them.
    std::optional<int> iconStyle() {
        QProcess tool;
        tool.setProcessEnvironment(environment_);
        tool.start(QStringLiteral("xfconf-query"),
                   {QStringLiteral("-c"), QStringLiteral("xfce4-desktop"), QStringLiteral("-p"),
                    QStringLiteral("/desktop-icons/style")});
        if (!tool.waitForFinished(10000) || tool.exitCode() != 0)
            return std::nullopt;
        return QString::fromUtf8(tool.readAllStandardOutput()).trimmed().toInt();
    }

    bool setIconStyle(int style) {
        QProcess tool;
        tool.setProcessEnvironment(environment_);
        tool.start(QStringLiteral("xfconf-query"),
                   {QStringLiteral("-c"), QStringLiteral("xfce4-desktop"), QStringLiteral("-p"),
                    QStringLiteral("/desktop-icons/style"), QStringLiteral("-n"), QStringLiteral("-t"),
                    QStringLiteral("int"), QStringLiteral("-s"), QString::number(style)});
        if (!tool.waitForStarted(10000)) {
            qWarning("cannot start xfconf-query (package xfconf)");
            return false;
        }
        return tool.waitForFinished(10000) && tool.exitCode() == 0;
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

    // `zorvik status --json`, parsed; empty when it failed.
    QJsonObject status() {
        const CommandResult result = zorvik({"status", "--json"});
        if (result.status != 0) {
            qWarning("%s", qPrintable(describe(result)));
            return {};
        }
        return QJsonDocument::fromJson(result.out.toUtf8()).object();
    }

    // Waits a while for `name` to be announced with `value` since the last clear of announced_.
    bool announced(const QString& name, const QVariant& value) {
        const QDeadlineTimer deadline(10000);
        for (;;) {
            for (const QList<QVariant>& signal : std::as_const(*announced_)) {
                if (signal.at(0).toString() == interfaceName && signal.at(1).toMap().value(name) == value)
                    return true;
            }
            if (deadline.hasExpired())
                return false;
            announced_->wait(100);
        }
    }

    // pactl against the test's sound server; nullopt when it failed.
    std::optional<QString> pactl(const QStringList& arguments) {
        QProcess tool;
        QProcessEnvironment environment = environment_;
        environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
        tool.setProcessEnvironment(environment);
        tool.start(QStringLiteral("pactl"), arguments);
        if (!tool.waitForFinished(10000) || tool.exitStatus() != QProcess::NormalExit ||
            tool.exitCode() != 0) {
            qWarning() << "pactl" << arguments << "failed:" << tool.readAllStandardError();
            tool.kill();
            tool.waitForFinished();
            return std::nullopt;
        }
        return QString::fromUtf8(tool.readAllStandardOutput()).trimmed();
    }

    std::optional<bool> speakersMuted() {
        const std::optional<QString> mute = pactl({QStringLiteral("get-sink-mute"), speakers});
        if (!mute)
            return std::nullopt;
        return *mute == QLatin1String("Mute: yes");
    }

    // Starts PulseAudio with the one null sink on a socket of the test's own, and waits until it
    // answers with that sink as the default.
    bool startSoundServer(QString* error) {
        const QString socket = home_.filePath(QStringLiteral("pulse.sock"));
        sound_ = std::make_unique<QProcess>();
        sound_->setProgram(QStringLiteral("pulseaudio"));
        sound_->setArguments(
            {QStringLiteral("-n"), QStringLiteral("--daemonize=no"), QStringLiteral("--exit-idle-time=-1"),
             QStringLiteral("--use-pid-file=no"),
             QStringLiteral("--log-target=file:") + home_.filePath(QStringLiteral("pulse.log")),
             QStringLiteral("-L"),
             QStringLiteral("module-native-protocol-unix auth-anonymous=1 socket=") + socket,
             QStringLiteral("-L"), QStringLiteral("module-null-sink sink_name=") + speakers});
        environment_.insert(QStringLiteral("PULSE_SERVER"), QStringLiteral("unix:") + socket);
        sound_->setProcessEnvironment(environment_);
        sound_->setStandardOutputFile(QProcess::nullDevice());
        sound_->setStandardErrorFile(home_.filePath(QStringLiteral("pulse.err")));
        sound_->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
        sound_->start(QIODevice::ReadOnly);
        if (!sound_->waitForStarted(10000)) {
            *error = QStringLiteral("cannot start pulseaudio (package pulseaudio): ") + sound_->errorString();
            return false;
        }
        const QDeadlineTimer deadline(20000);
        while (sound_->state() == QProcess::Running && !deadline.hasExpired()) {
            QProcess probe;
            probe.setProcessEnvironment(environment_);
            probe.start(QStringLiteral("pactl"), {QStringLiteral("info")});
            if (!probe.waitForStarted(5000)) {
                *error =
                    QStringLiteral("cannot start pactl (package pulseaudio-utils): ") + probe.errorString();
                return false;
            }
            if (probe.waitForFinished(5000) && probe.exitCode() == 0)
                return pactl({QStringLiteral("set-default-sink"), speakers}).has_value();
            QThread::msleep(100);
        }
        QFile log(home_.filePath(QStringLiteral("pulse.log")));
        log.open(QIODevice::ReadOnly);
        *error = QStringLiteral("the PulseAudio server did not answer: ") + QString::fromUtf8(log.readAll());
        return false;
    }

    // Replaces the Lock of logind's session; the test's session starts with one that locks.
    bool setLock(const QString& code) {
        QDBusMessage message =
            QDBusMessage::createMethodCall(login1, sessionPath, mockInterface, QStringLiteral("AddMethod"));
        message << sessionInterface << QStringLiteral("Lock") << QString() << QString() << code;
        const QDBusMessage reply = system_->connection().call(message, QDBus::Block, 5000);
        if (reply.type() != QDBusMessage::ReplyMessage)
            qWarning("AddMethod: %s", qPrintable(reply.errorMessage()));
        return reply.type() == QDBusMessage::ReplyMessage;
    }

    bool refuseLock() {
        lockRefused_ = true;
        return setLock(lockRefused);
    }

    // Stops a mock of the session bus and starts a fresh one under the same name, as a service that
    // restarts; the pid is updated.
    bool restartMock(qint64& pid, const QString& templateFile, const QString& name) {
        QString error;
        if (!bus_->stopMock(pid))
            return false;
        pid = bus_->startMock(templateFile, name, &error);
        if (pid == 0 || !bus_->waitForMocks(&error)) {
            qWarning("%s", qPrintable(error));
            return false;
        }
        return true;
    }

    // GNOME's session manager answers Inhibit after `seconds` (0: at once).
    bool setSessionManagerInhibitDelay(double seconds) {
        QDBusMessage message =
            QDBusMessage::createMethodCall(sessionManagerName, QStringLiteral("/org/gnome/SessionManager"),
                                           mockInterface, QStringLiteral("SetDelay"));
        message << QStringLiteral("Inhibit") << seconds;
        return bus_->connection().call(message, QDBus::Block, 5000).type() == QDBusMessage::ReplyMessage;
    }

    // Gives the screen saver mock KDE's GetActive and SetActive, then sets its state: SetActive
    // emits ActiveChanged, as the screen saver does when it locks or unlocks.
    bool setScreenSaverActive(bool active) {
        const auto addMethod = [&](const QString& method, const QString& in, const QString& out,
                                   const QString& code) {
            QDBusMessage message = QDBusMessage::createMethodCall(
                screenSaverName, QStringLiteral("/org/freedesktop/ScreenSaver"), mockInterface,
                QStringLiteral("AddMethod"));
            message << screenSaverName << method << in << out << code;
            return bus_->connection().call(message, QDBus::Block, 5000).type() == QDBusMessage::ReplyMessage;
        };
        if (!addMethod(QStringLiteral("GetActive"), QString(), QStringLiteral("b"),
                       QStringLiteral("ret = getattr(self, 'zorvik_active', False)")) ||
            !addMethod(QStringLiteral("SetActive"), QStringLiteral("b"), QString(),
                       QStringLiteral("self.zorvik_active = args[0]; "
                                      "self.EmitSignal('', 'ActiveChanged', 'b', [args[0]])")))
            return false;
        QDBusMessage set =
            QDBusMessage::createMethodCall(screenSaverName, QStringLiteral("/org/freedesktop/ScreenSaver"),
                                           screenSaverName, QStringLiteral("SetActive"));
        set << active;
        return bus_->connection().call(set, QDBus::Block, 5000).type() == QDBusMessage::ReplyMessage;
    }

    // Whether something keeps the system from sleeping now: GNOME's session manager (the mock) holds
    // a suspend inhibition, or logind a sleep lock (the next service in line).
    bool keepWorkingHeld() {
        QDBusMessage ask =
            QDBusMessage::createMethodCall(sessionManagerName, QStringLiteral("/org/gnome/SessionManager"),
                                           sessionManagerName, QStringLiteral("IsInhibited"));
        ask << 4u;
        const QDBusMessage reply = bus_->connection().call(ask, QDBus::Block, 5000);
        if (reply.type() == QDBusMessage::ReplyMessage && reply.arguments().value(0).toBool())
            return true;
        const QDBusMessage locks = system_->connection().call(
            QDBusMessage::createMethodCall(login1, QStringLiteral("/org/freedesktop/login1"),
                                           QStringLiteral("org.freedesktop.login1.Manager"),
                                           QStringLiteral("ListInhibitors")),
            QDBus::Block, 5000);
        const QDBusArgument list = locks.arguments().value(0).value<QDBusArgument>();
        bool sleep = false;
        list.beginArray();
        while (!list.atEnd()) {
            QString what, who, why, mode;
            uint uid = 0, pid = 0;
            list.beginStructure();
            list >> what >> who >> why >> mode >> uid >> pid;
            list.endStructure();
            sleep = sleep || what.split(QLatin1Char(':')).contains(QStringLiteral("sleep"));
        }
        list.endArray();
        return sleep;
    }

    bool callSession(const QString& interface, const QString& method, const QVariantList& arguments = {}) {
        QDBusMessage message = QDBusMessage::createMethodCall(login1, sessionPath, interface, method);
        message.setArguments(arguments);
        const QDBusMessage reply = system_->connection().call(message, QDBus::Block, 5000);
        if (reply.type() != QDBusMessage::ReplyMessage)
            qWarning("%s: %s", qPrintable(method), qPrintable(reply.errorMessage()));
        return reply.type() == QDBusMessage::ReplyMessage;
    }

private Q_SLOTS:
    void initTestCase() {
        bus_ = std::make_unique<DBusTestBus>();
        QString error;
        QVERIFY2(bus_->start(&error), qPrintable(error));
        screenSaverPid_ =
            bus_->startMock(QStringLiteral(ZORVIK_TEST_MOCKS_DIR "/screensaver.py"), screenSaverName, &error);
        QVERIFY2(screenSaverPid_ != 0, qPrintable(error));
        sessionManagerPid_ = bus_->startMock(
            QStringLiteral(ZORVIK_TEST_MOCKS_DIR "/gnome_session_inhibit.py"), sessionManagerName, &error);
        QVERIFY2(sessionManagerPid_ != 0, qPrintable(error));
        system_ = std::make_unique<DBusTestBus>(DBusTestBus::Kind::system);
        QVERIFY2(system_->start(&error), qPrintable(error));
        QVERIFY2(system_->startMock(QStringLiteral("logind"), login1, &error), qPrintable(error));
        QVERIFY2(bus_->waitForMocks(&error), qPrintable(error));
        QVERIFY2(system_->waitForMocks(&error), qPrintable(error));
        // The session "auto" stands for the caller's own, so logind's Lock reaches this one.
        QDBusMessage addSession = QDBusMessage::createMethodCall(
            login1, QStringLiteral("/org/freedesktop/login1"), mockInterface, QStringLiteral("AddSession"));
        addSession << QStringLiteral("auto") << QStringLiteral("seat0") << uint(::getuid())
                   << QStringLiteral("user") << true;
        const QDBusMessage added = system_->connection().call(addSession, QDBus::Block, 5000);
        QVERIFY2(added.type() == QDBusMessage::ReplyMessage, qPrintable(added.errorMessage()));

        QVERIFY(home_.isValid());
        QVERIFY2(startXfconfd(&error), qPrintable(error));

        QVERIFY(QDir(home_.path())
                    .mkdir(QStringLiteral("runtime"),
                           QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
        environment_ = sessionEnvironment(home_, bus_->address());
        environment_.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), system_->address());
        QVERIFY2(startSoundServer(&error), qPrintable(error));

        // A cafe preset that mutes the output and leaves the desktop icons alone (the desktop
        // commands have them to themselves), saved as the panel saves it.
        const QJsonObject preset{{"keepScreenOn", true}, {"keepWorking", true},
                                 {"hideDesktop", false}, {"appearance", "keepCurrent"},
                                 {"minutes", 30},        {"automaticMute", true}};
        const QByteArray envelope =
            QJsonDocument(QJsonObject{{"version", 1}, {"preset", preset}}).toJson(QJsonDocument::Compact);
        QVERIFY(QDir(home_.path()).mkpath(QStringLiteral("config/zorvik")));
        QFile defaults(home_.filePath(QStringLiteral("config/zorvik/com.zorvik.workmodes.json")));
        QVERIFY(defaults.open(QIODevice::WriteOnly));
        defaults.write(
            QJsonDocument(
                QJsonObject{
                    {"format", "zorvik-defaults-1"},
                    {"values",
                     QJsonObject{{"zorvik.cafePreset",
                                  QJsonObject{{"type", "data"},
                                              {"value", QString::fromLatin1(envelope.toBase64())}}}}},
                })
                .toJson());
        defaults.close();

        QVERIFY2(startZorvik(&error), qPrintable(error));
        announced_ =
            std::make_unique<QSignalSpy>(this, SIGNAL(propertiesChanged(QString, QVariantMap, QStringList)));
        QVERIFY(bus_->connection().connect(sessionName, objectPath,
                                           QStringLiteral("org.freedesktop.DBus.Properties"),
                                           QStringLiteral("PropertiesChanged"), this,
                                           SIGNAL(propertiesChanged(QString, QVariantMap, QStringList))));
    }

    // With nothing timed Zorvik sleeps: no timer of its own wakes its main thread. (Cafe mode's
    // countdown, below, is the one thing that ticks.) Runs first, with every mode off.
    void idleZorvikDoesNotWake() {
        const auto pid = static_cast<qint64>(zorvik_->processId());
        const auto wakeups = [pid] {
            QFile status(QStringLiteral("/proc/%1/task/%1/status").arg(pid));
            if (!status.open(QIODevice::ReadOnly))
                return qint64(-1);
            for (const QByteArray& line : status.readAll().split('\n'))
                if (line.startsWith("voluntary_ctxt_switches:"))
                    return line.mid(line.indexOf(':') + 1).trimmed().toLongLong();
            return qint64(-1);
        };
        QTest::qWait(1000);
        const qint64 before = wakeups();
        QVERIFY(before >= 0);
        // Without a tray (offscreen) the panel is up as a window, and Qt Quick and the bus wake the
        // thread now and then (four times in six seconds here); each one-second timer would add six.
        QTest::qWait(6000);
        const qint64 woken = wakeups() - before;
        QVERIFY2(woken <= 6,
                 qPrintable(QStringLiteral("the idle main thread woke %1 times in 6 s").arg(woken)));
    }

    void cleanup() {
        if (lockRefused_) {
            lockRefused_ = false;
            QVERIFY(setLock(lockAccepted));
        }
    }

    void cleanupTestCase() {
        if (zorvik_ && zorvik_->state() != QProcess::NotRunning) {
            ::kill(static_cast<pid_t>(zorvik_->processId()), SIGKILL);
            zorvik_->waitForFinished(5000);
        }
        zorvik_.reset();
        if (sound_ && sound_->state() != QProcess::NotRunning) {
            ::kill(static_cast<pid_t>(sound_->processId()), SIGTERM);
            if (!sound_->waitForFinished(10000)) {
                ::kill(static_cast<pid_t>(sound_->processId()), SIGKILL);
                sound_->waitForFinished(5000);
            }
        }
        sound_.reset();
        announced_.reset();
        system_.reset();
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

    // A keep-awake service that takes its time to answer: the call is answered once the hold is
    // held, so what the caller reads next is the switch on, never a switch still on its way.
    void answerWaitsForTheHold() {
        QVERIFY(setSessionManagerInhibitDelay(0.3));
        const CommandResult result = zorvik({"work", "on"});
        const QVariant value = property(QStringLiteral("KeepWorking"));
        QVERIFY(setSessionManagerInhibitDelay(0));
        QVERIFY2(result.status == 0 && result.err.isEmpty(), qPrintable(describe(result)));
        QCOMPARE(value, QVariant(true));
        const CommandResult off = zorvik({"work", "off"});
        QVERIFY2(off.status == 0 && off.err.isEmpty(), qPrintable(describe(off)));
        QCOMPARE(property(QStringLiteral("KeepWorking")), QVariant(false));
    }

    // Cafe mode runs for the minutes asked (or the saved ones), mutes the sound server's output
    // with the saved preset, refuses a second start and gives the output back as it found it.
    void cafeRunsUntilEnded_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("mutedBefore");
        QTest::addColumn<qint64>("seconds");
        QTest::newRow("60 minutes, saved") << QStringList{"cafe", "60"} << false << qint64(3600);
        QTest::newRow("the saved duration") << QStringList{"cafe"} << false << qint64(3600);
        QTest::newRow("30 minutes, output already silent")
            << QStringList{"cafe", "30"} << true << qint64(1800);
    }

    void cafeRunsUntilEnded() {
        QFETCH(QStringList, arguments);
        QFETCH(bool, mutedBefore);
        QFETCH(qint64, seconds);
        QVERIFY(pactl({QStringLiteral("set-sink-mute"), speakers, mutedBefore ? "1" : "0"}));
        announced_->clear();

        const CommandResult started = zorvik(arguments);
        QVERIFY2(started.status == 0 && started.err.isEmpty(), qPrintable(describe(started)));
        QVERIFY(announced(QStringLiteral("CafeActive"), true));
        const QJsonObject running = status();
        const QJsonObject cafe = running.value("cafe").toObject();
        QCOMPARE(cafe.value("active"), QJsonValue(true));
        const qint64 remaining = cafe.value("remainingSeconds").toInteger();
        QVERIFY2(remaining > seconds - 60 && remaining <= seconds, qPrintable(QString::number(remaining)));
        QVERIFY2(running.value("lastError").isNull(), qPrintable(running.value("lastError").toString()));
        QCOMPARE(speakersMuted(), std::optional<bool>(true));

        const CommandResult again = zorvik({"cafe", "120"});
        QCOMPARE(again.status, 1);
        QVERIFY2(again.err.startsWith(QStringLiteral("zorvik: 咖啡廳模式已在執行，請先結束它\n")),
                 qPrintable(describe(again)));

        const CommandResult ended = zorvik({"cafe", "off"});
        QVERIFY2(ended.status == 0 && ended.err.isEmpty(), qPrintable(describe(ended)));
        QVERIFY(announced(QStringLiteral("CafeActive"), false));
        QCOMPARE(property(QStringLiteral("CafeRemainingSeconds")), QVariant(qlonglong(0)));
        QCOMPARE(property(QStringLiteral("LastError")), QVariant(QString()));
        QCOMPARE(speakersMuted(), std::optional<bool>(mutedBefore));
        QVERIFY(pactl({QStringLiteral("set-sink-mute"), speakers, QStringLiteral("0")}));
    }

    // A refused operation answers with the text of the alert the shell would have shown, and none is
    // shown: Zorvik goes on answering at once. logind refuses to lock here, and so does every screen
    // saver of the session.
    void refusedOperationAnswersWithTheAlertText_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("text");
        QTest::newRow("break") << QStringList{"break"}
                               << QStringLiteral("zorvik: 無法確認「暫時離開」已鎖定螢幕\n");
        QTest::newRow("cafe 45") << QStringList{"cafe", "45"}
                                 << QStringLiteral(
                                        "zorvik: 咖啡廳模式執行 30、60、120 或 240 分鐘，不能是 45\n");
    }

    void refusedOperationAnswersWithTheAlertText() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, text);
        QVERIFY(refuseLock());
        const CommandResult result = zorvik(arguments);
        QCOMPARE(result.status, 1);
        QVERIFY2(result.err.startsWith(text), qPrintable(describe(result)));
    }

    // A method called by a plain D-Bus client, as a script calls it.
    QDBusMessage callZorvik(const QString& method, const QVariantList& arguments = {}) {
        QDBusMessage call = QDBusMessage::createMethodCall(sessionName, objectPath, interfaceName, method);
        call.setArguments(arguments);
        return bus_->connection().call(call, QDBus::Block, 30000);
    }

    // The same refusal to a plain D-Bus client: the error name scripts can test for.
    void refusalHasItsErrorName() {
        QVERIFY(refuseLock());
        const QDBusMessage answer = callZorvik(QStringLiteral("StartPrivacyBreak"));
        QCOMPARE(answer.type(), QDBusMessage::ErrorMessage);
        QCOMPARE(answer.errorName(), QStringLiteral("com.zorvik.WorkModes1.Error.NotConfirmed"));
        const QString lastError = property(QStringLiteral("LastError")).toString();
        QVERIFY(!lastError.isEmpty());
        // The answer is the alert's: the sentence without the services' error names.
        QVERIFY2(lastError.contains(QStringLiteral("org.freedesktop.DBus.Error")), qPrintable(lastError));
        QCOMPARE(answer.errorMessage(),
                 QStringLiteral("無法確認「暫時離開」已鎖定螢幕\n") +
                     lastError.left(lastError.indexOf(QStringLiteral("（systemd-logind"))) +
                     QStringLiteral("（詳見系統記錄）"));
        QCOMPARE(property(QStringLiteral("PrivacyBreakActive")), QVariant(false));
    }

    // A privacy break locks the session through logind and lasts until it is ended or the user is
    // back (the session locked and unlocked); asking again meanwhile locks nothing more.
    void privacyBreakLocksUntilEnded_data() {
        QTest::addColumn<bool>("userComesBack");
        QTest::newRow("break off") << false;
        QTest::newRow("unlocked") << true;
    }

    void privacyBreakLocksUntilEnded() {
        QFETCH(bool, userComesBack);
        QVERIFY(callSession(mockInterface, QStringLiteral("ClearCalls")));
        announced_->clear();

        const CommandResult started = zorvik({"break"});
        QVERIFY2(started.status == 0 && started.err.isEmpty(), qPrintable(describe(started)));
        QCOMPARE(system_->methodCalls(login1, sessionPath, QStringLiteral("Lock")), 1);
        QVERIFY(announced(QStringLiteral("PrivacyBreakActive"), true));
        QCOMPARE(status().value("privacyBreak"), QJsonValue(true));
        const CommandResult again = zorvik({"break"});
        QVERIFY2(again.status == 0 && again.err.isEmpty(), qPrintable(describe(again)));
        QCOMPARE(system_->methodCalls(login1, sessionPath, QStringLiteral("Lock")), 1);

        if (userComesBack) {
            QVERIFY(callSession(sessionInterface, QStringLiteral("SetLockedHint"), {true}));
            QVERIFY(callSession(sessionInterface, QStringLiteral("SetLockedHint"), {false}));
        } else {
            const CommandResult ended = zorvik({"break", "off"});
            QVERIFY2(ended.status == 0 && ended.err.isEmpty(), qPrintable(describe(ended)));
        }
        QVERIFY(announced(QStringLiteral("PrivacyBreakActive"), false));
        const QJsonObject after = status();
        QCOMPARE(after.value("privacyBreak"), QJsonValue(false));
        QVERIFY2(after.value("lastError").isNull(), qPrintable(after.value("lastError").toString()));
    }

    // Services restarting during a break are not the user coming back: the screen saver that
    // reported the session locked restarts, and so does the session manager that grants the
    // break's keep-working hold. The break stays, its hold is taken again (from the next service
    // in line or the returning one) and nothing is reported; the new screen saver's own unlock
    // then ends the break and its hold.
    void privacyBreakOutlastsServiceRestarts() {
        announced_->clear();
        const CommandResult started = zorvik({"break"});
        QVERIFY2(started.status == 0 && started.err.isEmpty(), qPrintable(describe(started)));
        QVERIFY(announced(QStringLiteral("PrivacyBreakActive"), true));
        QVERIFY(keepWorkingHeld());
        QVERIFY(setScreenSaverActive(true));
        announced_->clear();

        QVERIFY(restartMock(screenSaverPid_, QStringLiteral(ZORVIK_TEST_MOCKS_DIR "/screensaver.py"),
                            screenSaverName));
        QVERIFY(restartMock(sessionManagerPid_,
                            QStringLiteral(ZORVIK_TEST_MOCKS_DIR "/gnome_session_inhibit.py"),
                            sessionManagerName));
        QTRY_VERIFY_WITH_TIMEOUT(keepWorkingHeld(), 10000);
        QTest::qWait(500);
        QCOMPARE(property(QStringLiteral("PrivacyBreakActive")), QVariant(true));
        QCOMPARE(property(QStringLiteral("LastError")), QVariant(QString()));
        for (const QList<QVariant>& signal : std::as_const(*announced_))
            QVERIFY(signal.at(1).toMap().value(QStringLiteral("PrivacyBreakActive")) != QVariant(false));

        QVERIFY(setScreenSaverActive(false));
        QVERIFY(announced(QStringLiteral("PrivacyBreakActive"), false));
        QTRY_VERIFY_WITH_TIMEOUT(!keepWorkingHeld(), 10000);
        const QJsonObject after = status();
        QVERIFY2(after.value("lastError").isNull(), qPrintable(after.value("lastError").toString()));
    }

    void changesAreAnnounced() {
        announced_->clear();
        QCOMPARE(zorvik({"work", "on"}).status, 0);
        QVERIFY(announced(QStringLiteral("KeepWorking"), true));
        QCOMPARE(zorvik({"work", "off"}).status, 0);
        QVERIFY(announced(QStringLiteral("KeepWorking"), false));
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
                                    "lastError", "presentation", "privacyBreak", "recoveryPending"}));
        QCOMPARE(status.value("recoveryPending"), QJsonValue(false));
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

    // The settings folder on a disk that is full (a tmpfs of the test's own mount namespace, over
    // the folder): saving the new duration fails, so cafe mode does not start, the command says why
    // and fails, and the settings file is the one that was there.
    void cafeWithAFullSettingsFolderFails() {
        const QString folder = home_.filePath(QStringLiteral("config/zorvik"));
        const QString settings = folder + QStringLiteral("/com.zorvik.workmodes.json");
        QFile file(settings);
        QVERIFY2(file.open(QIODevice::ReadOnly), "Zorvik wrote no settings file at its start");
        const QByteArray before = file.readAll();
        file.close();
        QVERIFY(!before.isEmpty());
        QVERIFY2(mountNamespaceError.isEmpty(), qPrintable(mountNamespaceError));
        QCOMPARE(mountTmpfs(folder, 64 * 1024), QString());
        const auto unmountLater = qScopeGuard([&] { unmount(folder); });
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(before), before.size());
        file.close();
        QCOMPARE(fillUp(folder + QStringLiteral("/filler")), QString());

        const CommandResult result = zorvik({"cafe", "240"});
        QCOMPARE(result.status, 1);
        QVERIFY2(result.err.startsWith(QStringLiteral("zorvik: 無法儲存咖啡廳設定\n")) &&
                     result.err.contains(QStringLiteral("磁碟空間不足")),
                 qPrintable(describe(result)));
        QCOMPARE(callZorvik(QStringLiteral("StartCafe"), {240u}).errorName(),
                 QStringLiteral("com.zorvik.WorkModes1.Error.NotSaved"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), before);
        QCOMPARE(property(QStringLiteral("CafeActive")), QVariant(false));
    }

    // The user shows the icons again in the desktop's own settings (xfconf here) while Zorvik hides
    // them: the status and the properties follow the desktop's change notice, as a notice rather
    // than a failure, and showing them from Zorvik afterwards has nothing left to do.
    void userChangeIsFollowed() {
        announced_->clear();
        const CommandResult hidden = zorvik({"desktop", "hide"});
        QVERIFY2(hidden.status == 0, qPrintable(describe(hidden)));
        QVERIFY(announced(QStringLiteral("DesktopIconsHidden"), true));
        QCOMPARE(status().value("desktopIconsHidden"), QJsonValue(true));

        QDBusMessage set = QDBusMessage::createMethodCall(
            QStringLiteral("org.xfce.Xfconf"), QStringLiteral("/org/xfce/Xfconf"),
            QStringLiteral("org.xfce.Xfconf"), QStringLiteral("SetProperty"));
        set << QStringLiteral("xfce4-desktop") << QStringLiteral("/desktop-icons/style")
            << QVariant::fromValue(QDBusVariant(QVariant(2)));
        const QDBusMessage reply = bus_->connection().call(set, QDBus::Block, 5000);
        QVERIFY2(reply.type() == QDBusMessage::ReplyMessage, qPrintable(reply.errorMessage()));

        QVERIFY(announced(QStringLiteral("DesktopIconsHidden"), false));
        const QJsonObject now = status();
        QCOMPARE(now.value("desktopIconsHidden"), QJsonValue(false));
        QVERIFY2(now.value("lastError").isNull(), qPrintable(now.value("lastError").toString()));
        QCOMPARE(zorvik({"desktop", "show"}).status, 0);
    }

    void panelOpensOnRequest() {
        QCOMPARE(zorvik({"panel"}).status, 0);
        QTRY_VERIFY_WITH_TIMEOUT(zorvikOutput().contains(QStringLiteral("asked for the panel")), 10000);
    }

    // Misuse answers with status 2 and a reason on standard error; it never reaches the running
    // Zorvik and never starts (or hands over to) one, whatever the arguments look like.
    void misuseIsNotSentAnywhere_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("reason"); // a part of the message; empty: any
        QTest::newRow("unknown command") << QStringList{"coffee"} << QString();
        QTest::newRow("screen without state") << QStringList{"screen"} << QString();
        QTest::newRow("cafe with words")
            << QStringList{"cafe", "soon"} << QStringLiteral("\"soon\" is not a valid duration");
        QTest::newRow("cafe with a negative number")
            << QStringList{"cafe", "-5"} << QStringLiteral("\"-5\" is not a valid duration");
        QTest::newRow("json without status") << QStringList{"screen", "on", "--json"} << QString();
        QTest::newRow("unknown long option")
            << QStringList{"--bogus"} << QStringLiteral("Unknown option 'bogus'");
        QTest::newRow("unknown short option") << QStringList{"-x"} << QStringLiteral("Unknown option 'x'");
        QTest::newRow("unknown option after a toolkit one")
            << QStringList{"-platform", "offscreen", "--bogus"} << QStringLiteral("Unknown option 'bogus'");
        QTest::newRow("unknown option after a command")
            << QStringList{"status", "--bogus"} << QStringLiteral("Unknown option 'bogus'");
    }

    void misuseIsNotSentAnywhere() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, reason);
        const QString panelAsked = QStringLiteral("asked for the panel");
        const int panelsAskedBefore = zorvikOutput().count(panelAsked);
        const CommandResult result = zorvik(arguments);
        QCOMPARE(result.status, 2);
        QVERIFY2(result.err.startsWith(QStringLiteral("zorvik: ")), qPrintable(describe(result)));
        QVERIFY2(result.err.contains(reason), qPrintable(describe(result)));
        QVERIFY2(result.out.isEmpty(), qPrintable(describe(result)));
        // The running Zorvik heard nothing: no second start asked it for the panel.
        QTest::qWait(200);
        QCOMPARE(zorvikOutput().count(panelAsked), panelsAskedBefore);
    }

    void helpListsEveryCommand() {
        const CommandResult result = zorvik({"--help"});
        QCOMPARE(result.status, 0);
        for (const char* command : {"status [--json]", "screen on|off", "work on|off", "cafe [MINUTES]",
                                    "cafe off", "present on|off", "break", "quit"})
            QVERIFY2(result.out.contains(QString::fromLatin1(command)), command);
    }

    // The command line answers in the desktop's language: Chinese for a Chinese desktop and the plain
    // C locale, English for any other; the running Zorvik's own texts (here Chinese) pass through.
    void commandLineSpeaksTheDesktopsLanguage_data() {
        QTest::addColumn<QStringList>("locale");
        QTest::addColumn<bool>("chinese");
        QTest::newRow("en_US") << QStringList{"LANG=en_US.UTF-8"} << false;
        QTest::newRow("zh_TW") << QStringList{"LANG=zh_TW.UTF-8"} << true;
        QTest::newRow("C") << QStringList{"LANG=C.UTF-8"} << true;
        QTest::newRow("LC_ALL=C over en_US") << QStringList{"LANG=en_US.UTF-8", "LC_ALL=C"} << true;
        QTest::newRow("LANGUAGE=zh_TW:en with en_US")
            << QStringList{"LANG=en_US.UTF-8", "LANGUAGE=zh_TW:en"} << true;
    }

    void commandLineSpeaksTheDesktopsLanguage() {
        QFETCH(QStringList, locale);
        QFETCH(bool, chinese);
        static const QRegularExpression han(QStringLiteral("\\p{Han}"));
        const CommandResult help = runCommand(environment_, {"--help"}, locale);
        QVERIFY2(help.status == 0, qPrintable(describe(help)));
        const CommandResult status = runCommand(environment_, {"status"}, locale);
        QVERIFY2(status.status == 0, qPrintable(describe(status)));
        if (chinese) {
            QVERIFY2(help.out.startsWith(QStringLiteral("用法：zorvik [選項] <指令> [引數]\n")),
                     qPrintable(help.out));
            QVERIFY2(help.out.contains(QStringLiteral("在這個工作階段執行的 Zorvik 可用的指令：\n")),
                     qPrintable(help.out));
            QVERIFY2(status.out.startsWith(QStringLiteral("螢幕保持亮著：      ")), qPrintable(status.out));
            for (const char* label : {"\n背景工作不中斷：    ", "\n咖啡廳模式：        ",
                                      "\n簡報模式：          ", "\n外觀：              "})
                QVERIFY2(status.out.contains(QString::fromUtf8(label)), qPrintable(status.out));
        } else {
            QVERIFY2(help.out.startsWith(QStringLiteral("Usage: zorvik [options] <command> [argument]\n")),
                     qPrintable(help.out));
            QVERIFY2(help.out.contains(QStringLiteral("Commands for the Zorvik running in this session:\n")),
                     qPrintable(help.out));
            QVERIFY2(!help.out.contains(han), qPrintable(help.out));
            QVERIFY2(status.out.startsWith(QStringLiteral("Keep screen on:     ")), qPrintable(status.out));
            for (const char* label : {"\nKeep working:       ", "\nCafe mode:          ",
                                      "\nPresentation mode:  ", "\nAppearance:         "})
                QVERIFY2(status.out.contains(QString::fromLatin1(label)), qPrintable(status.out));
        }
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

    // The user changed what a mode had set (unmuted the output during cafe mode, showed the icons
    // during presentation mode); ending the mode, `zorvik quit` and SIGTERM then all succeed: the
    // mode ends, Zorvik ends, and the user's setting stays.
    void userChangeNeverKeepsZorvikOpen_data() {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("end");
        for (const char* mode : {"cafe", "present"}) {
            for (const char* end : {"off", "quit", "SIGTERM"})
                QTest::addRow("%s, then %s", mode, end)
                    << QString::fromLatin1(mode) << QString::fromLatin1(end);
        }
    }

    void userChangeNeverKeepsZorvikOpen() {
        QFETCH(QString, mode);
        QFETCH(QString, end);
        QVERIFY(pactl({QStringLiteral("set-sink-mute"), speakers, QStringLiteral("0")}));
        QVERIFY(setIconStyle(2));
        const bool cafe = mode == QLatin1String("cafe");
        const CommandResult started = zorvik(cafe ? QStringList{"cafe", "30"} : QStringList{"present", "on"});
        QVERIFY2(started.status == 0, qPrintable(describe(started)));
        // The user's own change.
        if (cafe) {
            QCOMPARE(speakersMuted(), std::optional<bool>(true));
            QVERIFY(pactl({QStringLiteral("set-sink-mute"), speakers, QStringLiteral("0")}));
        } else {
            QCOMPARE(iconStyle(), std::optional<int>(0));
            QVERIFY(setIconStyle(2));
        }

        if (end == QLatin1String("off")) {
            const CommandResult ended = zorvik({mode, "off"});
            QVERIFY2(ended.status == 0 && ended.err.isEmpty(), qPrintable(describe(ended)));
            const QJsonObject after = status();
            QCOMPARE(after.value("cafe").toObject().value("status"), QJsonValue(QStringLiteral("尚未啟動")));
            QCOMPARE(after.value("presentation"), QJsonValue(false));
            // Told as a notice: by the mode's tick if it saw the change first, else by the end.
            if (cafe)
                QTRY_VERIFY2_WITH_TIMEOUT(zorvikOutput().contains(QStringLiteral("Zorvik notice: 音訊")),
                                          qPrintable(zorvikOutput()), 5000);
        } else {
            if (end == QLatin1String("quit")) {
                const CommandResult quit = zorvik({"quit"});
                QVERIFY2(quit.status == 0, qPrintable(describe(quit)));
            } else {
                ::kill(static_cast<pid_t>(zorvik_->processId()), SIGTERM);
            }
            QCOMPARE(zorvikExit(), 0);
            if (cafe)
                QVERIFY2(zorvikOutput().contains(QStringLiteral("Zorvik notice: ")),
                         qPrintable(zorvikOutput()));
            QString error;
            QVERIFY2(startZorvik(&error), qPrintable(error));
        }
        QCOMPARE(speakersMuted(), std::optional<bool>(false));
        QCOMPARE(iconStyle(), std::optional<int>(2));
        QVERIFY2(!zorvikOutput().contains(QStringLiteral("需要重試還原")), qPrintable(zorvikOutput()));
    }

    // What really cannot be put back (the desktop's settings service is gone) refuses `zorvik quit`
    // with the reason, and SIGTERM still ends Zorvik after its final pass, the journal kept for the
    // next start.
    void sigtermEndsZorvikThatCannotRestore() {
        QVERIFY(setIconStyle(2));
        const CommandResult started = zorvik({"present", "on"});
        QVERIFY2(started.status == 0, qPrintable(describe(started)));
        QCOMPARE(iconStyle(), std::optional<int>(0));
        QVERIFY(bus_->stopMock(xfconfdPid_));

        // Each failure under its own error name.
        const QDBusMessage ending = callZorvik(QStringLiteral("SetPresentation"), {false});
        QCOMPARE(ending.errorName(), QStringLiteral("com.zorvik.WorkModes1.Error.Failed"));
        QVERIFY2(ending.errorMessage().startsWith(QStringLiteral("無法變更簡報模式\n")),
                 qPrintable(ending.errorMessage()));
        QCOMPARE(callZorvik(QStringLiteral("Quit")).errorName(),
                 QStringLiteral("com.zorvik.WorkModes1.Error.NotRestored"));
        const CommandResult quit = zorvik({"quit"});
        QCOMPARE(quit.status, 1);
        QVERIFY2(quit.err.startsWith(QStringLiteral("zorvik: 需要重試還原\n")), qPrintable(describe(quit)));
        QVERIFY2(quit.err.contains(QStringLiteral("隱藏桌面圖示")), qPrintable(describe(quit)));
        QCOMPARE(zorvik_->state(), QProcess::Running);

        ::kill(static_cast<pid_t>(zorvik_->processId()), SIGTERM);
        QCOMPARE(zorvikExit(), 0);
        QVERIFY2(zorvikOutput().contains(QStringLiteral("Zorvik shutdown: ")), qPrintable(zorvikOutput()));
        const QString journal =
            home_.filePath(QStringLiteral("data/com.zorvik.workmodes/setting-recovery-v1.json"));
        QVERIFY(QFile::exists(journal));

        // Back as the other tests expect it: the desktop's service, its icons and no journal.
        QString error;
        QVERIFY2(startXfconfd(&error), qPrintable(error));
        QVERIFY(setIconStyle(2));
        QVERIFY(QFile::remove(journal));
        QVERIFY2(startZorvik(&error), qPrintable(error));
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

int main(int argc, char** argv) {
    // Before any thread: the full-disk case mounts a tmpfs, in a mount namespace of the test's own
    // that the Zorvik it starts shares. Without one, that case fails and says why.
    mountNamespaceError = enterPrivateMountNamespace();
    QCoreApplication application(argc, argv);
    TestScripting test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_Scripting.moc"
