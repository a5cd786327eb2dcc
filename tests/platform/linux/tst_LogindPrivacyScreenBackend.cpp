// SPDX-License-Identifier: GPL-3.0-or-later
// LogindPrivacyScreenBackend against dbusmock's logind template on a private bus standing in for the
// system bus, and the GNOME and freedesktop screen savers on a private session bus; fresh buses for
// every case.

#include "DBusTestBus.h"
#include "SessionLockServices.h"
#include "TaskFailure.h"

#include "platform/linux/LogindPrivacyScreenBackend.h"

#include <QDBusMessage>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <memory>

using namespace zorvik;
using namespace zorvik::testing;
using namespace std::chrono_literals;

namespace {

// How each service answers Lock.
const QString works = QStringLiteral("works");
// The service's Lock is replaced with code that raises a named D-Bus error (see raising).
const QString refuses = QStringLiteral("refuses");
// The service's Lock is replaced with hang, so it answers only after six seconds.
const QString hangs = QStringLiteral("hangs");
// The service is never started on its bus, so nothing owns its name.
const QString missing = QStringLiteral("missing");

// Short, so that the hanging cases stay quick, yet longer than the GNOME template's Lock, which
// takes a second; a hanging service answers long after it.
constexpr auto limit = 2500ms;
// Python body that AddMethod installs as Lock; six seconds is well past both the limit and the
// 4500 ms bound checked on elapsed time.
const QString hang = QStringLiteral("time.sleep(6)");

// Exact failure text expected when all three services refuse; it names each service with the error
// it raised, in the order they were tried.
const QString allRefused = QStringLiteral(
    "工作階段與螢幕保護程式都沒有接受鎖定要求，目前無法確認螢幕是否已鎖定，Zorvik 會還原自己暫時變更的"
    "電源狀態，請改用桌面的「鎖定螢幕」（systemd-logind：org.freedesktop.DBus.Error.AccessDenied；"
    "org.gnome.ScreenSaver：org.gnome.ScreenSaver.Error.Locked；org.freedesktop.ScreenSaver："
    "org.freedesktop.DBus.Error.NotSupported）");
// Expected text when logind's Lock hangs: it names only logind, because no screen saver is asked
// after the time-out.
const QString logindTimedOut = QStringLiteral("鎖定要求逾時，目前無法確認螢幕是否已鎖定，Zorvik "
                                              "會還原自己的電源狀態，而且不會自動重試（systemd-logind）");
// Expected text when GNOME hangs after logind refused; again only the service that timed out is
// named.
const QString gnomeTimedOut =
    QStringLiteral("鎖定要求逾時，目前無法確認螢幕是否已鎖定，Zorvik "
                   "會還原自己的電源狀態，而且不會自動重試（org.gnome.ScreenSaver）");

// Builds a Python raise statement for AddMethod; for example,
// raising("org.freedesktop.DBus.Error.AccessDenied") makes Lock fail with that error name and the
// message "refused".
QString raising(const QString& errorName) {
    return QStringLiteral("raise dbus.exceptions.DBusException('refused', name='%1')").arg(errorName);
}

} // namespace

// Runs requestLock against mocks whose Lock works, refuses, hangs or is missing, and checks the
// failure text, the time bound and which services received a Lock call.
class TestLogindPrivacyScreenBackend : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<DBusTestBus> system_;
    std::unique_ptr<DBusTestBus> session_;

    // Installs Lock, with no arguments and no result, on the given interface; empty code is what
    // the freedesktop "works" case passes.
    bool addMethod(DBusTestBus& bus, const QString& service, const QString& path, const QString& interface,
                   const QString& code) {
        QDBusMessage message =
            QDBusMessage::createMethodCall(service, path, mockInterface, QStringLiteral("AddMethod"));
        message << interface << QStringLiteral("Lock") << QString() << QString() << code;
        // The five-second limit makes a stuck mock fail the setup instead of blocking the test.
        const QDBusMessage reply = bus.connection().call(message, QDBus::Block, 5000);
        if (reply.type() != QDBusMessage::ReplyMessage)
            qWarning("AddMethod on %s: %s", qPrintable(path), qPrintable(reply.errorMessage()));
        return reply.type() == QDBusMessage::ReplyMessage;
    }

    // Which of the answering services were asked to lock, in the order tried.
    QStringList askedServices(const QString& logind, const QString& gnomeSaver,
                              const QString& freedesktopSaver) {
        QStringList asked;
        // The number of Lock calls the mock recorded on that object.
        const auto count = [](DBusTestBus& bus, const QString& service, const QString& path) {
            return bus.methodCalls(service, path, QStringLiteral("Lock"));
        };
        // A hanging service is still busy sleeping and cannot tell; it was asked, or it would not hang.
        if (logind == hangs || (logind != missing && count(*system_, login1, sessionPath) == 1))
            asked << QStringLiteral("logind");
        // Requiring exactly one call also drops a service that was asked twice, so the list
        // comparison catches repeats.
        if (gnomeSaver == hangs || (gnomeSaver != missing && count(*session_, gnome, gnomePath) == 1))
            asked << QStringLiteral("gnome");
        // No row makes the freedesktop saver hang, so only its recorded call count decides.
        if (freedesktopSaver != missing && count(*session_, freedesktop, freedesktopPath) == 1)
            asked << QStringLiteral("freedesktop");
        return asked;
    }

private Q_SLOTS:
    // Only the buses start here; which mocks run depends on the row, so the test starts them.
    void init() {
        QString error;
        system_ = std::make_unique<DBusTestBus>(DBusTestBus::Kind::system);
        session_ = std::make_unique<DBusTestBus>(DBusTestBus::Kind::session);
        QVERIFY2(system_->start(&error), qPrintable(error));
        QVERIFY2(session_->start(&error), qPrintable(error));
    }

    void cleanup() {
        session_.reset();
        system_.reset();
    }

    void locksThroughTheFirstServiceThatAccepts_data() {
        QTest::addColumn<QString>("logind");
        QTest::addColumn<QString>("gnomeSaver");
        QTest::addColumn<QString>("freedesktopSaver");
        // Expected failure text, compared against the outcome with success mapped to an empty
        // string.
        QTest::addColumn<QString>("failure"); // empty: the request completes
        QTest::addColumn<QStringList>("asked");

        // logind alone is asked, although both screen savers would also lock.
        QTest::newRow("logind locks the session")
            << works << works << works << QString() << QStringList{QStringLiteral("logind")};
        QTest::newRow("logind refuses, GNOME locks")
            << refuses << works << works << QString()
            << QStringList{QStringLiteral("logind"), QStringLiteral("gnome")};
        // GNOME is asked first once logind is absent; the freedesktop saver is absent too.
        QTest::newRow("no logind, GNOME locks")
            << missing << works << missing << QString() << QStringList{QStringLiteral("gnome")};
        // The missing GNOME saver is skipped and the freedesktop saver is asked next.
        QTest::newRow("logind refuses, no GNOME screen saver, freedesktop locks")
            << refuses << missing << works << QString()
            << QStringList{QStringLiteral("logind"), QStringLiteral("freedesktop")};
        QTest::newRow("all refuse") << refuses << refuses << refuses << allRefused
                                    << QStringList{QStringLiteral("logind"), QStringLiteral("gnome"),
                                                   QStringLiteral("freedesktop")};
        // After logind times out, the request fails with the time-out text, and neither working
        // screen saver is tried.
        QTest::newRow("logind hangs: no screen saver asked after the time-out")
            << hangs << works << works << logindTimedOut << QStringList{QStringLiteral("logind")};
        // After GNOME times out, the working freedesktop saver is not asked.
        QTest::newRow("GNOME hangs after logind refused")
            << refuses << hangs << works << gnomeTimedOut
            << QStringList{QStringLiteral("logind"), QStringLiteral("gnome")};
    }

    void locksThroughTheFirstServiceThatAccepts() {
        QFETCH(QString, logind);
        QFETCH(QString, gnomeSaver);
        QFETCH(QString, freedesktopSaver);
        QFETCH(QString, failure);
        QFETCH(QStringList, asked);

        QString error;
        // A missing service is simply never started.
        if (logind != missing)
            QVERIFY2(system_->startMock(QStringLiteral("logind"), login1, &error), qPrintable(error));
        if (gnomeSaver != missing)
            QVERIFY2(session_->startMock(QStringLiteral("gnome_screensaver"), gnome, &error),
                     qPrintable(error));
        if (freedesktopSaver != missing)
            QVERIFY2(session_->startMock(QStringLiteral(ZORVIK_TEST_MOCKS_DIR "/screensaver.py"), freedesktop,
                                         &error),
                     qPrintable(error));
        QVERIFY2(system_->waitForMocks(&error), qPrintable(error));
        QVERIFY2(session_->waitForMocks(&error), qPrintable(error));

        // Creates the session object that the backend's logind Lock is sent to and whose calls
        // askedServices counts.
        if (logind != missing) {
            QDBusMessage add =
                QDBusMessage::createMethodCall(login1, QStringLiteral("/org/freedesktop/login1"),
                                               mockInterface, QStringLiteral("AddSession"));
            add << QStringLiteral("auto") << QStringLiteral("seat0") << 1000u << QStringLiteral("user")
                << true;
            const QDBusMessage reply = system_->connection().call(add, QDBus::Block, 5000);
            QVERIFY2(reply.type() == QDBusMessage::ReplyMessage, qPrintable(reply.errorMessage()));
        }
        // Replaces the template's session Lock with one that raises AccessDenied.
        if (logind == refuses)
            QVERIFY(addMethod(*system_, login1, sessionPath, sessionInterface,
                              raising(QStringLiteral("org.freedesktop.DBus.Error.AccessDenied"))));
        if (logind == hangs)
            QVERIFY(addMethod(*system_, login1, sessionPath, sessionInterface, hang));
        // The template's own Lock (it activates the screen saver) is the working one.
        if (gnomeSaver == refuses)
            QVERIFY(addMethod(*session_, gnome, gnomePath, gnome,
                              raising(QStringLiteral("org.gnome.ScreenSaver.Error.Locked"))));
        if (gnomeSaver == hangs)
            QVERIFY(addMethod(*session_, gnome, gnomePath, gnome, hang));
        // GNOME's own org.freedesktop.ScreenSaver answers NotSupported.
        if (freedesktopSaver != missing)
            QVERIFY(addMethod(*session_, freedesktop, freedesktopPath, freedesktop,
                              freedesktopSaver == works
                                  ? QString()
                                  : raising(QStringLiteral("org.freedesktop.DBus.Error.NotSupported"))));

        // connectClient names the connections "system" and "session"; they are closed by those
        // names right after the request.
        auto backend = std::make_unique<LogindPrivacyScreenBackend>(
            system_->connectClient(QStringLiteral("system")),
            session_->connectClient(QStringLiteral("session")), limit);
        QElapsedTimer elapsed;
        elapsed.start();
        // Yields the failure text, or nothing when requestLock completes.
        const std::optional<QString> outcome = failureOf(backend->requestLock());
        const qint64 took = elapsed.elapsed();
        // Closed before any comparison, since a failing QCOMPARE returns from the slot and would
        // leave the named connections open.
        QDBusConnection::disconnectFromBus(QStringLiteral("system"));
        QDBusConnection::disconnectFromBus(QStringLiteral("session"));

        // value_or maps a completed request to the empty string that the failure column uses for
        // success.
        QCOMPARE(outcome.value_or(QString()), failure);
        // Bounded: a hanging service (six seconds) is not waited for beyond the limit; the slack is
        // for a busy machine.
        if (logind == hangs || gnomeSaver == hangs)
            QVERIFY2(took < 4500, qPrintable(QString::number(took)));
        QCOMPARE(askedServices(logind, gnomeSaver, freedesktopSaver), asked);
    }

    // When logind refuses, only screen savers that run are asked: one that is installed but not
    // running (GNOME's beside another desktop) is not started for the request.
    void aScreenSaverThatDoesNotRunIsNotStarted() {
        QTemporaryDir markers;
        QVERIFY(markers.isValid());
        // Fresh buses: the activation files must be there before the bus starts.
        session_ = std::make_unique<DBusTestBus>(DBusTestBus::Kind::session);
        QString error;
        // Each service gets an activation command that touches a marker named after it, so an
        // existing marker means the bus started that service.
        for (const QString& name : {gnome, freedesktop})
            QVERIFY2(session_->addActivatableCommand(
                         name, QStringLiteral("touch %1").arg(markers.filePath(name)), &error),
                     qPrintable(error));
        QVERIFY2(session_->start(&error), qPrintable(error));
        // Only logind runs on the system bus; neither screen saver runs on the session bus.
        QVERIFY2(system_->startMock(QStringLiteral("logind"), login1, &error), qPrintable(error));
        QVERIFY2(system_->waitForMocks(&error), qPrintable(error));
        QDBusMessage add = QDBusMessage::createMethodCall(login1, QStringLiteral("/org/freedesktop/login1"),
                                                          mockInterface, QStringLiteral("AddSession"));
        add << QStringLiteral("auto") << QStringLiteral("seat0") << 1000u << QStringLiteral("user") << true;
        const QDBusMessage added = system_->connection().call(add, QDBus::Block, 5000);
        QVERIFY2(added.type() == QDBusMessage::ReplyMessage, qPrintable(added.errorMessage()));
        // logind refuses, so the backend moves on to the screen savers.
        QVERIFY(addMethod(*system_, login1, sessionPath, sessionInterface,
                          raising(QStringLiteral("org.freedesktop.DBus.Error.AccessDenied"))));

        auto backend = std::make_unique<LogindPrivacyScreenBackend>(
            system_->connectClient(QStringLiteral("system")),
            session_->connectClient(QStringLiteral("session")), limit);
        const std::optional<QString> outcome = failureOf(backend->requestLock());
        QDBusConnection::disconnectFromBus(QStringLiteral("system"));
        QDBusConnection::disconnectFromBus(QStringLiteral("session"));

        // Nothing locks, so the request must fail.
        QVERIFY(outcome);
        // The GNOME attempt ends with NameHasNoOwner, the error for a name that no one owns and
        // that was not started for the call.
        QVERIFY2(outcome->contains(
                     QStringLiteral("org.gnome.ScreenSaver：org.freedesktop.DBus.Error.NameHasNoOwner")),
                 qPrintable(*outcome));
        // Gives any activation that did start time to run its touch command before the markers are
        // checked.
        QTest::qWait(200);
        QVERIFY(!QFile::exists(markers.filePath(gnome)));
        QVERIFY(!QFile::exists(markers.filePath(freedesktop)));
    }
};

QTEST_GUILESS_MAIN(TestLogindPrivacyScreenBackend)
#include "tst_LogindPrivacyScreenBackend.moc"
