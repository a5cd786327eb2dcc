#pragma once

// The real services behind the desktop, appearance and power-source backends, started privately for
// one test: a dbus-daemon of the test's own (as session bus, or standing in for the system bus), the
// daemons and python3-dbusmock services on it, and GSettings' keyfile store with schemas compiled
// into a temporary directory.
//
// Every process is a child of the test and is stopped by its pid. The bus has no service
// directories, so nothing of the machine is activated behind the test's back. A missing tool is an
// error for the test to fail on, never a reason to skip.

#include <QByteArray>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>

#include <memory>
#include <vector>

#include <csignal>
#include <sys/types.h>

namespace zorvik::testing {

// Debian's python3-dbusmock belongs to the system interpreter, whatever python3 comes first on PATH.
inline const QString systemPython = QStringLiteral("/usr/bin/python3");

struct ToolRun {
    bool ran = false;
    int exitCode = -1;
    QString output; // standard output, trimmed
    QString errors; // standard error, or why the tool did not run
};

// Runs a command-line tool to its end.
inline ToolRun runTool(const QString& program, const QStringList& arguments,
                       const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment()) {
    ToolRun run;
    const QString executable =
        QDir::isAbsolutePath(program) ? program : QStandardPaths::findExecutable(program);
    if (executable.isEmpty() || !QFile::exists(executable)) {
        run.errors = QStringLiteral("%1 is not installed (scripts/bootstrap installs it)").arg(program);
        return run;
    }
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(executable, arguments);
    if (!process.waitForFinished(30000)) {
        run.errors = QStringLiteral("%1 did not finish: %2").arg(program, process.errorString());
        process.kill();
        process.waitForFinished(3000);
        return run;
    }
    run.ran = process.exitStatus() == QProcess::NormalExit;
    run.exitCode = process.exitCode();
    run.output = QString::fromUtf8(process.readAllStandardOutput()).trimmed();
    run.errors = QString::fromUtf8(process.readAllStandardError()).trimmed();
    return run;
}

// Copies the schema files of `sourceDirectories` into `targetDirectory` and compiles them as a
// distribution would, with --strict so that a broken test schema fails here.
inline bool compileSchemas(const QStringList& sourceDirectories, const QString& targetDirectory,
                           QString* error) {
    if (!QDir().mkpath(targetDirectory)) {
        *error = QStringLiteral("cannot create %1").arg(targetDirectory);
        return false;
    }
    for (const QString& source : sourceDirectories) {
        const QStringList files = QDir(source).entryList({QStringLiteral("*.xml")}, QDir::Files);
        if (files.isEmpty()) {
            *error = QStringLiteral("no schema files in %1").arg(source);
            return false;
        }
        for (const QString& file : files) {
            const QString target = QDir(targetDirectory).filePath(file);
            QFile::remove(target);
            if (!QFile::copy(QDir(source).filePath(file), target)) {
                *error = QStringLiteral("cannot copy %1 to %2").arg(file, targetDirectory);
                return false;
            }
        }
    }
    const ToolRun run =
        runTool(QStringLiteral("glib-compile-schemas"), {QStringLiteral("--strict"), targetDirectory});
    if (!run.ran || run.exitCode != 0) {
        *error = QStringLiteral("glib-compile-schemas --strict %1: %2").arg(targetDirectory, run.errors);
        return false;
    }
    return true;
}

// Points this process's GSettings at the keyfile store under `root` and at the schemas compiled
// into `schemaDirectory`. GIO reads these once, at its first use of GSettings: call it before.
inline void useKeyfileGSettings(const QString& root, const QString& schemaDirectory) {
    qputenv("GSETTINGS_BACKEND", "keyfile");
    qputenv("XDG_CONFIG_HOME", QDir(root).filePath(QStringLiteral("config")).toLocal8Bit());
    qputenv("GSETTINGS_SCHEMA_DIR", schemaDirectory.toLocal8Bit());
}

// A dbus-daemon of the test's own and the services started on it.
class PrivateBus {
public:
    enum class Kind { session, system };

    explicit PrivateBus(Kind kind = Kind::session)
        : kind_(kind), connectionName_(QStringLiteral("zorvik-private-bus-%1").arg(++instances())) {}
    ~PrivateBus() { stop(); }
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    QString address() const { return address_; }
    // The test's connection to the bus, closed in stop().
    QDBusConnection connection() const { return QDBusConnection(connectionName_); }

    // The environment of a child that takes this bus for its session or system bus.
    QProcessEnvironment
    environment(QProcessEnvironment base = QProcessEnvironment::systemEnvironment()) const {
        base.insert(kind_ == Kind::session ? QStringLiteral("DBUS_SESSION_BUS_ADDRESS")
                                           : QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"),
                    address_);
        return base;
    }

    bool start(QString* error) {
        if (!dir_.isValid()) {
            *error = QStringLiteral("cannot create a directory for the bus: %1").arg(dir_.errorString());
            return false;
        }
        address_ = QStringLiteral("unix:path=") + dir_.filePath(QStringLiteral("bus"));
        QFile config(dir_.filePath(QStringLiteral("bus.conf")));
        if (!config.open(QIODevice::WriteOnly)) {
            *error = QStringLiteral("cannot write %1").arg(config.fileName());
            return false;
        }
        config.write(
            QStringLiteral(
                "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                "<busconfig>\n"
                "  <type>session</type>\n"
                "  <listen>%1</listen>\n"
                "  <auth>EXTERNAL</auth>\n"
                "  <policy context=\"default\">\n"
                "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
                "    <allow eavesdrop=\"true\"/>\n"
                "    <allow own=\"*\"/>\n"
                "  </policy>\n"
                "</busconfig>\n")
                .arg(address_)
                .toUtf8());
        config.close();

        const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        if (daemon.isEmpty()) {
            *error = QStringLiteral("dbus-daemon is not installed (scripts/bootstrap installs it)");
            return false;
        }
        daemon_ = std::make_unique<QProcess>();
        daemon_->setStandardErrorFile(dir_.filePath(QStringLiteral("dbus-daemon.err")));
        daemon_->start(daemon, {QStringLiteral("--config-file=") + config.fileName(),
                                QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
        if (!daemon_->waitForStarted(5000)) {
            *error = QStringLiteral("cannot start dbus-daemon: %1").arg(daemon_->errorString());
            daemon_.reset();
            return false;
        }
        // It prints its address once it listens.
        QByteArray printed;
        const QDeadlineTimer deadline(10000);
        while (!printed.contains('\n') && !deadline.hasExpired() && daemon_->state() == QProcess::Running) {
            daemon_->waitForReadyRead(100);
            printed += daemon_->readAllStandardOutput();
        }
        if (!printed.contains('\n')) {
            *error = QStringLiteral("dbus-daemon did not start: %1")
                         .arg(readFile(QStringLiteral("dbus-daemon.err")));
            stop();
            return false;
        }
        const QDBusConnection bus = QDBusConnection::connectToBus(address_, connectionName_);
        if (!bus.isConnected()) {
            *error = QStringLiteral("cannot connect to the private bus: %1").arg(bus.lastError().message());
            stop();
            return false;
        }
        return true;
    }

    // Starts a program whose environment points at this bus (plus `extra`) and waits until it owns
    // `busName`. Returns its pid, 0 on failure.
    qint64 startService(const QString& program, const QStringList& arguments, const QString& busName,
                        QString* error, const QProcessEnvironment& extra = {}) {
        if (!daemon_) {
            *error = QStringLiteral("start the bus before its services");
            return 0;
        }
        if (!QFile::exists(program)) {
            *error =
                QStringLiteral("%1 is not installed (scripts/bootstrap installs its package)").arg(program);
            return 0;
        }
        QProcessEnvironment environment = this->environment();
        for (const QString& name : extra.keys())
            environment.insert(name, extra.value(name));
        auto process = std::make_unique<QProcess>();
        process->setProcessEnvironment(environment);
        process->setStandardOutputFile(QProcess::nullDevice());
        const QString errorFile = QStringLiteral("%1-%2.err").arg(busName).arg(services_.size());
        process->setStandardErrorFile(dir_.filePath(errorFile));
        process->start(program, arguments);
        if (!process->waitForStarted(5000)) {
            *error = QStringLiteral("cannot start %1: %2").arg(program, process->errorString());
            return 0;
        }
        const qint64 pid = process->processId();
        services_.push_back({busName, std::move(process)});
        const QDeadlineTimer deadline(20000);
        while (!hasOwner(busName)) {
            if (services_.back().process->state() != QProcess::Running || deadline.hasExpired()) {
                *error = QStringLiteral("%1 did not take %2: %3").arg(program, busName, readFile(errorFile));
                stopService(pid);
                return 0;
            }
            QThread::msleep(10);
        }
        return pid;
    }

    // python3-dbusmock with a template (dbusmock's own name or a file of tests/mocks).
    qint64 startMock(const QString& templateName, const QString& busName, QString* error,
                     const QJsonObject& parameters = {}) {
        QStringList arguments{QStringLiteral("-m"), QStringLiteral("dbusmock"), busOption(),
                              QStringLiteral("--template"), templateName};
        if (!parameters.isEmpty())
            arguments << QStringLiteral("--parameters")
                      << QString::fromUtf8(QJsonDocument(parameters).toJson(QJsonDocument::Compact));
        return startService(systemPython, arguments, busName, error);
    }

    // python3-dbusmock with one bare object, to be filled through org.freedesktop.DBus.Mock.
    qint64 startBareMock(const QString& busName, const QString& path, const QString& interface,
                         QString* error) {
        return startService(
            systemPython,
            {QStringLiteral("-m"), QStringLiteral("dbusmock"), busOption(), busName, path, interface},
            busName, error);
    }

    // Stops one service by its pid and waits until its name has left the bus.
    bool stopService(qint64 pid) {
        for (auto it = services_.begin(); it != services_.end(); ++it) {
            if (it->process->processId() != pid)
                continue;
            const QString name = it->busName;
            terminate(*it->process);
            services_.erase(it);
            const QDeadlineTimer deadline(5000);
            while (hasOwner(name) && !deadline.hasExpired())
                QThread::msleep(10);
            return !hasOwner(name);
        }
        return false;
    }

    bool hasOwner(const QString& name) const {
        const QDBusConnection bus = connection();
        return bus.isConnected() && bus.interface()->isServiceRegistered(name).value();
    }

    void stop() {
        while (!services_.empty())
            stopService(services_.back().process->processId());
        QDBusConnection::disconnectFromBus(connectionName_);
        if (daemon_) {
            terminate(*daemon_);
            daemon_.reset();
        }
    }

private:
    struct Service {
        QString busName;
        std::unique_ptr<QProcess> process;
    };

    static int& instances() {
        static int count = 0;
        return count;
    }

    QString busOption() const {
        return kind_ == Kind::session ? QStringLiteral("--session") : QStringLiteral("--system");
    }

    QString readFile(const QString& name) const {
        QFile file(dir_.filePath(name));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()).trimmed() : QString();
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

    Kind kind_;
    QString connectionName_;
    QTemporaryDir dir_{QDir::tempPath() + QStringLiteral("/zorvik-bus-XXXXXX")};
    QString address_;
    std::unique_ptr<QProcess> daemon_;
    std::vector<Service> services_;
};

} // namespace zorvik::testing
