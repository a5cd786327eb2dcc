#pragma once

#include "core/AssertionBackend.h"

#include <QDBusConnection>
#include <QDBusError>
#include <QDBusUnixFileDescriptor>
#include <QString>

#include <chrono>
#include <map>
#include <optional>
#include <variant>

class QDBusMessage;

namespace zorvik {

// Keep-awake holds through the freedesktop inhibit services.
//
// keepScreenOn: the xdg-desktop-portal Inhibit portal (idle), else org.freedesktop.ScreenSaver.
// keepWorking:  the portal (suspend), else org.gnome.SessionManager (suspend), else
//               org.freedesktop.PowerManagement.Inhibit (KDE, Xfce), else a logind "sleep" block lock
//               on the system bus. logind's "idle" lock is never used: KDE reads it as "keep the
//               screen on", which is not what keepWorking promises.
//
// Every acquire looks again at which services are on the bus (running or activatable), because
// desktop services come and go during a session. It tries the present ones in the order above and
// moves on to the next when one fails, so a broken portal backend does not leave the user without
// a hold; when all of them fail, the PowerFailure names the most preferred service that failed.
//
// Each hold ends by itself when this process leaves the bus (the session services drop a client's
// inhibitions when its unique name goes away) or dies (logind drops a lock when its descriptor
// closes). Destroying the backend releases nothing on the bus; the descriptors of logind locks are
// closed with it, which ends those locks too.
//
// Failure codes are QDBusError::ErrorType values of the call that failed (QDBusError::Other for a
// service-specific error name, NoReply when the service did not answer in time). With no service
// at all the failure is QDBusError::ServiceUnknown from noServiceName; releasing an id this backend
// does not hold is QDBusError::InvalidArgs from noServiceName.
//
// Calls block the calling thread (main thread) for at most callTimeout each.
class LinuxAssertionBackend final : public AssertionBackend {
public:
    static inline const QString noServiceName = QStringLiteral("D-Bus inhibit service");
    static constexpr std::chrono::milliseconds defaultCallTimeout{5000};

    LinuxAssertionBackend();
    LinuxAssertionBackend(QDBusConnection sessionBus, QDBusConnection systemBus,
                          std::chrono::milliseconds callTimeout = defaultCallTimeout);
    ~LinuxAssertionBackend() override;
    LinuxAssertionBackend(const LinuxAssertionBackend&) = delete;
    LinuxAssertionBackend& operator=(const LinuxAssertionBackend&) = delete;

    AssertionId acquire(PowerMode mode) override;
    void release(AssertionId id) override;

private:
    enum class Service { portal, screenSaver, gnomeSessionManager, powerManagement, logind };

    struct Hold {
        Service service;
        QString objectPath;           // portal: the request handle; ScreenSaver: the object that answered
        quint32 cookie = 0;           // ScreenSaver, GNOME, PowerManagement
        QDBusUnixFileDescriptor lock; // logind: the lock lasts while this descriptor is open
        QString holder;               // the unique bus name of the service instance that granted it
    };
    using Attempt = std::variant<Hold, QDBusError::ErrorType>;

    static QString serviceName(Service service);
    bool isPresent(Service service);
    bool hasName(QDBusConnection& bus, const QString& name);
    bool isOnBus(QDBusConnection& bus, const QString& name);
    std::optional<bool> nameHasOwner(QDBusConnection& bus, const QString& name);
    Attempt tryAcquire(Service service, PowerMode mode);
    Attempt acquireFromPortal(PowerMode mode);
    Attempt acquireFromScreenSaver(PowerMode mode);
    Attempt acquireFromGnomeSessionManager(PowerMode mode);
    Attempt acquireFromPowerManagement(PowerMode mode);
    Attempt acquireFromLogind(PowerMode mode);
    Attempt cookieHold(Service service, const QDBusMessage& message);
    std::optional<QDBusError::ErrorType> releaseHold(const Hold& hold);
    QDBusMessage call(QDBusConnection& bus, const QDBusMessage& message);
    AssertionId nextId();

    QDBusConnection sessionBus_;
    QDBusConnection systemBus_;
    std::chrono::milliseconds callTimeout_;
    std::map<AssertionId, Hold> holds_;
    AssertionId lastId_ = 0;
};

} // namespace zorvik
