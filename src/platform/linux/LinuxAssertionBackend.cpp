#include "LinuxAssertionBackend.h"

#include "core/PowerFailure.h"
#include "core/WorkModesProductIdentity.h"

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QStringList>
#include <QVariantMap>

#include <array>
#include <atomic>
#include <span>

namespace zorvik {

namespace {

const QString busService = QStringLiteral("org.freedesktop.DBus");
const QString busPath = QStringLiteral("/org/freedesktop/DBus");

const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString portalInhibitInterface = QStringLiteral("org.freedesktop.portal.Inhibit");
const QString portalRequestInterface = QStringLiteral("org.freedesktop.portal.Request");
constexpr uint portalInhibitSuspend = 4;
constexpr uint portalInhibitIdle = 8;

const QString screenSaverService = QStringLiteral("org.freedesktop.ScreenSaver");
// GNOME and KDE answer on both objects; some older implementations only on /ScreenSaver.
const std::array<QString, 2> screenSaverPaths{QStringLiteral("/org/freedesktop/ScreenSaver"),
                                              QStringLiteral("/ScreenSaver")};

const QString gnomeService = QStringLiteral("org.gnome.SessionManager");
const QString gnomePath = QStringLiteral("/org/gnome/SessionManager");
constexpr uint gnomeInhibitSuspend = 4;

const QString powerManagementService = QStringLiteral("org.freedesktop.PowerManagement");
const QString powerManagementPath = QStringLiteral("/org/freedesktop/PowerManagement/Inhibit");
const QString powerManagementInterface = QStringLiteral("org.freedesktop.PowerManagement.Inhibit");

const QString logindService = QStringLiteral("org.freedesktop.login1");
const QString logindPath = QStringLiteral("/org/freedesktop/login1");
const QString logindManagerInterface = QStringLiteral("org.freedesktop.login1.Manager");

// Portal request tokens must be unique per bus connection, which every backend in this process may
// share, so the counter is process-wide.
std::atomic<quint64> portalTokenCounter{0};

QString portalRequestHandle(const QDBusConnection& bus, const QString& token) {
    // The portal names a request after the caller's unique name (":1.42" -> "1_42") and the token.
    QString sender = bus.baseService().mid(1);
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    return portalPath + QStringLiteral("/request/") + sender + QLatin1Char('/') + token;
}

bool isMissingObject(QDBusError::ErrorType type) {
    return type == QDBusError::UnknownObject || type == QDBusError::UnknownMethod ||
           type == QDBusError::UnknownInterface;
}

} // namespace

LinuxAssertionBackend::LinuxAssertionBackend()
    : LinuxAssertionBackend(QDBusConnection::sessionBus(), QDBusConnection::systemBus()) {}

LinuxAssertionBackend::LinuxAssertionBackend(QDBusConnection sessionBus, QDBusConnection systemBus,
                                             std::chrono::milliseconds callTimeout)
    : sessionBus_(std::move(sessionBus)), systemBus_(std::move(systemBus)), callTimeout_(callTimeout) {}

// The holds stay with the services: the manager releases them, and the services end them when this
// process leaves the bus. Destroying holds_ closes logind lock descriptors, so none leaks.
LinuxAssertionBackend::~LinuxAssertionBackend() = default;

AssertionId LinuxAssertionBackend::acquire(PowerMode mode) {
    static constexpr std::array<Service, 2> screenServices{Service::portal, Service::screenSaver};
    static constexpr std::array<Service, 4> workServices{Service::portal, Service::gnomeSessionManager,
                                                         Service::powerManagement, Service::logind};
    const auto candidates = mode == PowerMode::keepScreenOn ? std::span<const Service>(screenServices)
                                                            : std::span<const Service>(workServices);

    std::optional<PowerFailure> firstFailure;
    for (Service service : candidates) {
        if (!isPresent(service))
            continue;
        Attempt attempt = tryAcquire(service, mode);
        if (auto* hold = std::get_if<Hold>(&attempt)) {
            const AssertionId id = nextId();
            holds_.emplace(id, std::move(*hold));
            return id;
        }
        if (!firstFailure) {
            firstFailure.emplace(PowerFailure::acquireOperation,
                                 static_cast<std::int32_t>(std::get<QDBusError::ErrorType>(attempt)),
                                 serviceName(service));
        }
    }
    if (firstFailure)
        throw *firstFailure;
    throw PowerFailure(PowerFailure::acquireOperation, static_cast<std::int32_t>(QDBusError::ServiceUnknown),
                       noServiceName);
}

void LinuxAssertionBackend::release(AssertionId id) {
    const auto it = holds_.find(id);
    if (it == holds_.end()) {
        throw PowerFailure(PowerFailure::releaseOperation, static_cast<std::int32_t>(QDBusError::InvalidArgs),
                           noServiceName);
    }
    if (const auto error = releaseHold(it->second)) {
        // A service drops every hold of an instance that left the bus (it crashed or was restarted),
        // so a hold whose granting instance is gone has already ended; anything else is a real
        // failure and the hold stays for a retry.
        const QString& holder = it->second.holder;
        if (!holder.isEmpty() && !isOnBus(sessionBus_, holder)) {
            holds_.erase(it);
            return;
        }
        throw PowerFailure(PowerFailure::releaseOperation, static_cast<std::int32_t>(*error),
                           serviceName(it->second.service));
    }
    // For logind this closes the last copy of the lock descriptor, which is what ends the lock.
    holds_.erase(it);
}

QString LinuxAssertionBackend::serviceName(Service service) {
    switch (service) {
    case Service::portal:
        return QStringLiteral("xdg-desktop-portal");
    case Service::screenSaver:
        return screenSaverService;
    case Service::gnomeSessionManager:
        return gnomeService;
    case Service::powerManagement:
        return powerManagementService;
    case Service::logind:
        return QStringLiteral("logind");
    }
    return noServiceName;
}

bool LinuxAssertionBackend::isPresent(Service service) {
    switch (service) {
    case Service::portal:
        return hasName(sessionBus_, portalService);
    case Service::screenSaver:
        return hasName(sessionBus_, screenSaverService);
    case Service::gnomeSessionManager:
        return hasName(sessionBus_, gnomeService);
    case Service::powerManagement:
        return hasName(sessionBus_, powerManagementService);
    case Service::logind:
        // The lock is a file descriptor, so the connection must be able to receive one.
        return systemBus_.connectionCapabilities().testFlag(QDBusConnection::UnixFileDescriptorPassing) &&
               hasName(systemBus_, logindService);
    }
    return false;
}

// Whether a name, well-known or unique, is owned on the bus right now. Unsure counts as yes.
bool LinuxAssertionBackend::isOnBus(QDBusConnection& bus, const QString& name) {
    return nameHasOwner(bus, name).value_or(true);
}

// The bus's answer whether the name is owned now; nothing when the bus did not answer.
std::optional<bool> LinuxAssertionBackend::nameHasOwner(QDBusConnection& bus, const QString& name) {
    QDBusMessage hasOwner =
        QDBusMessage::createMethodCall(busService, busPath, busService, QStringLiteral("NameHasOwner"));
    hasOwner << name;
    const QDBusReply<bool> owned = call(bus, hasOwner);
    if (!owned.isValid())
        return std::nullopt;
    return owned.value();
}

// Running now, or startable by the bus on the first call.
bool LinuxAssertionBackend::hasName(QDBusConnection& bus, const QString& name) {
    if (!bus.isConnected())
        return false;
    if (nameHasOwner(bus, name).value_or(false))
        return true;
    const QDBusReply<QStringList> activatable =
        call(bus, QDBusMessage::createMethodCall(busService, busPath, busService,
                                                 QStringLiteral("ListActivatableNames")));
    return activatable.isValid() && activatable.value().contains(name);
}

LinuxAssertionBackend::Attempt LinuxAssertionBackend::tryAcquire(Service service, PowerMode mode) {
    switch (service) {
    case Service::portal:
        return acquireFromPortal(mode);
    case Service::screenSaver:
        return acquireFromScreenSaver(mode);
    case Service::gnomeSessionManager:
        return acquireFromGnomeSessionManager(mode);
    case Service::powerManagement:
        return acquireFromPowerManagement(mode);
    case Service::logind:
        return acquireFromLogind(mode);
    }
    return QDBusError::InternalError;
}

LinuxAssertionBackend::Attempt LinuxAssertionBackend::acquireFromPortal(PowerMode mode) {
    const QString token = QStringLiteral("zorvik_%1").arg(++portalTokenCounter);
    QDBusMessage message = QDBusMessage::createMethodCall(portalService, portalPath, portalInhibitInterface,
                                                          QStringLiteral("Inhibit"));
    message << QString() // no parent window: the hold belongs to the application, not a window
            << (mode == PowerMode::keepScreenOn ? portalInhibitIdle : portalInhibitSuspend)
            << QVariantMap{{QStringLiteral("reason"), assertionName(mode)},
                           {QStringLiteral("handle_token"), token}};
    const QDBusMessage answer = call(sessionBus_, message);
    const QDBusReply<QDBusObjectPath> reply(answer);
    if (reply.isValid())
        return Hold{Service::portal, reply.value().path(), 0, {}, answer.service()};

    if (reply.error().type() == QDBusError::NoReply) {
        // The portal may still act on the call after we stopped waiting, leaving a hold nobody could
        // release. Its request handle follows from our unique name and the token, and the portal
        // handles one client's calls in order, so closing that handle now ends such a late hold.
        QDBusMessage close =
            QDBusMessage::createMethodCall(portalService, portalRequestHandle(sessionBus_, token),
                                           portalRequestInterface, QStringLiteral("Close"));
        sessionBus_.send(close);
    }
    return reply.error().type();
}

LinuxAssertionBackend::Attempt LinuxAssertionBackend::acquireFromScreenSaver(PowerMode mode) {
    QDBusError::ErrorType error = QDBusError::UnknownObject;
    for (const QString& path : screenSaverPaths) {
        QDBusMessage message = QDBusMessage::createMethodCall(screenSaverService, path, screenSaverService,
                                                              QStringLiteral("Inhibit"));
        message << WorkModesProductIdentity::displayName << assertionName(mode);
        const QDBusMessage answer = call(sessionBus_, message);
        const QDBusReply<uint> reply(answer);
        if (reply.isValid())
            return Hold{Service::screenSaver, path, reply.value(), {}, answer.service()};
        error = reply.error().type();
        if (!isMissingObject(error))
            break;
    }
    return error;
}

LinuxAssertionBackend::Attempt LinuxAssertionBackend::acquireFromGnomeSessionManager(PowerMode mode) {
    QDBusMessage message =
        QDBusMessage::createMethodCall(gnomeService, gnomePath, gnomeService, QStringLiteral("Inhibit"));
    message << WorkModesProductIdentity::displayName << uint(0) // no toplevel window
            << assertionName(mode) << gnomeInhibitSuspend;
    return cookieHold(Service::gnomeSessionManager, message);
}

LinuxAssertionBackend::Attempt LinuxAssertionBackend::acquireFromPowerManagement(PowerMode mode) {
    QDBusMessage message = QDBusMessage::createMethodCall(
        powerManagementService, powerManagementPath, powerManagementInterface, QStringLiteral("Inhibit"));
    message << WorkModesProductIdentity::displayName << assertionName(mode);
    return cookieHold(Service::powerManagement, message);
}

// GNOME's and KDE's Inhibit answer with a cookie that their Uninhibit/UnInhibit takes back.
LinuxAssertionBackend::Attempt LinuxAssertionBackend::cookieHold(Service service,
                                                                 const QDBusMessage& message) {
    const QDBusMessage answer = call(sessionBus_, message);
    const QDBusReply<uint> reply(answer);
    if (!reply.isValid())
        return reply.error().type();
    return Hold{service, {}, reply.value(), {}, answer.service()};
}

LinuxAssertionBackend::Attempt LinuxAssertionBackend::acquireFromLogind(PowerMode mode) {
    QDBusMessage message = QDBusMessage::createMethodCall(logindService, logindPath, logindManagerInterface,
                                                          QStringLiteral("Inhibit"));
    // "block" rather than "delay": the machine must not suspend at all while the hold lasts.
    message << QStringLiteral("sleep") << WorkModesProductIdentity::displayName << assertionName(mode)
            << QStringLiteral("block");
    const QDBusReply<QDBusUnixFileDescriptor> reply = call(systemBus_, message);
    if (!reply.isValid())
        return reply.error().type();
    if (!reply.value().isValid())
        return QDBusError::InvalidArgs; // an answer without a usable lock descriptor
    return Hold{Service::logind, {}, 0, reply.value(), {}};
}

std::optional<QDBusError::ErrorType> LinuxAssertionBackend::releaseHold(const Hold& hold) {
    QDBusMessage message;
    switch (hold.service) {
    case Service::portal:
        message = QDBusMessage::createMethodCall(portalService, hold.objectPath, portalRequestInterface,
                                                 QStringLiteral("Close"));
        break;
    case Service::screenSaver:
        message = QDBusMessage::createMethodCall(screenSaverService, hold.objectPath, screenSaverService,
                                                 QStringLiteral("UnInhibit"));
        message << hold.cookie;
        break;
    case Service::gnomeSessionManager:
        message = QDBusMessage::createMethodCall(gnomeService, gnomePath, gnomeService,
                                                 QStringLiteral("Uninhibit"));
        message << hold.cookie;
        break;
    case Service::powerManagement:
        message = QDBusMessage::createMethodCall(powerManagementService, powerManagementPath,
                                                 powerManagementInterface, QStringLiteral("UnInhibit"));
        message << hold.cookie;
        break;
    case Service::logind:
        return std::nullopt; // the lock ends when the caller drops the hold's descriptor
    }
    const QDBusReply<void> reply = call(sessionBus_, message);
    if (!reply.isValid())
        return reply.error().type();
    return std::nullopt;
}

QDBusMessage LinuxAssertionBackend::call(QDBusConnection& bus, const QDBusMessage& message) {
    return bus.call(message, QDBus::Block, static_cast<int>(callTimeout_.count()));
}

AssertionId LinuxAssertionBackend::nextId() {
    do {
        ++lastId_;
    } while (lastId_ == 0 || holds_.contains(lastId_));
    return lastId_;
}

} // namespace zorvik
