// SPDX-License-Identifier: GPL-3.0-or-later
#include "AwaitTask.h"
#include "DBusTestBus.h"
#include "core/PowerFailure.h"
#include "platform/linux/LinuxAssertionBackend.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QJsonArray>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <xcb/screensaver.h>
#include <xcb/xcb.h>

#include <array>
#include <csignal>
#include <map>
#include <memory>
#include <optional>
#include <unistd.h>

using namespace zorvik;
using namespace std::chrono_literals;
using zorvik::testing::DBusTestBus;

namespace {

// The inhibit services a case puts on its buses, as bits.
enum Service : int {
    portal = 1 << 0,
    screenSaver = 1 << 1,
    gnome = 1 << 2,
    powerManagement = 1 << 3,
    logind = 1 << 4,
    screenSaverOnLegacyPathOnly = 1 << 5, // with screenSaver: it answers on /ScreenSaver only
    portalActivatable = 1 << 6,           // the portal is not running, but the bus can start it
    x11 = 1 << 7,                         // an X server whose screen saver can be suspended
};
// The services that can keep the screen on, and those that can keep the machine awake.
constexpr int screenServices = gnome | screenSaver | portal;
constexpr int workServices = gnome | powerManagement | logind | portal;

struct MockService {
    Service service;
    QString templateName;
    QString busName;
    QString path;
};

const QString mocksDir = QStringLiteral(ZORVIK_TEST_MOCKS_DIR);
const std::array<MockService, 5> mockServices{{
    {portal, mocksDir + QStringLiteral("/portal_inhibit.py"),
     QStringLiteral("org.freedesktop.portal.Desktop"), QStringLiteral("/org/freedesktop/portal/desktop")},
    {screenSaver, mocksDir + QStringLiteral("/screensaver.py"), QStringLiteral("org.freedesktop.ScreenSaver"),
     QStringLiteral("/org/freedesktop/ScreenSaver")},
    {gnome, mocksDir + QStringLiteral("/gnome_session_inhibit.py"),
     QStringLiteral("org.gnome.SessionManager"), QStringLiteral("/org/gnome/SessionManager")},
    {powerManagement, mocksDir + QStringLiteral("/kde_power_inhibit.py"),
     QStringLiteral("org.freedesktop.PowerManagement"),
     QStringLiteral("/org/freedesktop/PowerManagement/Inhibit")},
    {logind, QStringLiteral("logind"), QStringLiteral("org.freedesktop.login1"),
     QStringLiteral("/org/freedesktop/login1")},
}};

const MockService& mockFor(Service service) {
    for (const MockService& mock : mockServices) {
        if (mock.service == service)
            return mock;
    }
    qFatal("no mock for service %d", int(service));
}

const QString appName = QStringLiteral("Zorvik Work Modes");
const QString portalName = QStringLiteral("xdg-desktop-portal");
const QString mockInterface = QStringLiteral("org.freedesktop.DBus.Mock");

// Makes one method of a mock fail with a D-Bus error, or answer late; for the portal, method
// "Response" with a response code as `error` makes its requests report that code, after the delay.
struct Misbehaviour {
    Service service;
    QString method;
    QString error; // a D-Bus error name; empty for a delay only
    double delaySeconds = 0;
};
using Misbehaviours = QList<Misbehaviour>;

// A real X server for the screen-saver suspension: Xorg with the dummy video driver (Xvfb ignores
// the screen-saver timeout a client sets), as an ordinary user when the test runs as root, so that it
// takes no virtual terminal. The test's own client reads back whether the screen saver is
// suspended: with a one-second timeout the saver comes on after a second of idling unless some
// client suspends it.
class XServer {
public:
    ~XServer() {
        if (connection_)
            xcb_disconnect(connection_);
        if (server_.state() != QProcess::NotRunning) {
            server_.terminate();
            if (!server_.waitForFinished(5000))
                server_.kill();
            server_.waitForFinished(5000);
        }
    }

    bool start(QString* error) {
        const QString xorg = QStringLiteral("/usr/lib/xorg/Xorg");
        if (!QFile::exists(xorg) ||
            !QFile::exists(QStringLiteral("/usr/lib/xorg/modules/drivers/dummy_drv.so"))) {
            *error =
                QStringLiteral("missing Xorg or its dummy video driver (scripts/bootstrap --tests installs "
                               "xserver-xorg-video-dummy)");
            return false;
        }
        // Xorg takes a configuration from a relative path only when it does not run as root.
        QFile::setPermissions(folder_.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                  QFileDevice::ExeOwner | QFileDevice::ReadOther |
                                                  QFileDevice::WriteOther | QFileDevice::ExeOther);
        if (!QFile::copy(QStringLiteral(ZORVIK_TEST_XORG_CONF),
                         folder_.filePath(QStringLiteral("xorg.conf"))) ||
            !QDir(folder_.path()).mkdir(QStringLiteral("xorg.conf.d"))) {
            *error = QStringLiteral("cannot set up the X server's folder");
            return false;
        }
        QFile::setPermissions(folder_.filePath(QStringLiteral("xorg.conf")),
                              QFileDevice::ReadOwner | QFileDevice::ReadOther);
        QStringList arguments{xorg,
                              QStringLiteral("-displayfd"),
                              QStringLiteral("1"),
                              QStringLiteral("-config"),
                              QStringLiteral("xorg.conf"),
                              QStringLiteral("-configdir"),
                              QStringLiteral("xorg.conf.d"),
                              QStringLiteral("-logfile"),
                              folder_.filePath(QStringLiteral("xorg.log")),
                              QStringLiteral("-noreset"),
                              QStringLiteral("-nolisten"),
                              QStringLiteral("tcp"),
                              QStringLiteral("-keeptty"),
                              QStringLiteral("-novtswitch"),
                              QStringLiteral("-sharevts")};
        if (::geteuid() == 0)
            arguments = QStringList{QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                                    QStringLiteral("--clear-groups")} +
                        arguments;
        else
            server_.setProgram(arguments.takeFirst());
        if (::geteuid() == 0)
            server_.setProgram(QStringLiteral("setpriv"));
        server_.setArguments(arguments);
        server_.setWorkingDirectory(folder_.path());
        server_.setProcessChannelMode(QProcess::SeparateChannels);
        server_.start();
        QByteArray number;
        const QDeadlineTimer deadline(20000);
        while (!number.contains('\n') && server_.state() != QProcess::NotRunning && !deadline.hasExpired()) {
            server_.waitForReadyRead(100);
            number += server_.readAllStandardOutput();
        }
        if (!number.contains('\n')) {
            *error = QStringLiteral("Xorg did not start: ") +
                     QString::fromLocal8Bit(server_.readAllStandardError());
            return false;
        }
        display_ = QLatin1Char(':') + QString::fromLatin1(number.trimmed());
        connection_ = xcb_connect(display_.toLocal8Bit().constData(), nullptr);
        if (xcb_connection_has_error(connection_)) {
            *error = QStringLiteral("cannot connect to Xorg on %1").arg(display_);
            return false;
        }
        root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
        xcb_set_screen_saver(connection_, 1, 0, XCB_BLANKING_NOT_PREFERRED, XCB_EXPOSURES_ALLOWED);
        xcb_flush(connection_);
        return true;
    }

    QString display() const { return display_; }

    // Whether some client suspends the screen saver now: resets it, idles past its timeout and looks.
    bool suspended() {
        xcb_force_screen_saver(connection_, XCB_SCREEN_SAVER_RESET);
        xcb_flush(connection_);
        QTest::qWait(1600);
        xcb_screensaver_query_info_reply_t* info = xcb_screensaver_query_info_reply(
            connection_, xcb_screensaver_query_info(connection_, root_), nullptr);
        const bool on = info && info->state == XCB_SCREENSAVER_STATE_ON;
        std::free(info);
        return !on;
    }

private:
    QTemporaryDir folder_;
    QProcess server_;
    QString display_;
    xcb_connection_t* connection_ = nullptr;
    xcb_window_t root_ = 0;
};

// The two private buses and the inhibit services one case runs on them.
class Desktop {
public:
    DBusTestBus session{DBusTestBus::Kind::session};
    DBusTestBus system{DBusTestBus::Kind::system};
    std::unique_ptr<XServer> x; // with x11 only

    bool start(int services, QString* error) {
        const MockService& portalMock = mockFor(portal);
        if ((services & portalActivatable) &&
            !session.addActivatableMock(portalMock.templateName, portalMock.busName, error))
            return false;
        if (!session.start(error) || !system.start(error))
            return false;
        if (services & x11) {
            x = std::make_unique<XServer>();
            if (!x->start(error))
                return false;
        }
        for (const MockService& mock : mockServices) {
            if (!(services & mock.service))
                continue;
            QJsonObject parameters;
            if (mock.service == screenSaver && (services & screenSaverOnLegacyPathOnly))
                parameters.insert(QStringLiteral("paths"), QJsonArray{QStringLiteral("/ScreenSaver")});
            const qint64 pid =
                busOf(mock.service).startMock(mock.templateName, mock.busName, error, parameters);
            if (pid == 0)
                return false;
            pids_[mock.service] = pid;
        }
        return session.waitForMocks(error) && system.waitForMocks(error);
    }

    // A backend on the test's buses; not sandboxed unless asked, whatever the environment says.
    std::unique_ptr<LinuxAssertionBackend> backend(std::chrono::milliseconds callTimeout = 5s,
                                                   bool sandboxed = false) {
        return std::make_unique<LinuxAssertionBackend>(
            session.connection(), system.connection(),
            LinuxAssertionOptions{callTimeout, 3 * callTimeout, sandboxed, x ? x->display() : QString()});
    }

    // What the service holds now, one map per inhibition (logind's as what/who/why/mode). A failed
    // query warns and yields nothing.
    std::optional<QList<QVariantMap>> inhibitions(Service service) {
        const MockService& mock = mockFor(service);
        const QDBusMessage reply = service == logind
                                       ? call(service, QStringLiteral("org.freedesktop.login1.Manager"),
                                              QStringLiteral("ListInhibitors"))
                                       : call(service, mockInterface, QStringLiteral("GetInhibitions"));
        if (reply.type() != QDBusMessage::ReplyMessage) {
            qWarning("cannot list the inhibitions of %s: %s", qPrintable(mock.busName),
                     qPrintable(reply.errorMessage()));
            return std::nullopt;
        }
        if (service != logind)
            return qdbus_cast<QList<QVariantMap>>(reply.arguments().at(0));

        QList<QVariantMap> locks;
        const QDBusArgument argument = reply.arguments().at(0).value<QDBusArgument>();
        argument.beginArray();
        while (!argument.atEnd()) {
            QString what, who, why, mode;
            uint uid = 0, pid = 0;
            argument.beginStructure();
            argument >> what >> who >> why >> mode >> uid >> pid;
            argument.endStructure();
            locks.append({{QStringLiteral("what"), what},
                          {QStringLiteral("who"), who},
                          {QStringLiteral("why"), why},
                          {QStringLiteral("mode"), mode}});
        }
        argument.endArray();
        return locks;
    }

    // The unique names of the clients the service holds inhibitions for now.
    QStringList senders(Service service) {
        QStringList names;
        for (const QVariantMap& inhibition : inhibitions(service).value_or(QList<QVariantMap>{}))
            names << inhibition.value(QStringLiteral("sender")).toString();
        return names;
    }

    // How many inhibitions the service holds now; -1 when the query failed. The X server: 1 while
    // its screen saver is suspended.
    int count(Service service) {
        if (service == x11)
            return x && x->suspended() ? 1 : 0;
        const auto list = inhibitions(service);
        return list ? int(list->size()) : -1;
    }

    // The service's one inhibition; an empty map (and a warning) when it holds another number.
    QVariantMap only(Service service) {
        const auto list = inhibitions(service);
        if (!list || list->size() != 1) {
            qWarning("%s holds %lld inhibitions, not one", qPrintable(mockFor(service).busName),
                     list ? qlonglong(list->size()) : -1LL);
            return {};
        }
        return list->first();
    }

    bool misbehave(const Misbehaviour& misbehaviour, QString* error) {
        QDBusMessage reply;
        if (misbehaviour.method == QLatin1String("Response")) {
            // The portal answers Inhibit, then reports this response code for the request.
            reply = call(portal, mockInterface, QStringLiteral("SetResponse"), {misbehaviour.error.toUInt()});
            if (reply.type() == QDBusMessage::ReplyMessage && misbehaviour.delaySeconds > 0)
                reply = call(portal, mockInterface, QStringLiteral("SetResponseDelay"),
                             {misbehaviour.delaySeconds});
        } else if (misbehaviour.service == logind) {
            // dbusmock's own logind template: replace the method with one that raises the error.
            reply =
                call(logind, mockInterface, QStringLiteral("AddMethod"),
                     {QStringLiteral("org.freedesktop.login1.Manager"), misbehaviour.method,
                      QStringLiteral("ssss"), QStringLiteral("h"),
                      QStringLiteral("raise dbus.exceptions.DBusException('refused by the test', name='%1')")
                          .arg(misbehaviour.error)});
        } else {
            // Without an error name the method answers, after the delay (none: at once).
            reply = call(misbehaviour.service, mockInterface, QStringLiteral("SetError"),
                         {misbehaviour.method, misbehaviour.error});
            if (reply.type() == QDBusMessage::ReplyMessage && misbehaviour.error.isEmpty())
                reply = call(misbehaviour.service, mockInterface, QStringLiteral("SetDelay"),
                             {misbehaviour.method, misbehaviour.delaySeconds});
        }
        if (reply.type() != QDBusMessage::ReplyMessage) {
            *error = reply.errorMessage();
            return false;
        }
        return true;
    }

    // How many times the mock's method was called.
    int callsOf(Service service, const QString& method) {
        const MockService& mock = mockFor(service);
        return busOf(service).methodCalls(mock.busName, mock.path, method);
    }

    DBusTestBus& busOf(Service service) { return service == logind ? system : session; }

    // Takes the service off the bus, as when a desktop component quits.
    bool stop(Service service) {
        if (!pids_.count(service) || !busOf(service).stopMock(pids_.at(service)))
            return false;
        pids_.erase(service);
        return true;
    }

    // Starts a fresh instance of a service that is not running, as when a desktop component starts.
    bool startAgain(Service service, QString* error) {
        const MockService& mock = mockFor(service);
        const qint64 pid = busOf(service).startMock(mock.templateName, mock.busName, error, {});
        if (pid == 0)
            return false;
        pids_[service] = pid;
        return busOf(service).waitForMocks(error);
    }

    // Stops the service and starts a fresh instance of it, as when a desktop component restarts.
    bool restart(Service service, QString* error) {
        if (!stop(service)) {
            *error = QStringLiteral("cannot stop %1").arg(mockFor(service).busName);
            return false;
        }
        return startAgain(service, error);
    }

private:
    QDBusMessage call(Service service, const QString& interface, const QString& method,
                      const QVariantList& arguments = {}) {
        const MockService& mock = mockFor(service);
        QDBusMessage message = QDBusMessage::createMethodCall(mock.busName, mock.path, interface, method);
        message.setArguments(arguments);
        return busOf(service).connection().call(message, QDBus::Block, 5000);
    }

    std::map<Service, qint64> pids_;
};

// The new hold's id, or nothing (and the failure's text as a warning) when acquire threw.
std::optional<AssertionId> acquired(AssertionBackend& backend, PowerMode mode) {
    try {
        return zorvik::testing::awaited(backend.acquire(mode));
    } catch (const PowerFailure& failure) {
        qWarning("acquire failed: %s", qPrintable(failure.description()));
        return std::nullopt;
    }
}

// Whether the release worked; a failure's text becomes a warning.
bool released(AssertionBackend& backend, AssertionId id) {
    try {
        zorvik::testing::awaited(backend.release(id));
        return true;
    } catch (const PowerFailure& failure) {
        qWarning("release failed: %s", qPrintable(failure.description()));
        return false;
    }
}

// What the backend told its observer, one entry per call: "lost: <failure>" or "held".
struct Told {
    QStringList events;
    QList<AssertionId> ids;

    void listen(AssertionBackend& backend) {
        backend.setObserver([this](AssertionId id, std::optional<QString> failure) {
            ids << id;
            events << (failure ? QStringLiteral("lost: ") + *failure : QStringLiteral("held"));
        });
    }
};

const QString noReply = QStringLiteral("org.freedesktop.DBus.Error.NoReply");
const QString serviceUnknown = QStringLiteral("org.freedesktop.DBus.Error.ServiceUnknown");
const QString nothingLeft =
    QStringLiteral("lost: 啟用電源狀態失敗（D-Bus inhibit service %1）").arg(serviceUnknown);

// The PowerFailure that running `operation` threw, or nothing when it threw none.
template <typename Operation> std::optional<PowerFailure> failureOf(Operation&& operation) {
    try {
        operation();
    } catch (const PowerFailure& failure) {
        return failure;
    }
    return std::nullopt;
}

} // namespace

Q_DECLARE_METATYPE(zorvik::PowerMode)
Q_DECLARE_METATYPE(Misbehaviours)

// How long the tests wait for the backend to react to a service leaving, appearing or answering late.
// Also for a logind lock taken by a task to end after its release: copies of the descriptor in Qt's
// queued reply messages go when the event loop next runs.
constexpr int reactionMs = 10000;

class TestLinuxAssertionBackend : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void cleanup() { desktop_.reset(); }

    void acquireHoldsThroughTheFirstServiceThatWorks_data() {
        QTest::addColumn<PowerMode>("mode");
        QTest::addColumn<int>("services");
        QTest::addColumn<bool>("sandboxed");
        QTest::addColumn<Misbehaviours>("misbehaviours");
        QTest::addColumn<int>("timeoutMs");
        QTest::addColumn<int>("holder");
        QTest::addColumn<QVariantMap>("expected");

        const QString screenReason = assertionName(PowerMode::keepScreenOn);
        const QString workReason = assertionName(PowerMode::keepWorking);
        const QVariantMap portalIdle{{"window", QString()}, {"flags", 8u}, {"reason", screenReason}};
        const QVariantMap portalSuspend{{"window", QString()}, {"flags", 4u}, {"reason", workReason}};
        const QVariantMap screenSaverMain{
            {"application", appName},
            {"reason", screenReason},
            {"path", QVariant::fromValue(QDBusObjectPath("/org/freedesktop/ScreenSaver"))}};
        const QVariantMap gnomeIdle{
            {"app_id", appName}, {"toplevel_xid", 0u}, {"reason", screenReason}, {"flags", 8u}};
        const QVariantMap gnomeSuspend{
            {"app_id", appName}, {"toplevel_xid", 0u}, {"reason", workReason}, {"flags", 4u}};
        const QVariantMap powerManagementHold{{"application", appName}, {"reason", workReason}};
        const QVariantMap logindSleep{
            {"what", "sleep"}, {"who", appName}, {"why", workReason}, {"mode", "block"}};
        const Misbehaviours none;

        // Services whose reply proves the hold come first.
        QTest::newRow("keepScreenOn: GNOME, idle")
            << PowerMode::keepScreenOn << screenServices << false << none << 5000 << int(gnome) << gnomeIdle;
        QTest::newRow("keepWorking: GNOME, suspend")
            << PowerMode::keepWorking << workServices << false << none << 5000 << int(gnome) << gnomeSuspend;
        QTest::newRow("keepScreenOn: ScreenSaver without GNOME")
            << PowerMode::keepScreenOn << (screenSaver | portal | logind) << false << none << 5000
            << int(screenSaver) << screenSaverMain;
        QTest::newRow("keepScreenOn: ScreenSaver on /ScreenSaver only")
            << PowerMode::keepScreenOn << (screenSaver | screenSaverOnLegacyPathOnly) << false << none << 5000
            << int(screenSaver)
            << QVariantMap{{"application", appName},
                           {"reason", screenReason},
                           {"path", QVariant::fromValue(QDBusObjectPath("/ScreenSaver"))}};
        QTest::newRow("keepScreenOn: the portal when nothing else can")
            << PowerMode::keepScreenOn << (portal | powerManagement | logind) << false << none << 5000
            << int(portal) << portalIdle;
        QTest::newRow("keepWorking: PowerManagement without GNOME")
            << PowerMode::keepWorking << (screenSaver | powerManagement | logind | portal) << false << none
            << 5000 << int(powerManagement) << powerManagementHold;
        QTest::newRow("keepWorking: logind without GNOME and PowerManagement")
            << PowerMode::keepWorking << (screenSaver | logind | portal) << false << none << 5000
            << int(logind) << logindSleep;
        QTest::newRow("keepWorking: the portal when nothing else can")
            << PowerMode::keepWorking << (screenSaver | portal) << false << none << 5000 << int(portal)
            << portalSuspend;
        // In a sandbox the portal goes first.
        QTest::newRow("keepScreenOn sandboxed: the portal, idle")
            << PowerMode::keepScreenOn << screenServices << true << none << 5000 << int(portal) << portalIdle;
        QTest::newRow("keepWorking sandboxed: the portal, suspend")
            << PowerMode::keepWorking << workServices << true << none << 5000 << int(portal) << portalSuspend;
        QTest::newRow("keepWorking sandboxed: GNOME without the portal")
            << PowerMode::keepWorking << (workServices & ~portal) << true << none << 5000 << int(gnome)
            << gnomeSuspend;

        QTest::newRow("keepScreenOn: ScreenSaver when GNOME refuses")
            << PowerMode::keepScreenOn << screenServices << false
            << Misbehaviours{{gnome, "Inhibit", "org.freedesktop.DBus.Error.AccessDenied"}} << 5000
            << int(screenSaver) << screenSaverMain;
        QTest::newRow("keepScreenOn sandboxed: GNOME when the portal refuses")
            << PowerMode::keepScreenOn << screenServices << true
            << Misbehaviours{{portal, "Inhibit", "org.freedesktop.DBus.Error.AccessDenied"}} << 5000
            << int(gnome) << gnomeIdle;
        QTest::newRow("keepScreenOn sandboxed: ScreenSaver when the portal is too slow; its late hold ends")
            << PowerMode::keepScreenOn << (portal | screenSaver) << true
            << Misbehaviours{{portal, "Inhibit", {}, 1.2}} << 500 << int(screenSaver) << screenSaverMain;
        QTest::newRow("keepWorking: PowerManagement when GNOME fails")
            << PowerMode::keepWorking << (gnome | powerManagement | portal) << false
            << Misbehaviours{{gnome, "Inhibit", "org.gnome.SessionManager.GeneralError"}} << 5000
            << int(powerManagement) << powerManagementHold;
        QTest::newRow("keepWorking: logind when every session service before it fails")
            << PowerMode::keepWorking << workServices << false
            << Misbehaviours{{gnome, "Inhibit", "org.gnome.SessionManager.GeneralError"},
                             {powerManagement, "Inhibit", "org.freedesktop.DBus.Error.AccessDenied"}}
            << 5000 << int(logind) << logindSleep;
        QTest::newRow("keepWorking: the portal when every other service fails")
            << PowerMode::keepWorking << workServices << false
            << Misbehaviours{{gnome, "Inhibit", "org.gnome.SessionManager.GeneralError"},
                             {powerManagement, "Inhibit", "org.freedesktop.DBus.Error.AccessDenied"},
                             {logind, "Inhibit", "org.freedesktop.DBus.Error.AccessDenied"}}
            << 5000 << int(portal) << portalSuspend;
    }

    // Each hold shows at exactly one service, with our name and reason, and each release ends exactly
    // the hold it names. A service that answered too late holds nothing once its answer is in.
    void acquireHoldsThroughTheFirstServiceThatWorks() {
        QFETCH(PowerMode, mode);
        QFETCH(int, services);
        QFETCH(bool, sandboxed);
        QFETCH(Misbehaviours, misbehaviours);
        QFETCH(int, timeoutMs);
        QFETCH(int, holder);
        QFETCH(QVariantMap, expected);
        QVERIFY(startDesktop(services, misbehaviours));
        auto backend = desktop_->backend(std::chrono::milliseconds(timeoutMs), sandboxed);

        const auto first = acquired(*backend, mode);
        QVERIFY(first);
        QVERIFY(*first != 0);
        QVERIFY(backend->isHeld(*first));
        for (const MockService& mock : mockServices) {
            if (services & mock.service)
                QTRY_COMPARE_WITH_TIMEOUT(desktop_->count(mock.service), mock.service == holder ? 1 : 0,
                                          reactionMs);
        }
        const QVariantMap firstHold = desktop_->only(Service(holder));
        for (auto it = expected.cbegin(); it != expected.cend(); ++it)
            QCOMPARE(firstHold.value(it.key()), it.value());
        if (holder != logind)
            QCOMPARE(firstHold.value("sender").toString(), desktop_->session.connection().baseService());

        const auto second = acquired(*backend, mode);
        QVERIFY(second);
        QVERIFY(*second != 0);
        QVERIFY(*second != *first);
        QCOMPARE(desktop_->count(Service(holder)), 2);

        QVERIFY(released(*backend, *first));
        QVERIFY(!backend->isHeld(*first));
        const QVariantMap remaining = desktop_->only(Service(holder));
        QVERIFY(!remaining.isEmpty());
        if (holder != logind) // logind's list cannot tell two locks of ours apart
            QVERIFY2(remaining != firstHold, "release ended the other hold");
        QVERIFY(released(*backend, *second));
        QCOMPARE(desktop_->count(Service(holder)), 0);
    }

    void acquireFailureNamesTheMostPreferredService_data() {
        QTest::addColumn<PowerMode>("mode");
        QTest::addColumn<int>("services");
        QTest::addColumn<bool>("sandboxed");
        QTest::addColumn<Misbehaviours>("misbehaviours");
        QTest::addColumn<int>("timeoutMs");
        QTest::addColumn<QString>("errorName");
        QTest::addColumn<QString>("service");

        const QString none = LinuxAssertionBackend::noServiceName;
        const QString gnomeName = QStringLiteral("org.gnome.SessionManager");
        QTest::newRow("keepScreenOn: the portal refuses")
            << PowerMode::keepScreenOn << int(portal) << false
            << Misbehaviours{{portal, "Inhibit", "org.freedesktop.DBus.Error.AccessDenied"}} << 5000
            << "org.freedesktop.DBus.Error.AccessDenied" << portalName;
        QTest::newRow("keepWorking: the portal fails with an error of its own")
            << PowerMode::keepWorking << int(portal) << false
            << Misbehaviours{{portal, "Inhibit", "org.freedesktop.portal.Error.InvalidArgument"}} << 5000
            << "org.freedesktop.portal.Error.InvalidArgument" << portalName;
        QTest::newRow("keepScreenOn: the portal does not answer in time")
            << PowerMode::keepScreenOn << int(portal) << false << Misbehaviours{{portal, "Inhibit", {}, 1.2}}
            << 500 << noReply << portalName;
        QTest::newRow("keepScreenOn: ScreenSaver fails")
            << PowerMode::keepScreenOn << int(screenSaver) << false
            << Misbehaviours{{screenSaver, "Inhibit", "org.freedesktop.DBus.Error.NotSupported"}} << 5000
            << "org.freedesktop.DBus.Error.NotSupported"
            << "org.freedesktop.ScreenSaver";
        QTest::newRow("keepScreenOn: GNOME fails")
            << PowerMode::keepScreenOn << int(gnome) << false
            << Misbehaviours{{gnome, "Inhibit", "org.gnome.SessionManager.GeneralError"}} << 5000
            << "org.gnome.SessionManager.GeneralError" << gnomeName;
        QTest::newRow("keepWorking: GNOME does not answer in time")
            << PowerMode::keepWorking << int(gnome) << false << Misbehaviours{{gnome, "Inhibit", {}, 1.2}}
            << 500 << noReply << gnomeName;
        QTest::newRow("keepWorking: PowerManagement fails")
            << PowerMode::keepWorking << int(powerManagement) << false
            << Misbehaviours{{powerManagement, "Inhibit", "org.freedesktop.DBus.Error.Failed"}} << 5000
            << "org.freedesktop.DBus.Error.Failed"
            << "org.freedesktop.PowerManagement";
        QTest::newRow("keepWorking: logind refuses")
            << PowerMode::keepWorking << int(logind) << false
            << Misbehaviours{{logind, "Inhibit", "org.freedesktop.DBus.Error.AccessDenied"}} << 5000
            << "org.freedesktop.DBus.Error.AccessDenied"
            << "logind";
        QTest::newRow("keepScreenOn: every service fails")
            << PowerMode::keepScreenOn << screenServices << false
            << Misbehaviours{{gnome, "Inhibit", "org.gnome.SessionManager.GeneralError"},
                             {screenSaver, "Inhibit", "org.freedesktop.DBus.Error.NotSupported"},
                             {portal, "Inhibit", "org.freedesktop.DBus.Error.AccessDenied"}}
            << 5000 << "org.gnome.SessionManager.GeneralError" << gnomeName;
        QTest::newRow("keepScreenOn sandboxed: every service fails")
            << PowerMode::keepScreenOn << screenServices << true
            << Misbehaviours{{gnome, "Inhibit", "org.gnome.SessionManager.GeneralError"},
                             {screenSaver, "Inhibit", "org.freedesktop.DBus.Error.NotSupported"},
                             {portal, "Inhibit", "org.freedesktop.DBus.Error.AccessDenied"}}
            << 5000 << "org.freedesktop.DBus.Error.AccessDenied" << portalName;
        QTest::newRow("keepWorking: every service fails")
            << PowerMode::keepWorking << workServices << false
            << Misbehaviours{{portal, "Inhibit", "org.freedesktop.DBus.Error.LimitsExceeded"},
                             {gnome, "Inhibit", "org.gnome.SessionManager.GeneralError"},
                             {powerManagement, "Inhibit", "org.freedesktop.DBus.Error.Failed"},
                             {logind, "Inhibit", "org.freedesktop.DBus.Error.AccessDenied"}}
            << 5000 << "org.gnome.SessionManager.GeneralError" << gnomeName;
        QTest::newRow("keepScreenOn: no service")
            << PowerMode::keepScreenOn << 0 << false << Misbehaviours{} << 5000 << serviceUnknown << none;
        QTest::newRow("keepWorking: no service")
            << PowerMode::keepWorking << 0 << false << Misbehaviours{} << 5000 << serviceUnknown << none;
        QTest::newRow("keepWorking sandboxed: no service")
            << PowerMode::keepWorking << 0 << true << Misbehaviours{} << 5000 << serviceUnknown << none;
        // Sleep inhibitors keep the machine up but let the screen blank; logind "idle" is never used.
        QTest::newRow("keepScreenOn: only sleep inhibitors")
            << PowerMode::keepScreenOn << (powerManagement | logind) << false << Misbehaviours{} << 5000
            << serviceUnknown << none;
        QTest::newRow("keepWorking: only ScreenSaver") << PowerMode::keepWorking << int(screenSaver) << false
                                                       << Misbehaviours{} << 5000 << serviceUnknown << none;
    }

    // A failed acquire throws a PowerFailure whose text names the service and the D-Bus error it
    // answered, and leaves nothing held anywhere, also once a late answer is in.
    void acquireFailureNamesTheMostPreferredService() {
        QFETCH(PowerMode, mode);
        QFETCH(int, services);
        QFETCH(bool, sandboxed);
        QFETCH(Misbehaviours, misbehaviours);
        QFETCH(int, timeoutMs);
        QFETCH(QString, errorName);
        QFETCH(QString, service);
        QVERIFY(startDesktop(services, misbehaviours));
        auto backend = desktop_->backend(std::chrono::milliseconds(timeoutMs), sandboxed);

        const auto failure = failureOf([&] { zorvik::testing::awaited(backend->acquire(mode)); });
        QVERIFY2(failure, "acquire did not throw a PowerFailure");
        QCOMPARE(failure->operation, PowerFailure::acquireOperation);
        QCOMPARE(failure->service, service);
        QCOMPARE(failure->detail, errorName);
        QCOMPARE(failure->description(), QStringLiteral("啟用電源狀態失敗（%1 %2）").arg(service, errorName));
        for (const MockService& mock : mockServices) {
            if (services & mock.service)
                QTRY_COMPARE_WITH_TIMEOUT(desktop_->count(mock.service), 0, reactionMs);
        }
    }

    void releaseFailureKeepsTheHold_data() {
        QTest::addColumn<PowerMode>("mode");
        QTest::addColumn<int>("holder");
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("service");

        QTest::newRow("portal Close") << PowerMode::keepScreenOn << int(portal) << "Close"
                                      << "org.freedesktop.DBus.Error.AccessDenied" << portalName;
        QTest::newRow("ScreenSaver UnInhibit") << PowerMode::keepScreenOn << int(screenSaver) << "UnInhibit"
                                               << "org.freedesktop.DBus.Error.NotSupported"
                                               << "org.freedesktop.ScreenSaver";
        QTest::newRow("GNOME Uninhibit") << PowerMode::keepWorking << int(gnome) << "Uninhibit"
                                         << "org.gnome.SessionManager.GeneralError"
                                         << "org.gnome.SessionManager";
        QTest::newRow("PowerManagement UnInhibit")
            << PowerMode::keepWorking << int(powerManagement) << "UnInhibit"
            << "org.freedesktop.DBus.Error.Failed"
            << "org.freedesktop.PowerManagement";
    }

    // A failed release throws, keeps the hold and its id, and a later release of the id ends it.
    void releaseFailureKeepsTheHold() {
        QFETCH(PowerMode, mode);
        QFETCH(int, holder);
        QFETCH(QString, method);
        QFETCH(QString, error);
        QFETCH(QString, service);
        QVERIFY(startDesktop(holder, {}));
        auto backend = desktop_->backend();
        const auto id = acquired(*backend, mode);
        QVERIFY(id);
        QString problem;
        QVERIFY2(desktop_->misbehave({Service(holder), method, error}, &problem), qPrintable(problem));

        const auto failure = failureOf([&] { zorvik::testing::awaited(backend->release(*id)); });
        QVERIFY2(failure, "release did not throw a PowerFailure");
        QCOMPARE(failure->operation, PowerFailure::releaseOperation);
        QCOMPARE(failure->detail, error);
        QCOMPARE(failure->service, service);
        QVERIFY(backend->isHeld(*id));
        QCOMPARE(desktop_->count(Service(holder)), 1);

        QVERIFY2(desktop_->misbehave({Service(holder), method, {}}, &problem), qPrintable(problem));
        QVERIFY(released(*backend, *id));
        QCOMPARE(desktop_->count(Service(holder)), 0);
    }

    void releaseAfterTheServiceRestartedSucceeds_data() {
        QTest::addColumn<PowerMode>("mode");
        QTest::addColumn<int>("holder");
        QTest::addColumn<QString>("method");
        QTest::newRow("portal") << PowerMode::keepScreenOn << int(portal) << "Close";
        QTest::newRow("ScreenSaver") << PowerMode::keepScreenOn << int(screenSaver) << "UnInhibit";
        QTest::newRow("GNOME") << PowerMode::keepWorking << int(gnome) << "Uninhibit";
        QTest::newRow("PowerManagement") << PowerMode::keepWorking << int(powerManagement) << "UnInhibit";
    }

    // A release that comes before the backend has heard of the restart: the instance that granted
    // the hold is gone, and with it the hold, so releasing it succeeds without asking the new
    // instance (which would refuse), and the id is forgotten.
    void releaseAfterTheServiceRestartedSucceeds() {
        QFETCH(PowerMode, mode);
        QFETCH(int, holder);
        QFETCH(QString, method);
        QVERIFY(startDesktop(holder, {}));
        auto backend = desktop_->backend();
        const auto id = acquired(*backend, mode);
        QVERIFY(id);
        QString problem;
        QVERIFY2(desktop_->restart(Service(holder), &problem), qPrintable(problem));
        QVERIFY2(
            desktop_->misbehave(
                {Service(holder), method, QStringLiteral("org.freedesktop.DBus.Error.Failed")}, &problem),
            qPrintable(problem));
        QVERIFY(released(*backend, *id));
        QCOMPARE(desktop_->count(Service(holder)), 0);
        QVERIFY(failureOf([&] { zorvik::testing::awaited(backend->release(*id)); }));
    }

    void releaseOfAnIdNotHeldFails_data() {
        QTest::addColumn<bool>("releasedBefore");
        QTest::addColumn<AssertionId>("id"); // when not released before

        QTest::newRow("never handed out") << false << AssertionId(1);
        QTest::newRow("zero") << false << AssertionId(0);
        QTest::newRow("already released") << true << AssertionId(0);
    }

    // Fails without calling any service.
    void releaseOfAnIdNotHeldFails() {
        QFETCH(bool, releasedBefore);
        QFETCH(AssertionId, id);
        QVERIFY(startDesktop(screenSaver, {}));
        auto backend = desktop_->backend();
        if (releasedBefore) {
            const auto held = acquired(*backend, PowerMode::keepScreenOn);
            QVERIFY(held);
            QVERIFY(released(*backend, *held));
            id = *held;
        }

        const auto failure = failureOf([&] { zorvik::testing::awaited(backend->release(id)); });
        QVERIFY2(failure, "release did not throw a PowerFailure");
        QCOMPARE(failure->operation, PowerFailure::releaseOperation);
        QCOMPARE(failure->detail, QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs"));
        QCOMPARE(failure->service, LinuxAssertionBackend::noServiceName);
        QVERIFY(!backend->isHeld(id));
        QCOMPARE(desktop_->callsOf(screenSaver, "UnInhibit"), releasedBefore ? 1 : 0);
    }

    // Called-for activation counts as present: the bus starts the portal on the first call.
    void activatablePortalIsStartedOnDemand() {
        QVERIFY(startDesktop(portalActivatable | screenSaver, {}));
        QVERIFY(!desktop_->session.hasOwner(mockFor(portal).busName));
        auto backend = desktop_->backend(5s, true);

        const auto id = acquired(*backend, PowerMode::keepScreenOn);
        QVERIFY(id);
        QCOMPARE(desktop_->count(portal), 1);
        QCOMPARE(desktop_->count(screenSaver), 0);
        QVERIFY(released(*backend, *id));
        QCOMPARE(desktop_->count(portal), 0);
    }

    // A service that left since the backend last heard of it is skipped, not reported as failing.
    void serviceGoneSinceTheLastAcquireIsSkipped() {
        QVERIFY(startDesktop(gnome | screenSaver, {}));
        auto backend = desktop_->backend();
        QVERIFY(acquired(*backend, PowerMode::keepScreenOn));
        QCOMPARE(desktop_->count(gnome), 1);

        QVERIFY(desktop_->stop(gnome));
        QVERIFY(acquired(*backend, PowerMode::keepScreenOn));
        // The new hold, and the first one, taken again there once the backend heard GNOME left.
        QTRY_COMPARE(desktop_->count(screenSaver), 2);
    }

    void portalResponseFailure_data() {
        QTest::addColumn<PowerMode>("mode");
        QTest::addColumn<int>("services");
        QTest::addColumn<int>("next"); // 0: none can take the hold over
        QTest::addColumn<QString>("response");
        QTest::addColumn<double>("delaySeconds");

        for (const double delay : {0.0, 1.5}) {
            const char* when = delay > 0 ? "late" : "at once";
            QTest::addRow("%s, keepScreenOn: GNOME takes over", when)
                << PowerMode::keepScreenOn << (portal | gnome) << int(gnome) << "2" << delay;
            QTest::addRow("%s, keepScreenOn: ScreenSaver takes over, the user cancelled", when)
                << PowerMode::keepScreenOn << (portal | screenSaver) << int(screenSaver) << "1" << delay;
            QTest::addRow("%s, keepWorking: logind takes over", when)
                << PowerMode::keepWorking << (portal | logind) << int(logind) << "2" << delay;
            QTest::addRow("%s, keepScreenOn: nothing else", when)
                << PowerMode::keepScreenOn << (portal | logind) << 0 << "2" << delay;
            QTest::addRow("%s, keepWorking: nothing else", when)
                << PowerMode::keepWorking << (portal | screenSaver) << 0 << "2" << delay;
        }
    }

    // The portal answers Inhibit before its backend acts and reports a failure later in Response.
    // A failure that comes while acquire still waits for it is the acquire's own: the next service
    // holds instead, or acquire fails, so a switch never shows "on" for a hold that never was. One
    // that comes later does not leave the hold counted: it moves to the next service under the same
    // id, or is lost, and the observer hears which.
    void portalResponseFailure() {
        QFETCH(PowerMode, mode);
        QFETCH(int, services);
        QFETCH(int, next);
        QFETCH(QString, response);
        QFETCH(double, delaySeconds);
        QVERIFY(startDesktop(services, {{portal, "Response", response, delaySeconds}}));
        auto backend = desktop_->backend(5s, true);
        Told told;
        told.listen(*backend);
        const QString refused =
            QStringLiteral("啟用電源狀態失敗（xdg-desktop-portal Response %1）").arg(response);

        if (delaySeconds == 0) {
            if (next) {
                const auto id = acquired(*backend, mode);
                QVERIFY(id);
                QVERIFY(backend->isHeld(*id));
                QCOMPARE(desktop_->senders(Service(next)).size(), 1);
            } else {
                const auto failure = failureOf([&] { zorvik::testing::awaited(backend->acquire(mode)); });
                QVERIFY2(failure, "acquire did not throw a PowerFailure");
                QCOMPARE(failure->description(), refused);
            }
            QCOMPARE(desktop_->count(portal), 0);
            QTest::qWait(200);
            QVERIFY(told.events.isEmpty());
            return;
        }

        const auto id = acquired(*backend, mode);
        QVERIFY(id);
        QTRY_COMPARE_WITH_TIMEOUT(told.events.size(), 1, reactionMs + 2000);
        QCOMPARE(told.ids, QList<AssertionId>{*id});
        QCOMPARE(desktop_->count(portal), 0);
        if (next) {
            QCOMPARE(told.events.first(), QStringLiteral("held"));
            QVERIFY(backend->isHeld(*id));
            QCOMPARE(desktop_->senders(Service(next)).size(), 1);
            QVERIFY(released(*backend, *id));
            QTRY_COMPARE_WITH_TIMEOUT(desktop_->count(Service(next)), 0, reactionMs);
        } else {
            QCOMPARE(told.events.first(), QStringLiteral("lost: ") + refused);
            QVERIFY(!backend->isHeld(*id));
            QVERIFY(released(*backend, *id)); // nothing held: only forgotten
        }
    }

    void holdMovesToTheNextServiceWhenItsServiceLeaves_data() {
        QTest::addColumn<PowerMode>("mode");
        QTest::addColumn<int>("services");
        QTest::addColumn<bool>("sandboxed");
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("next");

        QTest::newRow("keepScreenOn: GNOME to ScreenSaver")
            << PowerMode::keepScreenOn << (gnome | screenSaver) << false << int(gnome) << int(screenSaver);
        QTest::newRow("keepScreenOn: ScreenSaver to the portal")
            << PowerMode::keepScreenOn << (screenSaver | portal) << false << int(screenSaver) << int(portal);
        QTest::newRow("keepScreenOn sandboxed: the portal to GNOME")
            << PowerMode::keepScreenOn << (portal | gnome) << true << int(portal) << int(gnome);
        QTest::newRow("keepWorking: GNOME to PowerManagement")
            << PowerMode::keepWorking << (gnome | powerManagement) << false << int(gnome)
            << int(powerManagement);
        QTest::newRow("keepWorking: PowerManagement to logind")
            << PowerMode::keepWorking << (powerManagement | logind) << false << int(powerManagement)
            << int(logind);
        QTest::newRow("keepWorking: logind to the portal")
            << PowerMode::keepWorking << (logind | portal) << false << int(logind) << int(portal);
    }

    // The switch stays on: the hold is taken again from the next service, keeping its id.
    void holdMovesToTheNextServiceWhenItsServiceLeaves() {
        QFETCH(PowerMode, mode);
        QFETCH(int, services);
        QFETCH(bool, sandboxed);
        QFETCH(int, first);
        QFETCH(int, next);
        QVERIFY(startDesktop(services, {}));
        auto backend = desktop_->backend(5s, sandboxed);
        Told told;
        told.listen(*backend);
        const auto id = acquired(*backend, mode);
        QVERIFY(id);
        QCOMPARE(desktop_->count(Service(first)), 1);

        QVERIFY(desktop_->stop(Service(first)));
        QTRY_COMPARE_WITH_TIMEOUT(told.events, QStringList{QStringLiteral("held")}, reactionMs);
        QCOMPARE(told.ids, QList<AssertionId>{*id});
        QVERIFY(backend->isHeld(*id));
        QCOMPARE(desktop_->count(Service(next)), 1);
        QVERIFY(released(*backend, *id));
        QTRY_COMPARE_WITH_TIMEOUT(desktop_->count(Service(next)), 0, reactionMs);
    }

    void holdOfARestartedServiceIsTakenBack_data() {
        QTest::addColumn<PowerMode>("mode");
        QTest::addColumn<int>("service");
        QTest::addColumn<bool>("sandboxed");
        QTest::newRow("GNOME") << PowerMode::keepScreenOn << int(gnome) << false;
        QTest::newRow("ScreenSaver") << PowerMode::keepScreenOn << int(screenSaver) << false;
        QTest::newRow("PowerManagement") << PowerMode::keepWorking << int(powerManagement) << false;
        QTest::newRow("logind") << PowerMode::keepWorking << int(logind) << false;
        QTest::newRow("portal") << PowerMode::keepWorking << int(portal) << true;
    }

    // The only service restarts: while it is away the hold is lost (nothing else can grant it), and
    // the new instance holds it again under the same id, for us.
    void holdOfARestartedServiceIsTakenBack() {
        QFETCH(PowerMode, mode);
        QFETCH(int, service);
        QFETCH(bool, sandboxed);
        QVERIFY(startDesktop(service, {}));
        auto backend = desktop_->backend(5s, sandboxed);
        Told told;
        told.listen(*backend);
        const auto id = acquired(*backend, mode);
        QVERIFY(id);

        QString problem;
        QVERIFY2(desktop_->restart(Service(service), &problem), qPrintable(problem));
        QTRY_COMPARE_WITH_TIMEOUT(told.events.size(), 2, reactionMs);
        QCOMPARE(told.events, (QStringList{nothingLeft, QStringLiteral("held")}));
        QCOMPARE(told.ids, (QList<AssertionId>{*id, *id}));
        QVERIFY(backend->isHeld(*id));
        if (service == logind)
            QCOMPARE(desktop_->count(logind), 1);
        else
            QCOMPARE(desktop_->senders(Service(service)),
                     QStringList{desktop_->session.connection().baseService()});
        QVERIFY(released(*backend, *id));
        QTRY_COMPARE_WITH_TIMEOUT(desktop_->count(Service(service)), 0, reactionMs);
    }

    void lostHoldIsTakenAgainWhenAServiceAppears_data() {
        QTest::addColumn<PowerMode>("mode");
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("appearing");
        QTest::newRow("the same service") << PowerMode::keepScreenOn << int(screenSaver) << int(screenSaver);
        QTest::newRow("another service") << PowerMode::keepWorking << int(powerManagement) << int(gnome);
        QTest::newRow("on the system bus") << PowerMode::keepWorking << int(gnome) << int(logind);
    }

    // With no service left the hold is lost: isHeld turns false and the observer hears why. It is not
    // forgotten: a service that appears later takes it, and the observer hears that too.
    void lostHoldIsTakenAgainWhenAServiceAppears() {
        QFETCH(PowerMode, mode);
        QFETCH(int, first);
        QFETCH(int, appearing);
        QVERIFY(startDesktop(first, {}));
        auto backend = desktop_->backend();
        Told told;
        told.listen(*backend);
        const auto id = acquired(*backend, mode);
        QVERIFY(id);

        QVERIFY(desktop_->stop(Service(first)));
        QTRY_COMPARE_WITH_TIMEOUT(told.events, QStringList{nothingLeft}, reactionMs);
        QVERIFY(!backend->isHeld(*id));

        QString problem;
        QVERIFY2(desktop_->startAgain(Service(appearing), &problem), qPrintable(problem));
        QTRY_COMPARE_WITH_TIMEOUT(told.events.size(), 2, reactionMs);
        QCOMPARE(told.events.last(), QStringLiteral("held"));
        QCOMPARE(told.ids, (QList<AssertionId>{*id, *id}));
        QVERIFY(backend->isHeld(*id));
        QCOMPARE(desktop_->count(Service(appearing)), 1);
        QVERIFY(released(*backend, *id));
        QTRY_COMPARE_WITH_TIMEOUT(desktop_->count(Service(appearing)), 0, reactionMs);
    }

    // A hold lost because the only service left hung is taken again once that service answers.
    void lostHoldIsTakenAgainWhenAHungServiceAnswers() {
        QVERIFY(startDesktop(gnome | screenSaver, {{gnome, "Inhibit", {}, 1.5}}));
        auto backend = desktop_->backend(300ms);
        Told told;
        told.listen(*backend);
        const auto id = acquired(*backend, PowerMode::keepScreenOn);
        QVERIFY(id);
        QCOMPARE(desktop_->count(screenSaver), 1);

        QVERIFY(desktop_->stop(screenSaver));
        QTRY_COMPARE_WITH_TIMEOUT(told.events.size(), 1, reactionMs);
        QCOMPARE(told.events.first(),
                 QStringLiteral("lost: 啟用電源狀態失敗（org.gnome.SessionManager %1）").arg(noReply));
        QVERIFY(!backend->isHeld(*id));

        QString problem;
        QVERIFY2(desktop_->misbehave({gnome, "Inhibit", {}, 0.0}, &problem), qPrintable(problem));
        QTRY_COMPARE_WITH_TIMEOUT(told.events.size(), 2, reactionMs);
        QCOMPARE(told.events.last(), QStringLiteral("held"));
        QVERIFY(backend->isHeld(*id));
        QTRY_COMPARE_WITH_TIMEOUT(desktop_->count(gnome), 1, reactionMs); // late grants given back
        QVERIFY(released(*backend, *id));
        QCOMPARE(desktop_->count(gnome), 0);
    }

    // A lost hold that was released holds nothing and wants nothing: a service appearing later does
    // not take it.
    void releasedLostHoldIsNotTakenAgain() {
        QVERIFY(startDesktop(screenSaver, {}));
        auto backend = desktop_->backend();
        Told told;
        told.listen(*backend);
        const auto id = acquired(*backend, PowerMode::keepScreenOn);
        QVERIFY(id);
        QVERIFY(desktop_->stop(screenSaver));
        QTRY_COMPARE_WITH_TIMEOUT(told.events.size(), 1, reactionMs);
        QVERIFY(released(*backend, *id));

        QString problem;
        QVERIFY2(desktop_->startAgain(gnome, &problem), qPrintable(problem));
        // Once the backend sees the new service, a hold of our own goes there, behind the retake if
        // there were one.
        auto probe = [&] {
            try {
                zorvik::testing::awaited(backend->acquire(PowerMode::keepScreenOn));
                return true;
            } catch (const PowerFailure&) {
                return false;
            }
        };
        const QDeadlineTimer deadline(reactionMs);
        while (!probe() && !deadline.hasExpired())
            QTest::qWait(20);
        QCOMPARE(desktop_->count(gnome), 1);
        QCOMPARE(told.events.size(), 1);
    }

    void lateGrantIsReleasedWhenItArrives_data() {
        QTest::addColumn<PowerMode>("mode");
        QTest::addColumn<int>("service");
        QTest::addColumn<bool>("sandboxed");
        QTest::newRow("ScreenSaver") << PowerMode::keepScreenOn << int(screenSaver) << false;
        QTest::newRow("GNOME") << PowerMode::keepWorking << int(gnome) << false;
        QTest::newRow("PowerManagement") << PowerMode::keepWorking << int(powerManagement) << false;
        QTest::newRow("portal") << PowerMode::keepScreenOn << int(portal) << true;
    }

    // The service grants the hold after acquire stopped waiting: nobody owns that hold, so it is
    // given back as soon as the answer arrives. The answer also shows the service is alive: the
    // next acquire asks it again.
    void lateGrantIsReleasedWhenItArrives() {
        QFETCH(PowerMode, mode);
        QFETCH(int, service);
        QFETCH(bool, sandboxed);
        QVERIFY(startDesktop(service, {{Service(service), "Inhibit", {}, 1.0}}));
        auto backend = desktop_->backend(300ms, sandboxed);

        const auto failure = failureOf([&] { zorvik::testing::awaited(backend->acquire(mode)); });
        QVERIFY(failure);
        QCOMPARE(failure->detail, noReply);
        // The query waits behind the slow Inhibit at the service: the late hold exists by then.
        QCOMPARE(desktop_->count(Service(service)), 1);
        QTRY_COMPARE_WITH_TIMEOUT(desktop_->count(Service(service)), 0, reactionMs);

        QString problem;
        QVERIFY2(desktop_->misbehave({Service(service), "Inhibit", {}, 0.0}, &problem), qPrintable(problem));
        const auto id = acquired(*backend, mode);
        QVERIFY(id);
        QCOMPARE(desktop_->count(Service(service)), 1);
    }

    void hungServiceIsNotWaitedForAgain_data() {
        QTest::addColumn<PowerMode>("mode");
        QTest::addColumn<int>("services");
        QTest::addColumn<int>("fallback"); // 0: acquire fails
        QTest::newRow("keepScreenOn: GNOME hangs, ScreenSaver holds")
            << PowerMode::keepScreenOn << (gnome | screenSaver) << int(screenSaver);
        QTest::newRow("keepWorking: GNOME hangs, PowerManagement holds")
            << PowerMode::keepWorking << (gnome | powerManagement) << int(powerManagement);
        QTest::newRow("keepWorking: GNOME hangs alone") << PowerMode::keepWorking << int(gnome) << 0;
    }

    // After one call that timed out, the hung service is skipped (and named as not answering) until
    // it answers again.
    void hungServiceIsNotWaitedForAgain() {
        QFETCH(PowerMode, mode);
        QFETCH(int, services);
        QFETCH(int, fallback);
        QVERIFY(startDesktop(services, {{gnome, "Inhibit", {}, 1.5}}));
        auto backend = desktop_->backend(300ms);

        for (int attempt = 0; attempt < 2; ++attempt) {
            if (fallback) {
                QVERIFY(acquired(*backend, mode));
            } else {
                const auto failure = failureOf([&] { zorvik::testing::awaited(backend->acquire(mode)); });
                QVERIFY(failure);
                QCOMPARE(failure->description(),
                         QStringLiteral("啟用電源狀態失敗（org.gnome.SessionManager %1）").arg(noReply));
            }
        }
        if (fallback)
            QCOMPARE(desktop_->count(Service(fallback)), 2);
        QTRY_COMPARE_WITH_TIMEOUT(desktop_->count(gnome), 0, reactionMs); // the late hold is given back
        QCOMPARE(desktop_->callsOf(gnome, "Inhibit"), 1);

        QString problem;
        QVERIFY2(desktop_->misbehave({gnome, "Inhibit", {}, 0.0}, &problem), qPrintable(problem));
        QVERIFY(acquired(*backend, mode));
        QCOMPARE(desktop_->count(gnome), 1);
        if (fallback)
            QCOMPARE(desktop_->count(Service(fallback)), 2);
    }

    void hungReleaseFailsAtOnceAndGoesThroughLate_data() {
        QTest::addColumn<PowerMode>("mode");
        QTest::addColumn<int>("service");
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("name");
        QTest::newRow("ScreenSaver") << PowerMode::keepScreenOn << int(screenSaver) << "UnInhibit"
                                     << "org.freedesktop.ScreenSaver";
        QTest::newRow("GNOME") << PowerMode::keepWorking << int(gnome) << "Uninhibit"
                               << "org.gnome.SessionManager";
        QTest::newRow("PowerManagement") << PowerMode::keepWorking << int(powerManagement) << "UnInhibit"
                                         << "org.freedesktop.PowerManagement";
    }

    // A release that timed out fails; while it is still on its way the next release fails at once
    // without asking again. When it goes through, the hold reads as not held, the observer hears it,
    // and the next release of the id succeeds without a call.
    void hungReleaseFailsAtOnceAndGoesThroughLate() {
        QFETCH(PowerMode, mode);
        QFETCH(int, service);
        QFETCH(QString, method);
        QFETCH(QString, name);
        QVERIFY(startDesktop(service, {}));
        auto backend = desktop_->backend(300ms);
        Told told;
        told.listen(*backend);
        const auto id = acquired(*backend, mode);
        QVERIFY(id);
        QString problem;
        QVERIFY2(desktop_->misbehave({Service(service), method, {}, 1.0}, &problem), qPrintable(problem));

        for (int attempt = 0; attempt < 2; ++attempt) {
            const auto failure = failureOf([&] { zorvik::testing::awaited(backend->release(*id)); });
            QVERIFY(failure);
            QCOMPARE(failure->description(), QStringLiteral("釋放電源狀態失敗（%1 %2）").arg(name, noReply));
            QVERIFY(backend->isHeld(*id));
        }
        QTRY_COMPARE_WITH_TIMEOUT(told.events, QStringList{QStringLiteral("held")}, reactionMs);
        QVERIFY(!backend->isHeld(*id));
        QCOMPARE(desktop_->count(Service(service)), 0);
        QCOMPARE(desktop_->callsOf(Service(service), method), 1);
        QVERIFY(released(*backend, *id));
        QCOMPARE(desktop_->callsOf(Service(service), method), 1);
        QVERIFY(failureOf([&] { zorvik::testing::awaited(backend->release(*id)); }));
    }

    // The manager releases; the backend's end releases nothing on the bus (this process is still
    // there), but it closes logind lock descriptors rather than leak them, which ends those locks.
    void destroyingTheBackendReleasesNothingButClosesLocks() {
        QVERIFY(startDesktop(screenSaver | logind, {}));
        auto backend = desktop_->backend();
        QVERIFY(acquired(*backend, PowerMode::keepScreenOn));
        QVERIFY(acquired(*backend, PowerMode::keepWorking));
        QCOMPARE(desktop_->count(screenSaver), 1);
        QCOMPARE(desktop_->count(logind), 1);

        backend.reset();
        QCOMPARE(desktop_->count(screenSaver), 1);
        QCOMPARE(desktop_->callsOf(screenSaver, "UnInhibit"), 0);
        QTRY_COMPARE_WITH_TIMEOUT(desktop_->count(logind), 0, 5000);
    }

    // An X11 session with neither GNOME's session manager nor the ScreenSaver service (XFCE without
    // a locker): keepScreenOn suspends the X server's screen saver, and release ends the suspension.
    // A service on the bus still goes first.
    void keepScreenOnSuspendsTheX11ScreenSaver_data() {
        QTest::addColumn<int>("services");
        QTest::addColumn<int>("holder");
        QTest::newRow("no session service") << int(x11 | powerManagement | logind) << int(x11);
        QTest::newRow("ScreenSaver first") << int(x11 | screenSaver) << int(screenSaver);
    }

    void keepScreenOnSuspendsTheX11ScreenSaver() {
        QFETCH(int, services);
        QFETCH(int, holder);
        QVERIFY(startDesktop(services, {}));
        auto backend = desktop_->backend();
        QCOMPARE(desktop_->count(x11), 0);

        const std::optional<AssertionId> id = acquired(*backend, PowerMode::keepScreenOn);
        QVERIFY(id);
        QVERIFY(backend->isHeld(*id));
        QCOMPARE(desktop_->count(x11), holder == x11 ? 1 : 0);
        if (holder != x11)
            QCOMPARE(desktop_->count(Service(holder)), 1);

        QVERIFY(released(*backend, *id));
        QCOMPARE(desktop_->count(x11), 0);
    }

    // An X display that cannot be reached is a failure that names it.
    void unreachableX11DisplayIsAFailure() {
        QVERIFY(startDesktop(powerManagement, {}));
        LinuxAssertionBackend backend(desktop_->session.connection(), desktop_->system.connection(),
                                      LinuxAssertionOptions{1s, 3s, false, QStringLiteral(":999")});
        const std::optional<PowerFailure> failure =
            failureOf([&] { zorvik::testing::awaited(backend.acquire(PowerMode::keepScreenOn)); });
        QVERIFY(failure);
        QCOMPARE(failure->service, QStringLiteral("X11 screen saver"));
        QCOMPARE(failure->detail, QStringLiteral("cannot connect to the X display :999"));
    }

    void holdsEndWhenTheirProcessIsKilled_data() {
        QTest::addColumn<int>("services");
        QTest::addColumn<bool>("sandboxed");
        QTest::addColumn<int>("screenHolder");
        QTest::addColumn<int>("workHolder");

        QTest::newRow("portal, sandboxed")
            << int(portal | screenSaver | logind) << true << int(portal) << int(portal);
        QTest::newRow("GNOME") << int(gnome | screenSaver | logind) << false << int(gnome) << int(gnome);
        QTest::newRow("ScreenSaver and logind")
            << int(screenSaver | logind | portal) << false << int(screenSaver) << int(logind);
        QTest::newRow("ScreenSaver and PowerManagement")
            << int(screenSaver | powerManagement) << false << int(screenSaver) << int(powerManagement);
        // XFCE without a locker: the X server ends the suspension of a client that died.
        QTest::newRow("X11 screen saver and PowerManagement")
            << int(x11 | powerManagement) << false << int(x11) << int(powerManagement);
    }

    // A holder that dies without releasing (SIGKILL) leaves nothing held: the session services
    // watch its unique name leave the bus, logind sees the lock descriptor close. The holder finds
    // out whether it is sandboxed the way Zorvik does, from FLATPAK_ID.
    void holdsEndWhenTheirProcessIsKilled() {
        QFETCH(int, services);
        QFETCH(bool, sandboxed);
        QFETCH(int, screenHolder);
        QFETCH(int, workHolder);
        QVERIFY(startDesktop(services, {}));

        QProcess holder;
        holder.setProgram(QStringLiteral(ZORVIK_ASSERTION_HOLDER));
        QProcessEnvironment environment = desktop_->system.environment(desktop_->session.environment());
        environment.remove(QStringLiteral("FLATPAK_ID"));
        environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
        environment.remove(QStringLiteral("DISPLAY"));
        if (desktop_->x)
            environment.insert(QStringLiteral("DISPLAY"), desktop_->x->display());
        if (sandboxed)
            environment.insert(QStringLiteral("FLATPAK_ID"), QStringLiteral("com.zorvik.workmodes"));
        holder.setProcessEnvironment(environment);
        holder.start();
        QVERIFY2(holder.waitForStarted(5000), qPrintable(holder.errorString()));
        QByteArray output;
        const QDeadlineTimer deadline(15000);
        while (!output.contains('\n') && holder.state() == QProcess::Running && !deadline.hasExpired()) {
            holder.waitForReadyRead(100);
            output += holder.readAllStandardOutput();
        }
        QVERIFY2(output.trimmed() == "held", (output + holder.readAllStandardError()).constData());

        const int perHolder = screenHolder == workHolder ? 2 : 1;
        QCOMPARE(desktop_->count(Service(screenHolder)), perHolder);
        QCOMPARE(desktop_->count(Service(workHolder)), perHolder);

        QCOMPARE(::kill(pid_t(holder.processId()), SIGKILL), 0);
        QVERIFY(holder.waitForFinished(5000));
        QCOMPARE(holder.exitStatus(), QProcess::CrashExit);
        QTRY_COMPARE_WITH_TIMEOUT(desktop_->count(Service(screenHolder)), 0, 5000);
        QTRY_COMPARE_WITH_TIMEOUT(desktop_->count(Service(workHolder)), 0, 5000);
    }

private:
    // Starts the buses with the services and makes them misbehave as asked; false after a QFAIL-worthy
    // problem, which it reports.
    bool startDesktop(int services, const Misbehaviours& misbehaviours) {
        desktop_ = std::make_unique<Desktop>();
        QString error;
        if (!desktop_->start(services, &error)) {
            qWarning("cannot start the test services: %s", qPrintable(error));
            return false;
        }
        for (const Misbehaviour& misbehaviour : misbehaviours) {
            if (!desktop_->misbehave(misbehaviour, &error)) {
                qWarning("cannot make %s misbehave: %s", qPrintable(mockFor(misbehaviour.service).busName),
                         qPrintable(error));
                return false;
            }
        }
        return true;
    }

    std::unique_ptr<Desktop> desktop_;
};

QTEST_GUILESS_MAIN(TestLinuxAssertionBackend)
#include "tst_LinuxAssertionBackend.moc"
