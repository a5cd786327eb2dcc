// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A private dbus-daemon for one test, with the services the test needs on it: python3-dbusmock
// templates and bare objects, or real daemons such as xfconfd. Header-only, QtCore and QtDBus only.
//
//     DBusTestBus bus(DBusTestBus::Kind::system);       // stands in for the system bus
//     QString error;
//     QVERIFY2(bus.start(&error), qPrintable(error));
//     QVERIFY2(bus.startMock("logind", "org.freedesktop.login1", &error), qPrintable(error));
//     QVERIFY2(bus.waitForMocks(&error), qPrintable(error));
//     LinuxThing thing(bus.connection());               // or a child with bus.environment()
//
// Templates are dbusmock's own ("logind", "upower", ...) or paths of .py files (see tests/mocks/).
// startMock() returns as soon as the mock runs, so that several come up side by side, and
// waitForMocks() then waits for all their names; startService() and startBareMock() wait for their
// one name themselves, since the caller talks to it next.
// The daemon runs with --nofork as a child of the test, with a configuration of its own: nothing of
// the machine can be activated on it, only what addActivatableMock() declares. Every process it
// starts is stopped by its pid in stop() or the destructor: the mocks and services, the services the
// bus activated, then the daemon. Should the test crash instead, its children get SIGKILL from the
// kernel (and what the bus activated leaves with the bus). A missing tool is an error for the caller
// to fail on, never a skip.

#include <QByteArray>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>

#include <chrono>
#include <memory>
#include <vector>

#include <csignal>
#include <sys/prctl.h>
#include <sys/types.h>

namespace zorvik::testing {

class DBusTestBus {
public:
    // Which bus the started services take this one for.
    enum class Kind { session, system };

    static inline const QString dbusDaemon = QStringLiteral("dbus-daemon");
    // Debian's python3-dbusmock lives in the system interpreter, whatever python3 is first on PATH.
    static inline const QString python = QStringLiteral("/usr/bin/python3");

    explicit DBusTestBus(Kind kind = Kind::session)
        : kind_(kind), connectionName_(QStringLiteral("zorvik-test-bus-%1").arg(++instances())) {}
    ~DBusTestBus() { stop(); }
    DBusTestBus(const DBusTestBus&) = delete;
    DBusTestBus& operator=(const DBusTestBus&) = delete;

    Kind kind() const { return kind_; }
    QString address() const { return address_; }
    qint64 daemonPid() const { return daemon_ ? daemon_->processId() : 0; }

    // The test's own connection to the bus (one per DBusTestBus, closed in stop()).
    QDBusConnection connection() const { return QDBusConnection(connectionName_); }

    // A new, separate connection; the caller closes it with QDBusConnection::disconnectFromBus(name).
    QDBusConnection connectClient(const QString& name) const {
        return QDBusConnection::connectToBus(address_, name);
    }

    // The environment a child process needs to use this bus as its session or system bus.
    QProcessEnvironment
    environment(QProcessEnvironment base = QProcessEnvironment::systemEnvironment()) const {
        base.insert(busVariable(), address_);
        return base;
    }

    // Lets the bus start the mock on the first call to busName. Call before start().
    bool addActivatableMock(const QString& templateName, const QString& busName, QString* error,
                            const QJsonObject& parameters = {}) {
        if (!ensureDirectory(error))
            return false;
        QStringList command = mockArguments(templateName, busName, parameters);
        for (QString& argument : command) {
            if (argument.contains(QLatin1Char(' ')) || argument.contains(QLatin1Char('"')))
                argument = QLatin1Char('\'') + argument + QLatin1Char('\'');
        }
        QFile file(dir_->filePath(QStringLiteral("services/%1.service").arg(busName)));
        if (!file.open(QIODevice::WriteOnly)) {
            *error = QStringLiteral("cannot write %1: %2").arg(file.fileName(), file.errorString());
            return false;
        }
        file.write(QStringLiteral("[D-BUS Service]\nName=%1\nExec=%2 %3\n")
                       .arg(busName, python, command.join(QLatin1Char(' ')))
                       .toUtf8());
        activatable_ << busName;
        return true;
    }

    // Lets the bus run `command` (with /bin/sh, no single quotes in it) on the first call to
    // busName that asks for a start: a service that is installed but not running. Call before
    // start().
    bool addActivatableCommand(const QString& busName, const QString& command, QString* error) {
        if (!ensureDirectory(error))
            return false;
        QFile file(dir_->filePath(QStringLiteral("services/%1.service").arg(busName)));
        if (command.contains(QLatin1Char('\'')) || !file.open(QIODevice::WriteOnly)) {
            *error = QStringLiteral("cannot write %1: %2").arg(file.fileName(), file.errorString());
            return false;
        }
        file.write(QStringLiteral("[D-BUS Service]\nName=%1\nExec=/bin/sh -c '%2'\n")
                       .arg(busName, command)
                       .toUtf8());
        activatable_ << busName;
        return true;
    }

    bool start(QString* error) {
        if (!ensureDirectory(error))
            return false;
        const QString socket = dir_->filePath(QStringLiteral("bus"));
        // Services the bus activates inherit the daemon's environment, so the address is fixed up
        // front: they find this bus as their own.
        address_ = QStringLiteral("unix:path=") + socket;
        const QString config = dir_->filePath(QStringLiteral("bus.conf"));
        QFile file(config);
        if (!file.open(QIODevice::WriteOnly)) {
            *error = QStringLiteral("cannot write %1: %2").arg(config, file.errorString());
            return false;
        }
        file.write(QStringLiteral(
                       "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                       " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                       "<busconfig>\n"
                       "  <type>session</type>\n"
                       "  <listen>%1</listen>\n"
                       "  <auth>EXTERNAL</auth>\n"
                       "  <servicedir>%2</servicedir>\n"
                       "  <policy context=\"default\">\n"
                       "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
                       "    <allow eavesdrop=\"true\"/>\n"
                       "    <allow own=\"*\"/>\n"
                       "  </policy>\n"
                       "</busconfig>\n")
                       .arg(address_, dir_->filePath(QStringLiteral("services")))
                       .toUtf8());
        file.close();

        daemon_ = newChild();
        daemon_->setProgram(dbusDaemon);
        daemon_->setArguments({QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"),
                               QStringLiteral("--print-address=1")});
        daemon_->setProcessEnvironment(environment());
        daemon_->setStandardErrorFile(dir_->filePath(QStringLiteral("dbus-daemon.err")));
        daemon_->start(QIODevice::ReadOnly);
        if (!daemon_->waitForStarted(5000)) {
            *error = QStringLiteral("cannot start %1 (package dbus-daemon): %2")
                         .arg(dbusDaemon, daemon_->errorString());
            daemon_.reset();
            return false;
        }
        QByteArray printed;
        const QDeadlineTimer deadline(10000);
        while (!printed.contains('\n') && !deadline.hasExpired() && daemon_->state() == QProcess::Running) {
            daemon_->waitForReadyRead(100);
            printed += daemon_->readAllStandardOutput();
        }
        if (!printed.contains('\n')) {
            *error = QStringLiteral("dbus-daemon printed no address: %1")
                         .arg(readFile(QStringLiteral("dbus-daemon.err")));
            stop();
            return false;
        }
        QDBusConnection bus = QDBusConnection::connectToBus(address_, connectionName_);
        if (!bus.isConnected()) {
            *error = QStringLiteral("cannot connect to the test bus: %1").arg(bus.lastError().message());
            stop();
            return false;
        }
        return true;
    }

    // Starts `python3 -m dbusmock` with the template on this bus and returns its pid (0 on failure).
    // waitForMocks() waits until every started mock owns its name.
    qint64 startMock(const QString& templateName, const QString& busName, QString* error,
                     const QJsonObject& parameters = {}) {
        return launch(python, mockArguments(templateName, busName, parameters), busName, environment(),
                      QStringLiteral("python3-dbusmock"), error);
    }

    // Starts Xfce's settings daemon on this bus with its store under `configHome` and none of the
    // machine's channel defaults: xfconfd reads /etc/xdg/xfce4/xfconf whatever XDG_CONFIG_DIRS
    // says, so it runs in a mount namespace of its own (a user namespace, so root is not needed)
    // where that folder is empty. Returns its pid, 0 on failure.
    qint64 startXfconfd(const QString& configHome, QString* error) {
        static const QString xfconfd = QStringLiteral("/usr/lib/x86_64-linux-gnu/xfce4/xfconf/xfconfd");
        if (!QFile::exists(xfconfd)) {
            *error = QStringLiteral("%1 is not installed (scripts/bootstrap installs xfconf)").arg(xfconfd);
            return 0;
        }
        QProcessEnvironment extra;
        extra.insert(QStringLiteral("XDG_CONFIG_HOME"), configHome);
        extra.insert(QStringLiteral("XDG_CONFIG_DIRS"), configHome + QStringLiteral("/no-system-defaults"));
        const QString hideDefaults = QStringLiteral(
            "d=/etc/xdg/xfce4/xfconf; if [ -d $d ]; then mount -t tmpfs -o size=16k none $d || exit 1; fi; "
            "exec \"$0\"");
        return startService(QStringLiteral("/usr/bin/unshare"),
                            {QStringLiteral("--user"), QStringLiteral("--map-root-user"),
                             QStringLiteral("--mount"), QStringLiteral("sh"), QStringLiteral("-c"),
                             hideDefaults, xfconfd},
                            QStringLiteral("org.xfce.Xfconf"), error, extra);
    }

    // Starts `python3 -m dbusmock` with one bare object, to be filled through its
    // org.freedesktop.DBus.Mock interface, and waits until it owns `busName`. Returns its pid, 0 on
    // failure.
    qint64 startBareMock(const QString& busName, const QString& path, const QString& interface,
                         QString* error) {
        return startService(python, dbusmockArguments(busName) << busName << path << interface, busName,
                            error);
    }

    // Starts a program that takes this bus for its own (with `extra` added to its environment) and
    // waits until it owns `busName`. Returns its pid, 0 on failure.
    qint64 startService(const QString& program, const QStringList& arguments, const QString& busName,
                        QString* error, const QProcessEnvironment& extra = {}) {
        if (!QFile::exists(program)) {
            *error =
                QStringLiteral("%1 is not installed (scripts/bootstrap installs its package)").arg(program);
            return 0;
        }
        QProcessEnvironment environment = this->environment();
        for (const QString& name : extra.keys())
            environment.insert(name, extra.value(name));
        const qint64 pid = launch(program, arguments, busName, environment, QString(), error);
        if (pid == 0)
            return 0;
        // More time than a mock gets: a real daemon such as xfconfd reads its store before it takes
        // its name.
        if (!waitForName(children_.back(), QDeadlineTimer(20000), error)) {
            stopMock(pid);
            return 0;
        }
        return pid;
    }

    bool waitForMocks(QString* error, std::chrono::milliseconds timeout = std::chrono::seconds(15)) {
        const QDeadlineTimer deadline(timeout);
        for (const Child& child : children_) {
            if (!waitForName(child, deadline, error))
                return false;
        }
        return true;
    }

    // Stops one started mock or service by its pid and waits until its name is gone from the bus.
    bool stopMock(qint64 pid) {
        for (auto it = children_.begin(); it != children_.end(); ++it) {
            if (it->process->processId() == pid) {
                const QString name = it->busName;
                terminate(*it->process);
                children_.erase(it);
                return waitUntil([&] { return !hasOwner(name); });
            }
        }
        return false;
    }

    bool hasOwner(const QString& name) const {
        const QDBusConnection bus = connection();
        return bus.isConnected() && bus.interface()->isServiceRegistered(name).value();
    }

    // How many calls of `method` the dbusmock object at `path` of `busName` recorded since its last
    // ClearCalls; -1 when it cannot tell.
    int methodCalls(const QString& busName, const QString& path, const QString& method) const {
        QDBusMessage message = QDBusMessage::createMethodCall(
            busName, path, QStringLiteral("org.freedesktop.DBus.Mock"), QStringLiteral("GetMethodCalls"));
        message << method;
        const QDBusMessage reply = connection().call(message, QDBus::Block, 5000);
        if (reply.type() != QDBusMessage::ReplyMessage)
            return -1;
        const QDBusArgument list = reply.arguments().value(0).value<QDBusArgument>();
        int calls = 0;
        list.beginArray();
        while (!list.atEnd()) {
            qulonglong time = 0;
            QVariantList arguments;
            list.beginStructure();
            list >> time >> arguments;
            list.endStructure();
            ++calls;
        }
        list.endArray();
        return calls;
    }

    void stop() {
        for (Child& child : children_)
            terminate(*child.process);
        children_.clear();
        for (const QString& name : std::as_const(activatable_))
            stopActivated(name);
        QDBusConnection::disconnectFromBus(connectionName_);
        if (daemon_) {
            terminate(*daemon_);
            daemon_.reset();
        }
    }

    // The text a mock or service wrote to standard error (a mock's Python traceback, if any).
    QString mockErrors(const QString& busName) const { return readFile(busName + QStringLiteral(".err")); }

private:
    // A mock or service started on the bus, and the name it takes there.
    struct Child {
        QString busName;
        std::unique_ptr<QProcess> process;
    };

    // Starts one child of the bus; `package` names what installs `program` for the error text.
    qint64 launch(const QString& program, const QStringList& arguments, const QString& busName,
                  const QProcessEnvironment& environment, const QString& package, QString* error) {
        if (!daemon_) {
            *error = QStringLiteral("start the bus before its mocks and services");
            return 0;
        }
        auto process = newChild();
        process->setProgram(program);
        process->setArguments(arguments);
        process->setProcessEnvironment(environment);
        process->setStandardOutputFile(QProcess::nullDevice());
        process->setStandardErrorFile(dir_->filePath(busName + QStringLiteral(".err")));
        process->start(QIODevice::ReadOnly);
        if (!process->waitForStarted(5000)) {
            *error = package.isEmpty()
                         ? QStringLiteral("cannot start %1: %2").arg(program, process->errorString())
                         : QStringLiteral("cannot start %1 (package %2): %3")
                               .arg(program, package, process->errorString());
            return 0;
        }
        const qint64 pid = process->processId();
        children_.push_back({busName, std::move(process)});
        return pid;
    }

    bool waitForName(const Child& child, const QDeadlineTimer& deadline, QString* error) const {
        while (!hasOwner(child.busName)) {
            if (child.process->state() != QProcess::Running) {
                *error = QStringLiteral("%1 exited before it took %2: %3")
                             .arg(child.process->program(), child.busName, mockErrors(child.busName));
                return false;
            }
            if (deadline.hasExpired()) {
                *error = QStringLiteral("%1 did not appear on the bus: %2")
                             .arg(child.busName, mockErrors(child.busName));
                return false;
            }
            QThread::msleep(10);
        }
        return true;
    }

    // A child that dies with the test process, even when the test crashes before stop().
    static std::unique_ptr<QProcess> newChild() {
        auto process = std::make_unique<QProcess>();
        process->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
        return process;
    }

    static int& instances() {
        static int count = 0;
        return count;
    }

    QString busVariable() const {
        return kind_ == Kind::session ? QStringLiteral("DBUS_SESSION_BUS_ADDRESS")
                                      : QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS");
    }

    // `python3 -m dbusmock` on this bus, logging the calls it answers beside its errors.
    QStringList dbusmockArguments(const QString& busName) const {
        return {QStringLiteral("-m"), QStringLiteral("dbusmock"),
                kind_ == Kind::session ? QStringLiteral("--session") : QStringLiteral("--system"),
                QStringLiteral("--logfile"), dir_->filePath(busName + QStringLiteral(".log"))};
    }

    QStringList mockArguments(const QString& templateName, const QString& busName,
                              const QJsonObject& parameters) const {
        QStringList arguments = dbusmockArguments(busName);
        arguments << QStringLiteral("--template") << templateName;
        if (!parameters.isEmpty())
            arguments << QStringLiteral("--parameters")
                      << QString::fromUtf8(QJsonDocument(parameters).toJson(QJsonDocument::Compact));
        return arguments;
    }

    bool ensureDirectory(QString* error) {
        if (!dir_) {
            dir_ = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/zorvik-dbus-XXXXXX"));
            if (!dir_->isValid() || !QDir(dir_->path()).mkpath(QStringLiteral("services"))) {
                *error =
                    QStringLiteral("cannot create a directory for the test bus: %1").arg(dir_->errorString());
                dir_.reset();
                return false;
            }
        }
        return true;
    }

    QString readFile(const QString& name) const {
        if (!dir_)
            return {};
        QFile file(dir_->filePath(name));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()).trimmed() : QString();
    }

    // A service the bus started is a child of the daemon, not of the test: find it by the pid the bus
    // reports for its name.
    void stopActivated(const QString& name) {
        QDBusConnection bus = connection();
        if (!bus.isConnected())
            return;
        const QDBusReply<uint> pid = bus.interface()->servicePid(name);
        if (!pid.isValid() || pid.value() == 0)
            return;
        ::kill(static_cast<pid_t>(pid.value()), SIGTERM);
        if (!waitUntil([&] { return !hasOwner(name); }))
            ::kill(static_cast<pid_t>(pid.value()), SIGKILL);
    }

    static void terminate(QProcess& process) {
        if (process.state() == QProcess::NotRunning)
            return;
        ::kill(static_cast<pid_t>(process.processId()), SIGTERM);
        if (!process.waitForFinished(5000)) {
            ::kill(static_cast<pid_t>(process.processId()), SIGKILL);
            process.waitForFinished(3000);
        }
    }

    template <typename Condition> static bool waitUntil(Condition condition) {
        const QDeadlineTimer deadline(5000);
        while (!condition()) {
            if (deadline.hasExpired())
                return false;
            QThread::msleep(10);
        }
        return true;
    }

    Kind kind_;
    QString connectionName_;
    std::unique_ptr<QTemporaryDir> dir_;
    QString address_;
    std::unique_ptr<QProcess> daemon_;
    std::vector<Child> children_;
    QStringList activatable_;
};

} // namespace zorvik::testing
