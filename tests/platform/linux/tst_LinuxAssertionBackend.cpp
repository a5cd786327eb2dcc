#include "DBusTestBus.h"
#include "core/PowerFailure.h"
#include "platform/linux/LinuxAssertionBackend.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QJsonArray>
#include <QProcess>
#include <QTest>

#include <array>
#include <csignal>
#include <map>
#include <memory>
#include <optional>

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
};
// The services that can keep the screen on, and those that can keep the machine awake.
constexpr int screenServices = portal | screenSaver;
constexpr int workServices = portal | gnome | powerManagement | logind;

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

// Makes one method of a mock fail with a D-Bus error, or answer late.
struct Misbehaviour {
    Service service;
    QString method;
    QString error; // a D-Bus error name; empty for a delay only
    double delaySeconds = 0;
};
using Misbehaviours = QList<Misbehaviour>;

// The two private buses and the inhibit services one case runs on them.
class Desktop {
public:
    DBusTestBus session{DBusTestBus::Kind::session};
    DBusTestBus system{DBusTestBus::Kind::system};

    bool start(int services, QString* error) {
        const MockService& portalMock = mockFor(portal);
        if ((services & portalActivatable) &&
            !session.addActivatableMock(portalMock.templateName, portalMock.busName, error))
            return false;
        if (!session.start(error) || !system.start(error))
            return false;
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

    std::unique_ptr<LinuxAssertionBackend> backend(std::chrono::milliseconds timeout = 5s) {
        return std::make_unique<LinuxAssertionBackend>(session.connection(), system.connection(), timeout);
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

    // How many inhibitions the service holds now; -1 when the query failed.
    int count(Service service) {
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
        if (misbehaviour.service == logind) {
            // dbusmock's own logind template: replace the method with one that raises the error.
            reply =
                call(logind, mockInterface, QStringLiteral("AddMethod"),
                     {QStringLiteral("org.freedesktop.login1.Manager"), misbehaviour.method,
                      QStringLiteral("ssss"), QStringLiteral("h"),
                      QStringLiteral("raise dbus.exceptions.DBusException('refused by the test', name='%1')")
                          .arg(misbehaviour.error)});
        } else if (misbehaviour.delaySeconds > 0) {
            reply = call(misbehaviour.service, mockInterface, QStringLiteral("SetDelay"),
                         {misbehaviour.method, misbehaviour.delaySeconds});
        } else {
            reply = call(misbehaviour.service, mockInterface, QStringLiteral("SetError"),
                         {misbehaviour.method, misbehaviour.error});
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
    bool stop(Service service) { return pids_.count(service) && busOf(service).stopMock(pids_.at(service)); }

    // Stops the service and starts a fresh instance of it, as when a desktop component restarts.
    bool restart(Service service, QString* error) {
        if (!stop(service)) {
            *error = QStringLiteral("cannot stop %1").arg(mockFor(service).busName);
            return false;
        }
        const MockService& mock = mockFor(service);
        const qint64 pid = busOf(service).startMock(mock.templateName, mock.busName, error, {});
        if (pid == 0)
            return false;
        pids_[service] = pid;
        return busOf(service).waitForMocks(error);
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
        return backend.acquire(mode);
    } catch (const PowerFailure& failure) {
        qWarning("acquire failed: %s", qPrintable(failure.description()));
        return std::nullopt;
    }
}

// Whether the release worked; a failure's text becomes a warning.
bool released(AssertionBackend& backend, AssertionId id) {
    try {
        backend.release(id);
        return true;
    } catch (const PowerFailure& failure) {
        qWarning("release failed: %s", qPrintable(failure.description()));
        return false;
    }
}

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

class TestLinuxAssertionBackend : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void cleanup() { desktop_.reset(); }

    void acquireHoldsThroughTheFirstServiceThatWorks_data() {
        QTest::addColumn<PowerMode>("mode");
        QTest::addColumn<int>("services");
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
        const QVariantMap gnomeSuspend{
            {"app_id", appName}, {"toplevel_xid", 0u}, {"reason", workReason}, {"flags", 4u}};
        const QVariantMap logindSleep{
            {"what", "sleep"}, {"who", appName}, {"why", workReason}, {"mode", "block"}};

        QTest::newRow("keepScreenOn: the portal, idle")
            << PowerMode::keepScreenOn << screenServices << Misbehaviours{} << 5000 << int(portal)
            << portalIdle;
        QTest::newRow("keepWorking: the portal, suspend")
            << PowerMode::keepWorking << workServices << Misbehaviours{} << 5000 << int(portal)
            << portalSuspend;
        QTest::newRow("keepScreenOn: ScreenSaver without the portal")
            << PowerMode::keepScreenOn << (screenSaver | logind) << Misbehaviours{} << 5000
            << int(screenSaver) << screenSaverMain;
        QTest::newRow("keepScreenOn: ScreenSaver on /ScreenSaver only")
            << PowerMode::keepScreenOn << (screenSaver | screenSaverOnLegacyPathOnly) << Misbehaviours{}
            << 5000 << int(screenSaver)
            << QVariantMap{{"application", appName},
                           {"reason", screenReason},
                           {"path", QVariant::fromValue(QDBusObjectPath("/ScreenSaver"))}};
        QTest::newRow("keepWorking: GNOME without the portal")
            << PowerMode::keepWorking << (workServices & ~portal) << Misbehaviours{} << 5000 << int(gnome)
            << gnomeSuspend;
        QTest::newRow("keepWorking: PowerManagement without the portal and GNOME")
            << PowerMode::keepWorking << (screenSaver | powerManagement | logind) << Misbehaviours{} << 5000
            << int(powerManagement) << QVariantMap{{"application", appName}, {"reason", workReason}};
        QTest::newRow("keepWorking: logind as the last resort")
            << PowerMode::keepWorking << (screenSaver | logind) << Misbehaviours{} << 5000 << int(logind)
            << logindSleep;

        QTest::newRow("keepScreenOn: ScreenSaver when the portal refuses")
            << PowerMode::keepScreenOn << (portal | screenSaver)
            << Misbehaviours{{portal, "Inhibit", "org.freedesktop.DBus.Error.AccessDenied"}} << 5000
            << int(screenSaver) << screenSaverMain;
        QTest::newRow("keepScreenOn: ScreenSaver when the portal is too slow; its late hold is closed")
            << PowerMode::keepScreenOn << (portal | screenSaver)
            << Misbehaviours{{portal, "Inhibit", {}, 1.2}} << 500 << int(screenSaver) << screenSaverMain;
        QTest::newRow("keepWorking: GNOME when the portal fails")
            << PowerMode::keepWorking << (portal | gnome | powerManagement)
            << Misbehaviours{{portal, "Inhibit", "org.freedesktop.DBus.Error.Failed"}} << 5000 << int(gnome)
            << gnomeSuspend;
        QTest::newRow("keepWorking: logind when every session service fails")
            << PowerMode::keepWorking << workServices
            << Misbehaviours{{portal, "Inhibit", "org.freedesktop.DBus.Error.Failed"},
                             {gnome, "Inhibit", "org.gnome.SessionManager.GeneralError"},
                             {powerManagement, "Inhibit", "org.freedesktop.DBus.Error.AccessDenied"}}
            << 5000 << int(logind) << logindSleep;
    }

    // Each hold shows at exactly one service, with our name and reason, and each release ends exactly
    // the hold it names.
    void acquireHoldsThroughTheFirstServiceThatWorks() {
        QFETCH(PowerMode, mode);
        QFETCH(int, services);
        QFETCH(Misbehaviours, misbehaviours);
        QFETCH(int, timeoutMs);
        QFETCH(int, holder);
        QFETCH(QVariantMap, expected);
        QVERIFY(startDesktop(services, misbehaviours));
        auto backend = desktop_->backend(std::chrono::milliseconds(timeoutMs));

        const auto first = acquired(*backend, mode);
        QVERIFY(first);
        QVERIFY(*first != 0);
        for (const MockService& mock : mockServices) {
            if (services & mock.service)
                QCOMPARE(desktop_->count(mock.service), mock.service == holder ? 1 : 0);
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
        QTest::addColumn<Misbehaviours>("misbehaviours");
        QTest::addColumn<int>("timeoutMs");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("service");

        const QString none = LinuxAssertionBackend::noServiceName;
        QTest::newRow("keepScreenOn: the portal refuses")
            << PowerMode::keepScreenOn << int(portal)
            << Misbehaviours{{portal, "Inhibit", "org.freedesktop.DBus.Error.AccessDenied"}} << 5000
            << int(QDBusError::AccessDenied) << portalName;
        QTest::newRow("keepWorking: the portal fails with an error of its own")
            << PowerMode::keepWorking << int(portal)
            << Misbehaviours{{portal, "Inhibit", "org.freedesktop.portal.Error.InvalidArgument"}} << 5000
            << int(QDBusError::Other) << portalName;
        QTest::newRow("keepScreenOn: the portal does not answer in time")
            << PowerMode::keepScreenOn << int(portal) << Misbehaviours{{portal, "Inhibit", {}, 1.2}} << 500
            << int(QDBusError::NoReply) << portalName;
        QTest::newRow("keepScreenOn: ScreenSaver fails")
            << PowerMode::keepScreenOn << int(screenSaver)
            << Misbehaviours{{screenSaver, "Inhibit", "org.freedesktop.DBus.Error.NotSupported"}} << 5000
            << int(QDBusError::NotSupported) << "org.freedesktop.ScreenSaver";
        QTest::newRow("keepWorking: GNOME fails")
            << PowerMode::keepWorking << int(gnome)
            << Misbehaviours{{gnome, "Inhibit", "org.gnome.SessionManager.GeneralError"}} << 5000
            << int(QDBusError::Other) << "org.gnome.SessionManager";
        QTest::newRow("keepWorking: PowerManagement fails")
            << PowerMode::keepWorking << int(powerManagement)
            << Misbehaviours{{powerManagement, "Inhibit", "org.freedesktop.DBus.Error.Failed"}} << 5000
            << int(QDBusError::Failed) << "org.freedesktop.PowerManagement";
        QTest::newRow("keepWorking: logind refuses")
            << PowerMode::keepWorking << int(logind)
            << Misbehaviours{{logind, "Inhibit", "org.freedesktop.DBus.Error.AccessDenied"}} << 5000
            << int(QDBusError::AccessDenied) << "logind";
        QTest::newRow("keepScreenOn: every service fails")
            << PowerMode::keepScreenOn << (portal | screenSaver)
            << Misbehaviours{{portal, "Inhibit", "org.freedesktop.DBus.Error.AccessDenied"},
                             {screenSaver, "Inhibit", "org.freedesktop.DBus.Error.NotSupported"}}
            << 5000 << int(QDBusError::AccessDenied) << portalName;
        QTest::newRow("keepWorking: every service fails")
            << PowerMode::keepWorking << workServices
            << Misbehaviours{{portal, "Inhibit", "org.freedesktop.DBus.Error.LimitsExceeded"},
                             {gnome, "Inhibit", "org.gnome.SessionManager.GeneralError"},
                             {powerManagement, "Inhibit", "org.freedesktop.DBus.Error.Failed"},
                             {logind, "Inhibit", "org.freedesktop.DBus.Error.AccessDenied"}}
            << 5000 << int(QDBusError::LimitsExceeded) << portalName;
        QTest::newRow("keepScreenOn: no service") << PowerMode::keepScreenOn << 0 << Misbehaviours{} << 5000
                                                  << int(QDBusError::ServiceUnknown) << none;
        QTest::newRow("keepWorking: no service") << PowerMode::keepWorking << 0 << Misbehaviours{} << 5000
                                                 << int(QDBusError::ServiceUnknown) << none;
        // Sleep inhibitors keep the machine up but let the screen blank; logind "idle" is never used.
        QTest::newRow("keepScreenOn: only sleep inhibitors")
            << PowerMode::keepScreenOn << (gnome | powerManagement | logind) << Misbehaviours{} << 5000
            << int(QDBusError::ServiceUnknown) << none;
        QTest::newRow("keepWorking: only ScreenSaver")
            << PowerMode::keepWorking << int(screenSaver) << Misbehaviours{} << 5000
            << int(QDBusError::ServiceUnknown) << none;
    }

    // A failed acquire throws a PowerFailure naming the service and leaves nothing held anywhere.
    void acquireFailureNamesTheMostPreferredService() {
        QFETCH(PowerMode, mode);
        QFETCH(int, services);
        QFETCH(Misbehaviours, misbehaviours);
        QFETCH(int, timeoutMs);
        QFETCH(int, code);
        QFETCH(QString, service);
        QVERIFY(startDesktop(services, misbehaviours));
        auto backend = desktop_->backend(std::chrono::milliseconds(timeoutMs));

        const auto failure = failureOf([&] { backend->acquire(mode); });
        QVERIFY2(failure, "acquire did not throw a PowerFailure");
        QCOMPARE(failure->operation, PowerFailure::acquireOperation);
        QCOMPARE(failure->code, code);
        QCOMPARE(failure->service, service);
        // Also for a late answer: the query queues behind it at the mock.
        for (const MockService& mock : mockServices) {
            if (services & mock.service)
                QCOMPARE(desktop_->count(mock.service), 0);
        }
    }

    void releaseFailureKeepsTheHold_data() {
        QTest::addColumn<PowerMode>("mode");
        QTest::addColumn<int>("holder");
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("error");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("service");

        QTest::newRow("portal Close")
            << PowerMode::keepScreenOn << int(portal) << "Close"
            << "org.freedesktop.DBus.Error.AccessDenied" << int(QDBusError::AccessDenied) << portalName;
        QTest::newRow("ScreenSaver UnInhibit")
            << PowerMode::keepScreenOn << int(screenSaver) << "UnInhibit"
            << "org.freedesktop.DBus.Error.NotSupported" << int(QDBusError::NotSupported)
            << "org.freedesktop.ScreenSaver";
        QTest::newRow("GNOME Uninhibit") << PowerMode::keepWorking << int(gnome) << "Uninhibit"
                                         << "org.gnome.SessionManager.GeneralError" << int(QDBusError::Other)
                                         << "org.gnome.SessionManager";
        QTest::newRow("PowerManagement UnInhibit")
            << PowerMode::keepWorking << int(powerManagement) << "UnInhibit"
            << "org.freedesktop.DBus.Error.Failed" << int(QDBusError::Failed)
            << "org.freedesktop.PowerManagement";
    }

    // A failed release throws, keeps the hold and its id, and a later release of the id ends it.
    void releaseFailureKeepsTheHold() {
        QFETCH(PowerMode, mode);
        QFETCH(int, holder);
        QFETCH(QString, method);
        QFETCH(QString, error);
        QFETCH(int, code);
        QFETCH(QString, service);
        QVERIFY(startDesktop(holder, {}));
        auto backend = desktop_->backend();
        const auto id = acquired(*backend, mode);
        QVERIFY(id);
        QString problem;
        QVERIFY2(desktop_->misbehave({Service(holder), method, error}, &problem), qPrintable(problem));

        const auto failure = failureOf([&] { backend->release(*id); });
        QVERIFY2(failure, "release did not throw a PowerFailure");
        QCOMPARE(failure->operation, PowerFailure::releaseOperation);
        QCOMPARE(failure->code, code);
        QCOMPARE(failure->service, service);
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

    // The instance that granted the hold is gone, and with it the hold: releasing it succeeds even
    // though the new instance refuses, and the id is forgotten.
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
        QVERIFY(failureOf([&] { backend->release(*id); }));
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

        const auto failure = failureOf([&] { backend->release(id); });
        QVERIFY2(failure, "release did not throw a PowerFailure");
        QCOMPARE(failure->operation, PowerFailure::releaseOperation);
        QCOMPARE(failure->code, int(QDBusError::InvalidArgs));
        QCOMPARE(failure->service, LinuxAssertionBackend::noServiceName);
        QCOMPARE(desktop_->callsOf(screenSaver, "UnInhibit"), releasedBefore ? 1 : 0);
    }

    // Called-for activation counts as present: the bus starts the portal on the first call.
    void activatablePortalIsStartedOnDemand() {
        QVERIFY(startDesktop(portalActivatable | screenSaver, {}));
        QVERIFY(!desktop_->session.hasOwner(mockFor(portal).busName));
        auto backend = desktop_->backend();

        const auto id = acquired(*backend, PowerMode::keepScreenOn);
        QVERIFY(id);
        QCOMPARE(desktop_->count(portal), 1);
        QCOMPARE(desktop_->count(screenSaver), 0);
        QVERIFY(released(*backend, *id));
        QCOMPARE(desktop_->count(portal), 0);
    }

    // Services come and go during a session; what acquire found last time says nothing about now.
    void eachAcquireLooksForServicesAgain() {
        QVERIFY(startDesktop(portal | screenSaver, {}));
        auto backend = desktop_->backend();
        QVERIFY(acquired(*backend, PowerMode::keepScreenOn));
        QCOMPARE(desktop_->count(portal), 1);

        QVERIFY(desktop_->stop(portal));
        QVERIFY(acquired(*backend, PowerMode::keepScreenOn));
        QCOMPARE(desktop_->count(screenSaver), 1);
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

    void holdsEndWhenTheirProcessIsKilled_data() {
        QTest::addColumn<int>("services");
        QTest::addColumn<int>("screenHolder");
        QTest::addColumn<int>("workHolder");

        QTest::newRow("portal") << int(portal | screenSaver | logind) << int(portal) << int(portal);
        QTest::newRow("ScreenSaver and logind")
            << int(screenSaver | logind) << int(screenSaver) << int(logind);
        QTest::newRow("ScreenSaver and GNOME") << int(screenSaver | gnome) << int(screenSaver) << int(gnome);
        QTest::newRow("ScreenSaver and PowerManagement")
            << int(screenSaver | powerManagement) << int(screenSaver) << int(powerManagement);
    }

    // A holder that dies without releasing (SIGKILL) leaves nothing held: the session services
    // watch its unique name leave the bus, logind sees the lock descriptor close.
    void holdsEndWhenTheirProcessIsKilled() {
        QFETCH(int, services);
        QFETCH(int, screenHolder);
        QFETCH(int, workHolder);
        QVERIFY(startDesktop(services, {}));

        QProcess holder;
        holder.setProgram(QStringLiteral(ZORVIK_ASSERTION_HOLDER));
        holder.setProcessEnvironment(desktop_->system.environment(desktop_->session.environment()));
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
