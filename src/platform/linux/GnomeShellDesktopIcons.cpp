// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/GnomeShellDesktopIcons.h"

#include "platform/linux/DBusCall.h"

#include "core/SystemStateFailure.h"

#include <QCoroTimer>
#include <QDBusArgument>
#include <QDBusMessage>
#include <QDeadlineTimer>

namespace zorvik {

namespace {

const QString readOperation = QStringLiteral("Read desktop icon visibility through GNOME Shell");
const QString setOperation = QStringLiteral("Set desktop icon visibility through GNOME Shell");

const QString service = QStringLiteral("org.gnome.Shell");
const QString path = QStringLiteral("/org/gnome/Shell");
const QString interface = QStringLiteral("org.gnome.Shell.Extensions");
// callTimeout bounds each call to the shell; pollInterval is the pause between looks in waitFor,
// so the default 2 s start timeout allows roughly 40 looks.
constexpr std::chrono::milliseconds callTimeout{10000};
constexpr std::chrono::milliseconds pollInterval{50};

// GNOME Shell's extension states (ENABLED was renamed ACTIVE, ENABLING ACTIVATING in GNOME 45).
constexpr int running = 1;
constexpr int failed = 3;
constexpr int outOfDate = 4;
constexpr int starting = 8;
constexpr int uninstalled = 99;

// The most specific text wins: out of date first, then failed with the shell's own error text,
// else the raw state number. For example, state 3 with an empty error falls through to "did not
// start (state 3)".
QString notRunningDetail(int state, const QString& error) {
    if (state == outOfDate)
        return QStringLiteral("the desktop icons extension %1 does not support this GNOME Shell version")
            .arg(GnomeShellDesktopIcons::extensionUuid);
    if (state == failed && !error.isEmpty())
        return QStringLiteral("the desktop icons extension %1 failed: %2")
            .arg(GnomeShellDesktopIcons::extensionUuid, error);
    return QStringLiteral("the desktop icons extension %1 did not start (state %2)")
        .arg(GnomeShellDesktopIcons::extensionUuid)
        .arg(state);
}

} // namespace

GnomeShellDesktopIcons::GnomeShellDesktopIcons(QDBusConnection sessionBus,
                                               std::chrono::milliseconds startTimeout)
    : bus_(std::move(sessionBus)), startTimeout_(startTimeout) {}

// Asks GetExtensionInfo for the uuid and throws on any reply that is not a{sv}. An empty
// dictionary gives the default Extension (not installed, state 0), which every caller treats as
// not running.
QCoro::Task<GnomeShellDesktopIcons::Extension> GnomeShellDesktopIcons::extension(QString operation) {
    QDBusMessage message =
        QDBusMessage::createMethodCall(service, path, interface, QStringLiteral("GetExtensionInfo"));
    message << extensionUuid;
    const QDBusMessage reply = co_await callBoundedOrFail(bus_, std::move(message), callTimeout, operation);
    if (reply.signature() != QLatin1String("a{sv}"))
        throw SystemStateFailure(operation,
                                 QStringLiteral("GNOME Shell answered GetExtensionInfo with \"%1\", "
                                                "not a{sv}")
                                     .arg(reply.signature()));
    const QVariantMap info = qdbus_cast<QVariantMap>(reply.arguments().value(0));
    Extension result;
    // The shell answers an unknown uuid with an empty dictionary.
    if (info.isEmpty())
        co_return result;
    // Numbers come from JavaScript, so they arrive as doubles.
    result.state = static_cast<int>(info.value(QStringLiteral("state")).toDouble());
    // An uninstalled state counts as not installed even though the shell still returned a
    // dictionary for it.
    result.installed = result.state != uninstalled;
    result.error = info.value(QStringLiteral("error")).toString();
    co_return result;
}

// Sends EnableExtension or DisableExtension for the uuid and returns the reply's first argument as
// a bool. A missing argument converts to false, which callers report as a refusal.
QCoro::Task<bool> GnomeShellDesktopIcons::callExtensions(QString method, QString operation) {
    QDBusMessage message = QDBusMessage::createMethodCall(service, path, interface, method);
    message << extensionUuid;
    const QDBusMessage reply =
        co_await callBoundedOrFail(bus_, std::move(message), callTimeout, std::move(operation));
    co_return reply.arguments().value(0).toBool();
}

// The deadline starts before the first call, so the timeout includes call times. The first look
// happens at once, so a state already reached costs no sleep. The result may still miss `reached`,
// and callers check it themselves.
QCoro::Task<GnomeShellDesktopIcons::Extension>
GnomeShellDesktopIcons::waitFor(bool (*reached)(const Extension&), QString operation) {
    // The shell may load an extension after the call has returned (GNOME 45 imports it as a module).
    const QDeadlineTimer deadline(startTimeout_);
    Extension current = co_await extension(operation);
    while (!reached(current) && !deadline.hasExpired()) {
        // On the event loop's timer: the main thread keeps running while the extension starts.
        co_await QCoro::sleepFor(pollInterval);
        current = co_await extension(operation);
    }
    co_return current;
}

namespace {

// Anything other than running or starting ends the wait: failed, out of date, uninstalled, or the
// state 0 of an empty dictionary.
bool stopped(const GnomeShellDesktopIcons::Extension& e) {
    return e.state != running && e.state != starting;
}

// Only running ends this wait; starting keeps it polling until the timeout.
bool runs(const GnomeShellDesktopIcons::Extension& e) {
    return e.state == running;
}

} // namespace

// An extension that is still starting does not count as visible yet.
QCoro::Task<bool> GnomeShellDesktopIcons::iconsVisible() {
    const Extension current = co_await extension(readOperation);
    co_return (current.installed && current.state == running);
}

QCoro::Task<> GnomeShellDesktopIcons::setIconsVisible(bool visible) {
    const Extension current = co_await extension(setOperation);
    if (!visible) {
        // Disabling an extension that does not run would only add it to the user's disabled list.
        if (!current.installed || (current.state != running && current.state != starting))
            co_return;
        const bool disabled = co_await callExtensions(QStringLiteral("DisableExtension"), setOperation);
        if (!disabled)
            throw SystemStateFailure(setOperation,
                                     QStringLiteral("GNOME Shell refused to disable the desktop icons "
                                                    "extension %1")
                                         .arg(extensionUuid));
        // A disable that the shell accepted but that leaves the extension running or starting
        // after the timeout is still a failure.
        const Extension after = co_await waitFor(stopped, setOperation);
        if (after.state == running || after.state == starting)
            throw SystemStateFailure(setOperation, QStringLiteral("the desktop icons extension %1 still runs "
                                                                  "after it was disabled")
                                                       .arg(extensionUuid));
        co_return;
    }
    // Showing needs an installed extension, and this fails before any enable call is sent.
    if (!current.installed)
        throw SystemStateFailure(
            setOperation,
            QStringLiteral("the desktop icons extension %1 is not installed").arg(extensionUuid));
    // Already running: no call is made, so a repeated show does nothing.
    if (current.state == running)
        co_return;
    const bool enabled = co_await callExtensions(QStringLiteral("EnableExtension"), setOperation);
    if (!enabled)
        throw SystemStateFailure(setOperation,
                                 QStringLiteral("GNOME Shell refused to enable the desktop icons "
                                                "extension %1")
                                     .arg(extensionUuid));
    // Any final state other than running fails, including starting at the timeout, which gets the
    // "did not start" text.
    const Extension after = co_await waitFor(runs, setOperation);
    if (after.state != running)
        throw SystemStateFailure(setOperation, notRunningDetail(after.state, after.error));
}

} // namespace zorvik
