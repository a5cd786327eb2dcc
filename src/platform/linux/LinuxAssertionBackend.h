// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/AssertionBackend.h"
#include "core/Lifetime.h"

#include <QCoroTask>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusUnixFileDescriptor>
#include <QDeadlineTimer>
#include <QObject>
#include <QString>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <variant>

class QDBusPendingCall;
class QDBusServiceWatcher;

namespace zorvik {

class PowerFailure;
class X11ScreenSaverSuspension;

struct LinuxAssertionOptions {
    // How long one D-Bus call may keep the caller waiting, and one acquire or release with all its
    // fallbacks together. A toggle makes a few of them at most, so it stays well under 2 s even
    // when a service hangs; a service that did not answer in time is not waited for again.
    std::chrono::milliseconds callTimeout{500};
    std::chrono::milliseconds operationTimeout{1000};
    // Whether the portal goes first (inside a Flatpak sandbox the other services are usually out of
    // reach); nothing means: look at FLATPAK_ID and /.flatpak-info.
    std::optional<bool> sandboxed;
    // The X display whose screen saver keepScreenOn may suspend when no service on the bus can
    // hold it; empty: none. Nothing means: $DISPLAY, unless $WAYLAND_DISPLAY says the session is
    // Wayland, where suspending the X11 server's screen saver would keep nothing on.
    std::optional<QString> x11Display;
    // How long a hold from the portal waits for the portal's backend to report (Response) before it
    // counts as held anyway; within operationTimeout. A backend that has failed says so within
    // milliseconds, and some portals never report a success.
    std::chrono::milliseconds portalResponseWait{500};
};

// Keep-awake holds through the freedesktop inhibit services, in order of preference:
//
// keepScreenOn: org.gnome.SessionManager (idle, flag 8), org.freedesktop.ScreenSaver, the X
//               server's own screen-saver suspension (X11 sessions without either service, such
//               as XFCE without a locker: see X11ScreenSaverSuspension), the xdg-desktop-portal
//               Inhibit portal (idle).
// keepWorking:  org.gnome.SessionManager (suspend, flag 4), org.freedesktop.PowerManagement.Inhibit
//               (KDE, Xfce), a logind "sleep" block lock on the system bus, the portal (suspend).
//               logind's "idle" lock is never used: KDE reads it as "keep the screen on".
//
// Services whose reply proves the hold come first. The portal answers with a request handle before
// its backend has acted and reports the outcome later as the request's Response signal, so it comes
// last, except in a sandbox, where it goes first. acquire waits a moment for that Response
// (portalResponseWait): a failure then is the acquire's own, and the next service is tried. A hold
// from the portal counts only while no failing Response has arrived.
//
// acquire tries the services that are on the bus (running or activatable) in that order and moves
// on when one fails; when all fail, the PowerFailure names the most preferred service that failed
// and the D-Bus error it answered (with no service at all: noServiceName and ServiceUnknown).
//
// Holds end with the service instance that granted them. Every service name is watched; when the
// instance that granted a hold leaves or is replaced, the hold is taken again under the same id,
// from the returning service or the next one in the order, by a task on the main thread. Only when
// no service can grant it, the hold is lost: isHeld turns false and the observer hears why. Lost
// holds are taken again (and the observer told) when a service appears later.
//
// acquire and release are tasks that never keep their caller waiting long: each call is awaited for
// at most callTimeout, an acquire or release with all its fallbacks for at most operationTimeout,
// and the main thread runs on meanwhile. A
// service that did not answer in time is marked unresponsive: acquire skips it, release fails at
// once, until it shows life again (a late reply arrives or its owner changes). A late reply is
// still handled when it arrives: a hold granted late is released at once on every service, and a
// release that went through late forgets its hold, so the next release of that id succeeds.
//
// Each hold also ends by itself when this process leaves the bus (the session services drop a
// client's inhibitions) or dies (logind drops a lock when its descriptor closes, the X server a
// suspension when its connection closes). Destroying the backend releases nothing on the bus; the
// descriptors of logind locks and the X connections are closed with it, which ends those holds.
//
// Main thread only.
class LinuxAssertionBackend final : public QObject, public AssertionBackend {
    Q_OBJECT

public:
    static inline const QString noServiceName = QStringLiteral("D-Bus inhibit service");

    // FLATPAK_ID is set or /.flatpak-info exists.
    static bool runningSandboxed();
    // $DISPLAY in an X11 session; empty in a Wayland session or without a display.
    static QString sessionX11Display();

    LinuxAssertionBackend();
    LinuxAssertionBackend(QDBusConnection sessionBus, QDBusConnection systemBus,
                          LinuxAssertionOptions options = {});
    ~LinuxAssertionBackend() override;
    LinuxAssertionBackend(const LinuxAssertionBackend&) = delete;
    LinuxAssertionBackend& operator=(const LinuxAssertionBackend&) = delete;

    QCoro::Task<AssertionId> acquire(PowerMode mode) override;
    QCoro::Task<> release(AssertionId id) override;
    bool isHeld(AssertionId id) const override;
    void setObserver(Observer observer) override { observer_ = std::move(observer); }

Q_SIGNALS:
    // The first look at who owns the watched names is over (answered or given up on).
    void ownersLearned();
    // A portal request whose Inhibit is still being judged got its Response.
    void portalAnswered();

private Q_SLOTS:
    void portalResponse(const QDBusMessage& message);

private:
    enum class Service { gnomeSessionManager, screenSaver, powerManagement, logind, portal, x11ScreenSaver };

    // What one service instance granted.
    struct Grant {
        Service service;
        QString holder;               // the unique bus name of the instance that granted it
        QString objectPath;           // portal: the request handle; ScreenSaver: the object called
        quint32 cookie = 0;           // GNOME, ScreenSaver, PowerManagement
        QDBusUnixFileDescriptor lock; // logind: the lock lasts while this descriptor is open
        // X11: the suspension lasts while its connection is open
        std::shared_ptr<X11ScreenSaverSuspension> suspension;
    };

    struct Hold {
        PowerMode mode = PowerMode::keepScreenOn;
        std::uint64_t serial = 0;     // tells a task whether the id still means the same hold
        std::optional<Grant> grant;   // none while being taken again or lost
        bool releasing = false;       // a release is on its way (awaited, or timed out)
        bool awaitingRelease = false; // release() waits for that answer now
        bool retaking = false;        // a task is taking it again
        bool retakeAgain = false;     // a service appeared while that task ran
        std::optional<QString> lost;  // why no service could take it again
    };

    struct ServiceState {
        QString owner;            // unique name of the current instance; empty when none runs
        bool activatable = false; // the bus starts it on the first call
        bool unresponsive = false;
        bool ownerReported = false; // the watcher told of an owner: newer than the first look
    };

    // One attempt with one service: a grant, or the failure (the reply is an error message).
    using Attempt = std::variant<Grant, QDBusMessage>;
    // What to do with a reply that comes after we stopped waiting for it.
    using LateReply = std::function<void(const QDBusMessage& reply)>;

    std::span<const Service> order(PowerMode mode) const;
    static QString serviceName(Service service);
    // Held by closing something of ours rather than by a call: logind's lock, the X connection.
    static bool endsByClosing(Service service);
    // What a failed attempt says in a PowerFailure: the D-Bus error's name, or for X11 its detail.
    static QString failureDetail(Service service, const QDBusMessage& error);
    Attempt suspendX11ScreenSaver() const;
    static QString busName(Service service);
    QDBusConnection& busOf(Service service);
    bool isPresent(Service service);
    QCoro::Task<> learnOwners();
    void ownerChanged(Service service, const QString& oldOwner, const QString& newOwner);
    void retryLost();

    QDBusMessage inhibitMessage(Service service, PowerMode mode, const QString& path,
                                const QString& token) const;
    static Attempt grantFrom(Service service, const QDBusMessage& reply, const QString& path);
    static QDBusMessage releaseMessage(const Grant& grant);
    void releaseLateGrant(Service service, const QDBusMessage& reply, const QString& path);
    void sendRelease(const Grant& grant);

    QCoro::Task<QDBusMessage> callWithin(Service service, QDBusMessage message, QDeadlineTimer deadline,
                                         LateReply late);
    void keepWaiting(Service service, const QDBusPendingCall& call, LateReply late);
    QCoro::Task<Attempt> tryAcquire(Service service, PowerMode mode, QDeadlineTimer deadline);
    QCoro::Task<> retake(AssertionId id, std::optional<Service> exclude, std::optional<QString> cause);
    void startRetake(AssertionId id, std::optional<Service> exclude = std::nullopt,
                     std::optional<QString> cause = std::nullopt);

    QString newPortalToken();
    QString portalRequestPath(const QString& token) const;
    void watchPortalRequest(const QString& path, bool watch);
    void portalFailed(AssertionId id, uint response);
    QCoro::Task<Attempt> judgePortalGrant(Grant grant, QDeadlineTimer deadline);
    void forgetGrant(Hold& hold);
    void tell(AssertionId id, std::optional<QString> failure);
    AssertionId nextId();

    QDBusConnection sessionBus_;
    QDBusConnection systemBus_;
    LinuxAssertionOptions options_;
    bool sandboxed_;
    QString x11Display_;
    std::map<Service, ServiceState> services_;
    bool ownersAsked_ = false;
    bool ownersLearning_ = false;
    bool ownersKnown_ = false;
    std::map<AssertionId, Hold> holds_;
    std::set<AssertionId> releasedLate_; // released by a late reply; the next release succeeds at once
    std::map<QString, AssertionId>
        portalRequests_;                      // request handle -> id of the hold it carries (0: none yet)
    std::map<QString, uint> portalResponses_; // Responses to requests whose hold is still judged
    QDBusServiceWatcher* sessionWatcher_;
    QDBusServiceWatcher* systemWatcher_;
    Observer observer_;
    AssertionId lastId_ = 0;
    std::uint64_t lastSerial_ = 0;
    Lifetime lifetime_;
};

} // namespace zorvik
