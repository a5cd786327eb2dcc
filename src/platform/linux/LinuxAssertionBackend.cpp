// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/LinuxAssertionBackend.h"

#include "platform/linux/X11ScreenSaverSuspension.h"

#include "core/PowerFailure.h"
#include "core/Wakeup.h"
#include "core/WorkModesProductIdentity.h"

#include <QCoroSignal>
#include <QDBusError>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QDBusReply>
#include <QDBusServiceWatcher>
#include <QDeadlineTimer>
#include <QFile>
#include <QStringList>
#include <QVariantMap>

#include <algorithm>
#include <array>
#include <atomic>
#include <memory>
#include <utility>
#include <vector>

namespace zorvik {

namespace {

const QString busService = QStringLiteral("org.freedesktop.DBus");
const QString busPath = QStringLiteral("/org/freedesktop/DBus");

const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString portalInhibitInterface = QStringLiteral("org.freedesktop.portal.Inhibit");
const QString portalRequestInterface = QStringLiteral("org.freedesktop.portal.Request");

const QString screenSaverService = QStringLiteral("org.freedesktop.ScreenSaver");
// GNOME and KDE answer on both objects; some older implementations only on /ScreenSaver.
const std::array<QString, 2> screenSaverPaths{QStringLiteral("/org/freedesktop/ScreenSaver"),
                                              QStringLiteral("/ScreenSaver")};

const QString gnomeService = QStringLiteral("org.gnome.SessionManager");
const QString gnomePath = QStringLiteral("/org/gnome/SessionManager");

const QString powerManagementService = QStringLiteral("org.freedesktop.PowerManagement");
const QString powerManagementPath = QStringLiteral("/org/freedesktop/PowerManagement/Inhibit");
const QString powerManagementInterface = QStringLiteral("org.freedesktop.PowerManagement.Inhibit");

const QString logindService = QStringLiteral("org.freedesktop.login1");
const QString logindPath = QStringLiteral("/org/freedesktop/login1");
const QString logindManagerInterface = QStringLiteral("org.freedesktop.login1.Manager");

// GNOME's session manager and the portal share these flags.
constexpr uint inhibitSuspend = 4;
constexpr uint inhibitIdle = 8;

// How long Qt keeps a call open for a late reply after we stopped waiting for it. A reply that
// comes later still is dropped by the bus library; a hold granted that late ends when Zorvik leaves
// the bus.
constexpr int lateReplyTimeoutMs = 5 * 60 * 1000;

// Portal request tokens must be unique per bus connection, which every backend in this process may
// share, so the counter is process-wide.
std::atomic<quint64> portalTokenCounter{0};

QString errorNameOf(QDBusError::ErrorType type) {
    return QDBusError::errorString(type);
}

// No answer in time, either ours (we stopped waiting) or the bus library's.
bool isTimeout(const QDBusMessage& reply) {
    return reply.type() == QDBusMessage::ErrorMessage &&
           reply.errorName() == errorNameOf(QDBusError::NoReply);
}

// The name has no owner (and cannot be started): the service, or the instance a unique name meant,
// is not on the bus.
bool isUnknownName(const QDBusMessage& reply) {
    return reply.type() == QDBusMessage::ErrorMessage &&
           (reply.errorName() == errorNameOf(QDBusError::ServiceUnknown) ||
            reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner"));
}

bool isMissingObject(const QDBusMessage& reply) {
    const QString name = reply.errorName();
    return name == errorNameOf(QDBusError::UnknownObject) || name == errorNameOf(QDBusError::UnknownMethod) ||
           name == errorNameOf(QDBusError::UnknownInterface);
}

// Not a D-Bus error of the bus: the portal's backend refused a request after Inhibit had answered.
// Its message is the detail a failure shows ("Response 2").
const QString portalRefusedError = QStringLiteral("org.zorvik.PortalResponse");

QDBusMessage timeoutReply() {
    return QDBusMessage::createError(QDBusError::NoReply, QStringLiteral("no answer in time"));
}

QString failureText(const QString& service, const QString& detail) {
    return PowerFailure(PowerFailure::acquireOperation, service, detail).description();
}

} // namespace

bool LinuxAssertionBackend::runningSandboxed() {
    return !qEnvironmentVariableIsEmpty("FLATPAK_ID") || QFile::exists(QStringLiteral("/.flatpak-info"));
}

QString LinuxAssertionBackend::sessionX11Display() {
    if (!qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        return {};
    return qEnvironmentVariable("DISPLAY");
}

LinuxAssertionBackend::LinuxAssertionBackend()
    : LinuxAssertionBackend(QDBusConnection::sessionBus(), QDBusConnection::systemBus()) {}

LinuxAssertionBackend::LinuxAssertionBackend(QDBusConnection sessionBus, QDBusConnection systemBus,
                                             LinuxAssertionOptions options)
    : sessionBus_(std::move(sessionBus)), systemBus_(std::move(systemBus)), options_(options),
      sandboxed_(options.sandboxed.value_or(runningSandboxed())),
      x11Display_(options.x11Display.value_or(sessionX11Display())) {
    for (Service service : {Service::gnomeSessionManager, Service::screenSaver, Service::powerManagement,
                            Service::logind, Service::portal, Service::x11ScreenSaver})
        services_[service] = {};

    // The watchers report an owner leaving, arriving or being replaced; that is how a hold whose
    // granting instance went away is noticed, without asking the bus before every call.
    auto watch = [this](QDBusConnection& bus, std::vector<Service> watched) {
        auto* watcher = new QDBusServiceWatcher(this);
        watcher->setConnection(bus);
        watcher->setWatchMode(QDBusServiceWatcher::WatchForOwnerChange);
        for (Service service : watched)
            watcher->addWatchedService(busName(service));
        connect(watcher, &QDBusServiceWatcher::serviceOwnerChanged, this,
                [this, watched](const QString& name, const QString& oldOwner, const QString& newOwner) {
                    for (Service service : watched) {
                        if (busName(service) == name)
                            ownerChanged(service, oldOwner, newOwner);
                    }
                });
        return watcher;
    };
    sessionWatcher_ = watch(sessionBus_, {Service::gnomeSessionManager, Service::screenSaver,
                                          Service::powerManagement, Service::portal});
    systemWatcher_ = watch(systemBus_, {Service::logind});
}

// The holds stay with the services: the manager releases them, and the services end them when this
// process leaves the bus. Destroying holds_ closes logind lock descriptors, so none leaks.
LinuxAssertionBackend::~LinuxAssertionBackend() = default;

std::span<const LinuxAssertionBackend::Service> LinuxAssertionBackend::order(PowerMode mode) const {
    // The X server's suspension proves itself like a D-Bus reply does, so it comes before the
    // portal; it only serves when neither session service is there.
    static constexpr std::array<Service, 4> screen{Service::gnomeSessionManager, Service::screenSaver,
                                                   Service::x11ScreenSaver, Service::portal};
    static constexpr std::array<Service, 4> sandboxedScreen{Service::portal, Service::gnomeSessionManager,
                                                            Service::screenSaver, Service::x11ScreenSaver};
    static constexpr std::array<Service, 4> work{Service::gnomeSessionManager, Service::powerManagement,
                                                 Service::logind, Service::portal};
    static constexpr std::array<Service, 4> sandboxedWork{Service::portal, Service::gnomeSessionManager,
                                                          Service::powerManagement, Service::logind};
    if (mode == PowerMode::keepScreenOn)
        return sandboxed_ ? std::span<const Service>(sandboxedScreen) : std::span<const Service>(screen);
    return sandboxed_ ? std::span<const Service>(sandboxedWork) : std::span<const Service>(work);
}

QString LinuxAssertionBackend::serviceName(Service service) {
    switch (service) {
    case Service::portal:
        return QStringLiteral("xdg-desktop-portal");
    case Service::logind:
        return QStringLiteral("logind");
    case Service::x11ScreenSaver:
        return QStringLiteral("X11 screen saver");
    default:
        return busName(service);
    }
}

bool LinuxAssertionBackend::endsByClosing(Service service) {
    return service == Service::logind || service == Service::x11ScreenSaver;
}

QString LinuxAssertionBackend::failureDetail(Service service, const QDBusMessage& error) {
    return service == Service::x11ScreenSaver || error.errorName() == portalRefusedError
               ? error.errorMessage()
               : error.errorName();
}

LinuxAssertionBackend::Attempt LinuxAssertionBackend::suspendX11ScreenSaver() const {
    X11ScreenSaverSuspension::Result result = X11ScreenSaverSuspension::suspend(x11Display_);
    if (auto* failure = std::get_if<QString>(&result))
        return QDBusMessage::createError(QDBusError::Failed, *failure);
    Grant grant{Service::x11ScreenSaver, x11Display_, {}, 0, {}, {}};
    grant.suspension = std::move(std::get<std::unique_ptr<X11ScreenSaverSuspension>>(result));
    return grant;
}

QString LinuxAssertionBackend::busName(Service service) {
    switch (service) {
    case Service::gnomeSessionManager:
        return gnomeService;
    case Service::screenSaver:
        return screenSaverService;
    case Service::powerManagement:
        return powerManagementService;
    case Service::logind:
        return logindService;
    case Service::portal:
        return portalService;
    case Service::x11ScreenSaver:
        break; // not on a bus
    }
    return {};
}

QDBusConnection& LinuxAssertionBackend::busOf(Service service) {
    return service == Service::logind ? systemBus_ : sessionBus_;
}

// Running now, or startable by the bus on the first call. A service whose state is not known yet
// (the bus did not answer, or learnOwners has not been awaited) is worth a try.
bool LinuxAssertionBackend::isPresent(Service service) {
    if (service == Service::x11ScreenSaver)
        return !x11Display_.isEmpty();
    if (!busOf(service).isConnected())
        return false;
    // The logind lock is a file descriptor, so the connection must be able to receive one.
    if (service == Service::logind &&
        !systemBus_.connectionCapabilities().testFlag(QDBusConnection::UnixFileDescriptorPassing))
        return false;
    const ServiceState& state = services_[service];
    return !ownersKnown_ || !state.owner.isEmpty() || state.activatable;
}

// Asks each bus once who owns the watched names and which it can start; from then on the watchers
// keep the owners up to date. A caller that comes while the first look is under way waits for it.
QCoro::Task<> LinuxAssertionBackend::learnOwners() {
    // Once only: should the bus not answer in time, every service counts as present, and the one
    // that is not there answers ServiceUnknown at once.
    if (ownersAsked_ && !ownersLearning_)
        co_return;
    const Lifetime::Token alive = lifetime_.token();
    if (ownersLearning_) {
        co_await qCoro(this, &LinuxAssertionBackend::ownersLearned, options_.callTimeout);
        co_return;
    }
    ownersAsked_ = true;
    ownersLearning_ = true;
    struct Query {
        QDBusConnection bus;
        std::optional<Service> service; // none: the bus's activatable names
        QDBusPendingCall call;
    };
    std::vector<Query> queries;
    for (QDBusConnection* bus : {&sessionBus_, &systemBus_}) {
        if (!bus->isConnected())
            continue;
        queries.push_back({*bus, std::nullopt,
                           bus->asyncCall(QDBusMessage::createMethodCall(
                               busService, busPath, busService, QStringLiteral("ListActivatableNames")))});
        for (auto& [service, state] : services_) {
            if (&busOf(service) != bus || busName(service).isEmpty())
                continue;
            QDBusMessage message = QDBusMessage::createMethodCall(busService, busPath, busService,
                                                                  QStringLiteral("GetNameOwner"));
            message << busName(service);
            queries.push_back({*bus, service, bus->asyncCall(message)});
        }
    }
    // All questions are out at once; the answers are awaited together within one callTimeout.
    const QDeadlineTimer deadline(options_.callTimeout);
    for (const Query& query : queries) {
        if (query.call.isFinished() || deadline.hasExpired())
            continue;
        const auto watcher = std::make_unique<QDBusPendingCallWatcher>(query.call);
        co_await qCoro(watcher.get(), &QDBusPendingCallWatcher::finished,
                       std::chrono::milliseconds(std::max<qint64>(deadline.remainingTime(), 0)));
        if (!alive)
            co_return;
    }

    bool complete = true;
    for (const Query& query : queries) {
        if (!query.call.isFinished()) {
            complete = false;
            continue;
        }
        const QDBusMessage reply = query.call.reply();
        if (query.service) {
            // NameHasNoOwner is an answer too: nobody runs it now. An owner the watcher reported
            // meanwhile is newer than this answer.
            ServiceState& state = services_[*query.service];
            if (!state.ownerReported)
                state.owner = reply.type() == QDBusMessage::ReplyMessage
                                  ? reply.arguments().value(0).toString()
                                  : QString();
            continue;
        }
        if (reply.type() != QDBusMessage::ReplyMessage) {
            complete = false;
            continue;
        }
        const QStringList activatable = reply.arguments().value(0).toStringList();
        for (auto& [service, state] : services_) {
            if (busOf(service).name() == query.bus.name())
                state.activatable = activatable.contains(busName(service));
        }
    }
    ownersKnown_ = complete;
    ownersLearning_ = false;
    Q_EMIT ownersLearned();
}

void LinuxAssertionBackend::ownerChanged(Service service, const QString& oldOwner, const QString& newOwner) {
    ServiceState& state = services_[service];
    state.owner = newOwner;
    state.ownerReported = true;
    state.unresponsive = false; // a new instance, or none: either way nothing to wait for

    std::vector<AssertionId> retakes;
    for (auto& [id, hold] : holds_) {
        if (!oldOwner.isEmpty() && hold.grant && hold.grant->service == service &&
            hold.grant->holder == oldOwner) {
            // The instance that granted the hold is gone, and the hold with it. One being released
            // right now is not taken again: its release ends it either way.
            const bool beingReleased = hold.awaitingRelease;
            forgetGrant(hold);
            if (!beingReleased)
                retakes.push_back(id);
        }
    }
    for (AssertionId id : retakes)
        startRetake(id);
    if (!newOwner.isEmpty())
        retryLost();
}

// A service that can grant holds is there now (it appeared, or answered again after it hung): every
// hold without a grant tries again.
void LinuxAssertionBackend::retryLost() {
    std::vector<AssertionId> retakes;
    for (auto& [id, hold] : holds_) {
        if (hold.grant || hold.awaitingRelease) // a hold being released is not taken again
            continue;
        if (hold.retaking)
            hold.retakeAgain = true;
        else
            retakes.push_back(id);
    }
    for (AssertionId id : retakes)
        startRetake(id);
}

QDBusMessage LinuxAssertionBackend::inhibitMessage(Service service, PowerMode mode, const QString& path,
                                                   const QString& token) const {
    const QString& app = WorkModesProductIdentity::displayName;
    const QString reason = assertionName(mode);
    const uint flags = mode == PowerMode::keepScreenOn ? inhibitIdle : inhibitSuspend;
    QDBusMessage message;
    switch (service) {
    case Service::gnomeSessionManager:
        message =
            QDBusMessage::createMethodCall(gnomeService, gnomePath, gnomeService, QStringLiteral("Inhibit"));
        message << app << uint(0) /* no toplevel window */ << reason << flags;
        break;
    case Service::screenSaver:
        message = QDBusMessage::createMethodCall(screenSaverService, path, screenSaverService,
                                                 QStringLiteral("Inhibit"));
        message << app << reason;
        break;
    case Service::powerManagement:
        message = QDBusMessage::createMethodCall(powerManagementService, powerManagementPath,
                                                 powerManagementInterface, QStringLiteral("Inhibit"));
        message << app << reason;
        break;
    case Service::logind:
        message = QDBusMessage::createMethodCall(logindService, logindPath, logindManagerInterface,
                                                 QStringLiteral("Inhibit"));
        // "block" rather than "delay": the machine must not suspend at all while the hold lasts.
        message << QStringLiteral("sleep") << app << reason << QStringLiteral("block");
        break;
    case Service::portal:
        message = QDBusMessage::createMethodCall(portalService, portalPath, portalInhibitInterface,
                                                 QStringLiteral("Inhibit"));
        // No parent window: the hold belongs to the application, not a window.
        message << QString() << flags
                << QVariantMap{{QStringLiteral("reason"), reason}, {QStringLiteral("handle_token"), token}};
        break;
    case Service::x11ScreenSaver:
        break; // no D-Bus call: see suspendX11ScreenSaver
    }
    return message;
}

LinuxAssertionBackend::Attempt LinuxAssertionBackend::grantFrom(Service service, const QDBusMessage& reply,
                                                                const QString& path) {
    if (reply.type() != QDBusMessage::ReplyMessage)
        return reply;
    Grant grant{service, reply.service(), path, 0, {}, {}};
    switch (service) {
    case Service::portal: {
        const QDBusReply<QDBusObjectPath> handle(reply);
        if (!handle.isValid())
            return QDBusMessage::createError(handle.error());
        grant.objectPath = handle.value().path();
        break;
    }
    case Service::logind: {
        const QDBusReply<QDBusUnixFileDescriptor> lock(reply);
        if (!lock.isValid())
            return QDBusMessage::createError(lock.error());
        if (!lock.value().isValid()) // an answer without a usable lock descriptor
            return QDBusMessage::createError(QDBusError::InvalidArgs, QStringLiteral("no lock descriptor"));
        grant.lock = lock.value();
        break;
    }
    default: {
        const QDBusReply<uint> cookie(reply);
        if (!cookie.isValid())
            return QDBusMessage::createError(cookie.error());
        grant.cookie = cookie.value();
        break;
    }
    }
    return grant;
}

// Addressed to the instance that granted the hold: if that one is gone, the bus says so at once, and
// a newer instance of the service is never asked about a cookie it did not hand out.
QDBusMessage LinuxAssertionBackend::releaseMessage(const Grant& grant) {
    const QString destination = grant.holder.isEmpty() ? busName(grant.service) : grant.holder;
    QDBusMessage message;
    switch (grant.service) {
    case Service::portal:
        message = QDBusMessage::createMethodCall(destination, grant.objectPath, portalRequestInterface,
                                                 QStringLiteral("Close"));
        break;
    case Service::screenSaver:
        message = QDBusMessage::createMethodCall(destination, grant.objectPath, screenSaverService,
                                                 QStringLiteral("UnInhibit"));
        message << grant.cookie;
        break;
    case Service::gnomeSessionManager:
        message =
            QDBusMessage::createMethodCall(destination, gnomePath, gnomeService, QStringLiteral("Uninhibit"));
        message << grant.cookie;
        break;
    case Service::powerManagement:
        message = QDBusMessage::createMethodCall(destination, powerManagementPath, powerManagementInterface,
                                                 QStringLiteral("UnInhibit"));
        message << grant.cookie;
        break;
    case Service::logind:
    case Service::x11ScreenSaver:
        break; // the lock or suspension ends when our last copy of its descriptor or connection closes
    }
    return message;
}

// Gives a grant back without waiting for the answer (nobody is left to tell about a failure).
void LinuxAssertionBackend::sendRelease(const Grant& grant) {
    if (endsByClosing(grant.service))
        return; // the caller drops the descriptor or connection
    if (grant.service == Service::portal)
        watchPortalRequest(grant.objectPath, false);
    busOf(grant.service).send(releaseMessage(grant));
}

// An Inhibit that answered after we stopped waiting: by then acquire has moved on, so a hold it
// granted belongs to nobody and is given back at once. A late logind descriptor closes with the
// reply message.
void LinuxAssertionBackend::releaseLateGrant(Service service, const QDBusMessage& reply,
                                             const QString& path) {
    Attempt attempt = grantFrom(service, reply, path);
    if (service == Service::portal)
        watchPortalRequest(path, false);
    if (const auto* grant = std::get_if<Grant>(&attempt))
        sendRelease(*grant);
}

void LinuxAssertionBackend::keepWaiting(Service service, const QDBusPendingCall& call, LateReply late) {
    auto* watcher = new QDBusPendingCallWatcher(call, this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, service, late, watcher] {
        const QDBusMessage reply = watcher->reply();
        watcher->deleteLater();
        late(reply);
        // An answer of any kind, except the bus library giving up, shows the service is alive.
        if (!isTimeout(reply) && std::exchange(services_[service].unresponsive, false))
            retryLost();
    });
}

// Sends the call and suspends until its reply, for at most callTimeout and until `deadline`; the
// main thread runs on meanwhile. When the time is up, the service is marked unresponsive, `late`
// gets the reply whenever it comes, and the result is a NoReply error. callBounded would end the
// call at its timeout and drop a late reply, and with it the only way to give back a hold granted
// late; this keeps the call open for `late`.
QCoro::Task<QDBusMessage> LinuxAssertionBackend::callWithin(Service service, QDBusMessage message,
                                                            QDeadlineTimer deadline, LateReply late) {
    const Lifetime::Token alive = lifetime_.token();
    const QDBusPendingCall call = busOf(service).asyncCall(message, lateReplyTimeoutMs);
    const QDeadlineTimer limit = std::min(deadline, QDeadlineTimer(options_.callTimeout));
    if (!call.isFinished() && !limit.hasExpired()) {
        const auto notifier = std::make_unique<QDBusPendingCallWatcher>(call);
        co_await qCoro(notifier.get(), &QDBusPendingCallWatcher::finished,
                       std::chrono::milliseconds(std::max<qint64>(limit.remainingTime(), 0)));
    }
    if (call.isFinished())
        co_return call.reply();
    if (alive) {
        services_[service].unresponsive = true;
        keepWaiting(service, call, std::move(late));
    }
    co_return timeoutReply();
}

QString LinuxAssertionBackend::newPortalToken() {
    return QStringLiteral("zorvik_%1").arg(++portalTokenCounter);
}

// The portal names a request after the caller's unique name (":1.42" -> "1_42") and the token, so
// its Response can be listened for before the call that creates it.
QString LinuxAssertionBackend::portalRequestPath(const QString& token) const {
    QString sender = sessionBus_.baseService().mid(1);
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    return portalPath + QStringLiteral("/request/") + sender + QLatin1Char('/') + token;
}

void LinuxAssertionBackend::watchPortalRequest(const QString& path, bool watch) {
    if (path.isEmpty())
        return;
    if (watch) {
        sessionBus_.connect(QString(), path, portalRequestInterface, QStringLiteral("Response"), this,
                            SLOT(portalResponse(QDBusMessage)));
    } else {
        sessionBus_.disconnect(QString(), path, portalRequestInterface, QStringLiteral("Response"), this,
                               SLOT(portalResponse(QDBusMessage)));
    }
}

// The portal's backend has acted on a request. A non-zero response means it did not inhibit (1:
// cancelled, 2: failed), so the hold the request stands for is not there: it is taken again from
// another service, or lost.
void LinuxAssertionBackend::portalResponse(const QDBusMessage& message) {
    const auto request = portalRequests_.find(message.path());
    if (request == portalRequests_.end())
        return;
    const uint response = message.arguments().value(0).toUInt();
    // The hold is still being judged (its Inhibit may not even be answered yet): the task that
    // judges it takes the response.
    if (request->second == 0) {
        portalResponses_[message.path()] = response;
        Q_EMIT portalAnswered();
        return;
    }
    if (response != 0)
        portalFailed(request->second, response);
}

// The portal's request for hold `id` failed with `response` (non-zero).
void LinuxAssertionBackend::portalFailed(AssertionId id, uint response) {
    const auto found = holds_.find(id);
    if (found == holds_.end() || !found->second.grant)
        return;
    Hold& hold = found->second;
    const Grant grant = *hold.grant;
    forgetGrant(hold);
    sendRelease(grant); // the request may still exist; closing it is harmless either way
    startRetake(id, Service::portal,
                failureText(serviceName(Service::portal), QStringLiteral("Response %1").arg(response)));
}

void LinuxAssertionBackend::forgetGrant(Hold& hold) {
    if (hold.grant && hold.grant->service == Service::portal) {
        watchPortalRequest(hold.grant->objectPath, false);
        portalRequests_.erase(hold.grant->objectPath);
        portalResponses_.erase(hold.grant->objectPath);
    }
    hold.grant.reset(); // for logind this closes our copy of the lock descriptor
    hold.releasing = false;
}

void LinuxAssertionBackend::tell(AssertionId id, std::optional<QString> failure) {
    if (observer_)
        observer_(id, std::move(failure));
}

// One attempt with one service, within `deadline`. The X server's suspension needs no reply.
QCoro::Task<LinuxAssertionBackend::Attempt> LinuxAssertionBackend::tryAcquire(Service service, PowerMode mode,
                                                                              QDeadlineTimer deadline) {
    if (service == Service::x11ScreenSaver)
        co_return suspendX11ScreenSaver();
    const Lifetime::Token alive = lifetime_.token();
    QString token;
    QString requestPath;
    if (service == Service::portal) {
        token = newPortalToken();
        requestPath = portalRequestPath(token);
        watchPortalRequest(requestPath, true); // before the call, so no Response can slip past
        portalRequests_[requestPath] = 0;      // no hold yet: a Response now is kept for it
    }
    const std::vector<QString> paths =
        service == Service::screenSaver
            ? std::vector<QString>(screenSaverPaths.begin(), screenSaverPaths.end())
            : std::vector<QString>{requestPath};
    Attempt attempt = timeoutReply();
    for (const QString& path : paths) {
        // Named first: GCC 12 destroys temporaries of a co_await expression twice.
        QDBusMessage inhibit = inhibitMessage(service, mode, path, token);
        LateReply late = [this, service, path](const QDBusMessage& lateReply) {
            releaseLateGrant(service, lateReply, path);
        };
        const QDBusMessage reply =
            co_await callWithin(service, std::move(inhibit), deadline, std::move(late));
        attempt = grantFrom(service, reply, path);
        if (!alive || std::holds_alternative<Grant>(attempt) || !isMissingObject(reply))
            break;
    }
    if (!alive || service != Service::portal)
        co_return attempt;
    auto* grant = std::get_if<Grant>(&attempt);
    // The handle is normally the path listened on; an older portal may answer with another.
    if (!grant || grant->objectPath != requestPath) {
        watchPortalRequest(requestPath, false);
        portalRequests_.erase(requestPath);
        portalResponses_.erase(requestPath);
    }
    if (!grant)
        co_return attempt;
    if (grant->objectPath != requestPath) {
        portalRequests_[grant->objectPath] = 0;
        watchPortalRequest(grant->objectPath, true);
    }
    co_return co_await judgePortalGrant(std::move(*grant), deadline);
}

// The portal has answered Inhibit with a request; its backend reports in that request's Response
// whether it inhibited. Waits for it a moment, within `deadline`: a failure gives the request back
// and makes the attempt fail. No report in that time counts as held (some portals report only
// failures); a failure after that loses the hold (portalResponse).
QCoro::Task<LinuxAssertionBackend::Attempt> LinuxAssertionBackend::judgePortalGrant(Grant grant,
                                                                                    QDeadlineTimer deadline) {
    const Lifetime::Token alive = lifetime_.token();
    const QString request = grant.objectPath;
    const QDeadlineTimer limit = std::min(deadline, QDeadlineTimer(options_.portalResponseWait));
    if (!portalResponses_.contains(request) && !limit.hasExpired()) {
        std::unique_ptr<Wakeup, DeleteLater> wakeup(new Wakeup);
        connect(this, &LinuxAssertionBackend::portalAnswered, wakeup.get(), &Wakeup::wake);
        while (alive && !portalResponses_.contains(request) && !limit.hasExpired())
            co_await wakeup->next(std::chrono::milliseconds(std::max<qint64>(limit.remainingTime(), 1)));
    }
    if (!alive)
        co_return grant;            // the caller gives it back
    portalRequests_.erase(request); // the caller files it under its hold
    const auto answered = portalResponses_.find(request);
    const uint response = answered == portalResponses_.end() ? 0 : answered->second;
    if (answered != portalResponses_.end())
        portalResponses_.erase(answered);
    if (response == 0)
        co_return grant;
    sendRelease(grant); // the request may still exist; closing it is harmless either way
    co_return QDBusMessage::createError(portalRefusedError, QStringLiteral("Response %1").arg(response));
}

void LinuxAssertionBackend::startRetake(AssertionId id, std::optional<Service> exclude,
                                        std::optional<QString> cause) {
    // Runs on by itself from its first suspension; it checks the backend's lifetime after each one.
    QCoro::Task<> task = retake(id, exclude, std::move(cause));
    Q_UNUSED(task);
}

// Takes a hold whose grant ended again under the same id, trying the services in order (without
// `exclude`, the one that just failed it). When none can, the hold is lost and the observer hears
// why (`cause`, else the first failure, else that no service is there). A service appearing while
// this runs makes it try once more.
QCoro::Task<> LinuxAssertionBackend::retake(AssertionId id, std::optional<Service> exclude,
                                            std::optional<QString> cause) {
    const Lifetime::Token alive = lifetime_.token();
    auto found = holds_.find(id);
    if (found == holds_.end() || found->second.grant || found->second.awaitingRelease)
        co_return;
    if (found->second.retaking) {
        found->second.retakeAgain = true;
        co_return;
    }
    const std::uint64_t serial = found->second.serial;
    const PowerMode mode = found->second.mode;
    found->second.retaking = true;
    // The hold again after a suspension: null when the backend is gone or the id was released.
    auto current = [&]() -> Hold* {
        if (!alive)
            return nullptr;
        const auto it = holds_.find(id);
        return it != holds_.end() && it->second.serial == serial ? &it->second : nullptr;
    };

    for (;;) {
        current()->retakeAgain = false;
        std::optional<QString> why = cause;
        for (Service service : order(mode)) {
            if (service == exclude || !isPresent(service))
                continue;
            if (services_[service].unresponsive) {
                why = why.value_or(failureText(serviceName(service), errorNameOf(QDBusError::NoReply)));
                continue;
            }
            QDBusConnection bus = busOf(service);
            Attempt attempt = co_await tryAcquire(service, mode, QDeadlineTimer(options_.operationTimeout));
            Hold* hold = current();
            auto* grant = std::get_if<Grant>(&attempt);
            if (!hold) {
                // Released while we waited: the new grant belongs to nobody.
                if (grant && alive)
                    sendRelease(*grant);
                else if (grant && !endsByClosing(grant->service))
                    bus.send(releaseMessage(*grant));
                co_return;
            }
            if (grant) {
                // The instance that answered may have left while the answer was on its way.
                const QString& owner = services_[service].owner;
                if (ownersKnown_ && !owner.isEmpty() && owner != grant->holder) {
                    sendRelease(*grant);
                    hold->retakeAgain = true;
                    continue;
                }
                if (service == Service::portal)
                    portalRequests_[grant->objectPath] = id;
                hold->grant = std::move(*grant);
                hold->retaking = false;
                hold->lost.reset();
                tell(id, std::nullopt);
                co_return;
            }
            const QDBusMessage& error = std::get<QDBusMessage>(attempt);
            if (!isUnknownName(error))
                why = why.value_or(failureText(serviceName(service), failureDetail(service, error)));
        }
        Hold* hold = current();
        if (!hold)
            co_return;
        if (hold->retakeAgain) {
            exclude.reset();
            cause.reset();
            continue;
        }
        hold->retaking = false;
        const QString text =
            why.value_or(failureText(noServiceName, errorNameOf(QDBusError::ServiceUnknown)));
        if (hold->lost == text)
            co_return; // still lost for the same reason: nothing new to tell
        hold->lost = text;
        tell(id, text);
        co_return;
    }
}

QCoro::Task<AssertionId> LinuxAssertionBackend::acquire(PowerMode mode) {
    const Lifetime::Token alive = lifetime_.token();
    const QDeadlineTimer deadline(options_.operationTimeout);
    co_await learnOwners();
    if (!alive)
        throw PowerFailure(PowerFailure::acquireOperation, noServiceName,
                           errorNameOf(QDBusError::Disconnected));
    std::optional<PowerFailure> firstFailure;
    auto failed = [&](Service service, const QString& detail) {
        if (!firstFailure)
            firstFailure.emplace(PowerFailure::acquireOperation, serviceName(service), detail);
    };
    for (Service service : order(mode)) {
        if (!isPresent(service))
            continue;
        // A service that did not answer in time is not waited for again until it shows life.
        if (services_[service].unresponsive || deadline.hasExpired()) {
            failed(service, errorNameOf(QDBusError::NoReply));
            continue;
        }
        QDBusConnection bus = busOf(service);
        Attempt attempt = co_await tryAcquire(service, mode, deadline);
        auto* grant = std::get_if<Grant>(&attempt);
        if (!alive) {
            // Nobody is left to hold it: given back at once.
            if (grant && !endsByClosing(grant->service))
                bus.send(releaseMessage(*grant));
            throw PowerFailure(PowerFailure::acquireOperation, serviceName(service),
                               errorNameOf(QDBusError::Disconnected));
        }
        if (grant) {
            const AssertionId id = nextId();
            if (service == Service::portal)
                portalRequests_[grant->objectPath] = id;
            Hold& hold = holds_[id];
            hold.mode = mode;
            hold.serial = ++lastSerial_;
            hold.grant = std::move(*grant);
            co_return id;
        }
        const QDBusMessage& error = std::get<QDBusMessage>(attempt);
        // Gone since the watcher last heard of it: not a failure of a service that is there.
        if (!isUnknownName(error))
            failed(service, failureDetail(service, error));
    }
    if (firstFailure)
        throw *firstFailure;
    throw PowerFailure(PowerFailure::acquireOperation, noServiceName,
                       errorNameOf(QDBusError::ServiceUnknown));
}

QCoro::Task<> LinuxAssertionBackend::release(AssertionId id) {
    if (releasedLate_.erase(id) > 0)
        co_return; // a release that had failed went through late
    const auto it = holds_.find(id);
    if (it == holds_.end())
        throw PowerFailure(PowerFailure::releaseOperation, noServiceName,
                           errorNameOf(QDBusError::InvalidArgs));
    Hold& hold = it->second;
    if (!hold.grant) {
        // Lost, or being taken again: nothing is held now, and a task that gets a grant for this id
        // gives it back.
        holds_.erase(it);
        co_return;
    }
    const Service service = hold.grant->service;
    const QString noReply = errorNameOf(QDBusError::NoReply);
    if (hold.releasing) // the earlier release is still on its way
        throw PowerFailure(PowerFailure::releaseOperation, serviceName(service), noReply);
    if (endsByClosing(service)) {
        holds_.erase(it); // closes the last copy of the lock descriptor or X connection, which ends the hold
        co_return;
    }

    const QDBusMessage message = releaseMessage(*hold.grant);
    const std::uint64_t serial = hold.serial;
    const Grant released = *hold.grant;
    // The hold again after a suspension: null when the backend is gone or the id means another
    // hold now.
    const Lifetime::Token alive = lifetime_.token();
    auto current = [this, id, serial, alive]() -> Hold* {
        if (!alive)
            return nullptr;
        const auto found = holds_.find(id);
        return found != holds_.end() && found->second.serial == serial ? &found->second : nullptr;
    };
    LateReply late = [this, id, current](const QDBusMessage& reply) {
        Hold* found = current();
        if (!found || !found->releasing)
            return; // released, or its grant ended, meanwhile
        found->releasing = false;
        if (reply.type() == QDBusMessage::ReplyMessage || isUnknownName(reply)) {
            forgetGrant(*found);
            holds_.erase(id);
            releasedLate_.insert(id);
            tell(id, std::nullopt);
        }
    };
    if (services_[service].unresponsive) {
        // Not waited for again: the release goes out, and if it gets through the hold is forgotten.
        keepWaiting(service, busOf(service).asyncCall(message, lateReplyTimeoutMs), std::move(late));
        hold.releasing = true;
        throw PowerFailure(PowerFailure::releaseOperation, serviceName(service), noReply);
    }
    // Marked while the call is out, so that a second release of the id does not send another.
    hold.releasing = true;
    hold.awaitingRelease = true;
    const QDBusMessage reply =
        co_await callWithin(service, message, QDeadlineTimer(options_.operationTimeout), late);
    Hold* after = current();
    if (!after)
        co_return; // the backend is gone (and every hold it kept), or the id was let go meanwhile
    after->awaitingRelease = false;
    if (isTimeout(reply)) {
        // Still on its way; `late` forgets the hold if it gets through.
        throw PowerFailure(PowerFailure::releaseOperation, serviceName(service), noReply);
    }
    after->releasing = false;
    if (reply.type() != QDBusMessage::ReplyMessage && !isUnknownName(reply)) {
        throw PowerFailure(PowerFailure::releaseOperation, serviceName(service), reply.errorName());
    }
    // Released, or the instance that granted the hold has left the bus and the hold ended with it.
    // Should the grant have ended meanwhile, a hold taken again in its place is given back too; a
    // retake still under way finds the id gone and gives back what it gets.
    if (after->grant &&
        (after->grant->service != released.service || after->grant->holder != released.holder ||
         after->grant->cookie != released.cookie || after->grant->objectPath != released.objectPath))
        sendRelease(*after->grant);
    forgetGrant(*after);
    holds_.erase(id);
}

bool LinuxAssertionBackend::isHeld(AssertionId id) const {
    const auto it = holds_.find(id);
    return it != holds_.end() && it->second.grant.has_value();
}

AssertionId LinuxAssertionBackend::nextId() {
    do {
        ++lastId_;
    } while (lastId_ == 0 || holds_.contains(lastId_) || releasedLate_.contains(lastId_));
    return lastId_;
}

} // namespace zorvik
