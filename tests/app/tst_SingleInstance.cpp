// SPDX-License-Identifier: GPL-3.0-or-later
#include "DBusTestBus.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <memory>

using namespace zorvik;

namespace {

const QString sessionName = QStringLiteral("com.zorvik.workmodes");

// The real application, offscreen (no tray: the panel opens as a window), in a home of the test's
// own, with no system bus. Its log lines go to standard error, read here together with its output.
class ZorvikRun {
public:
    ZorvikRun(const QTemporaryDir& home, const QString& sessionBusAddress) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char* name :
             {"XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "WAYLAND_DISPLAY", "DISPLAY", "QT_QPA_PLATFORMTHEME"})
            environment.remove(QString::fromLatin1(name));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("HOME"), home.path());
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
        environment.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral("cache")));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.filePath(QStringLiteral("runtime")));
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), sessionBusAddress);
        environment.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"),
                           QStringLiteral("unix:path=") + home.filePath(QStringLiteral("no-system-bus")));
        QDir(home.path())
            .mkdir(QStringLiteral("runtime"),
                   QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        process_.setProgram(QStringLiteral(ZORVIK_EXECUTABLE));
        process_.setProcessEnvironment(environment);
        process_.setProcessChannelMode(QProcess::MergedChannels);
        process_.start(QIODevice::ReadOnly);
    }

    ~ZorvikRun() {
        if (process_.state() != QProcess::NotRunning) {
            ::kill(static_cast<pid_t>(process_.processId()), SIGKILL);
            process_.waitForFinished(5000);
        }
    }

    bool started() { return process_.waitForStarted(10000); }
    bool running() const { return process_.state() == QProcess::Running; }

    // Waits until the output holds `text`; false when the process ended or the deadline passed first.
    bool waitForOutput(const QString& text, int timeoutMs = 60000) {
        const QDeadlineTimer deadline(timeoutMs);
        while (!output().contains(text)) {
            if (process_.state() != QProcess::Running || deadline.hasExpired())
                return output().contains(text);
            process_.waitForReadyRead(100);
        }
        return true;
    }

    // Ends the run like a logout does; its exit code, or -1 when it did not end normally.
    int terminate() {
        ::kill(static_cast<pid_t>(process_.processId()), SIGTERM);
        return finish();
    }

    // Waits for the process to end by itself; its exit code, or -1 when it did not end normally.
    int finish() {
        if (!process_.waitForFinished(60000) || process_.exitStatus() != QProcess::NormalExit)
            return -1;
        return process_.exitCode();
    }

    QString output() {
        output_ += QString::fromUtf8(process_.readAll());
        return output_;
    }

private:
    QProcess process_;
    QString output_;
};

} // namespace

// One Zorvik per login session, with real processes on a private session bus.
class TestSingleInstance : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void secondStartHandsOverToTheFirst() {
        testing::DBusTestBus bus;
        QString error;
        QVERIFY2(bus.start(&error), qPrintable(error));
        QTemporaryDir home;

        ZorvikRun first(home, bus.address());
        QVERIFY(first.started());
        QVERIFY2(first.waitForOutput(QStringLiteral("Zorvik tray: ")), qPrintable(first.output()));
        QVERIFY2(bus.hasOwner(sessionName), qPrintable(first.output()));

        ZorvikRun second(home, bus.address());
        QVERIFY(second.started());
        QCOMPARE(second.finish(), 0);
        QVERIFY2(
            second.output().contains(QStringLiteral("Zorvik session: Zorvik already runs in this session")),
            qPrintable(second.output()));
        // It ended before it built the shell, the backends and the journal.
        QVERIFY2(!second.output().contains(QStringLiteral("Zorvik tray: ")), qPrintable(second.output()));

        QVERIFY2(first.waitForOutput(QStringLiteral("Zorvik session: a second start asked for the panel")),
                 qPrintable(first.output()));
        QVERIFY(first.running());
        QCOMPARE(first.terminate(), 0);
    }

    // Whatever holds the name does not answer as Zorvik does: this start ends with a failure rather
    // than run beside it.
    void startThatCannotHandOverEnds() {
        testing::DBusTestBus bus;
        QString error;
        QVERIFY2(bus.start(&error), qPrintable(error));
        QVERIFY2(bus.startBareMock(sessionName, QStringLiteral("/com/zorvik/WorkModes"),
                                   QStringLiteral("com.zorvik.WorkModes1"), &error),
                 qPrintable(error));
        QTemporaryDir home;

        ZorvikRun later(home, bus.address());
        QVERIFY(later.started());
        QCOMPARE(later.finish(), 1);
        QVERIFY2(later.output().contains(QStringLiteral(
                     "Zorvik session: another Zorvik holds com.zorvik.workmodes but did not answer")),
                 qPrintable(later.output()));
        QVERIFY2(!later.output().contains(QStringLiteral("Zorvik tray: ")), qPrintable(later.output()));
    }

    // Nothing to conflict with: Zorvik says so and runs.
    void withoutSessionBusRunsAlone() {
        QTemporaryDir home;
        ZorvikRun alone(home, QStringLiteral("unix:path=") + home.filePath(QStringLiteral("no-session-bus")));
        QVERIFY(alone.started());
        QVERIFY2(alone.waitForOutput(QStringLiteral("Zorvik session: no session bus")),
                 qPrintable(alone.output()));
        QVERIFY2(alone.waitForOutput(QStringLiteral("Zorvik tray: ")), qPrintable(alone.output()));
        QCOMPARE(alone.terminate(), 0);
    }
};

QTEST_GUILESS_MAIN(TestSingleInstance)
#include "tst_SingleInstance.moc"
