// SPDX-License-Identifier: GPL-3.0-or-later
// One switch on and off of each keep-awake mode (acquire, then release) against the mock inhibit
// services on private buses, 50 times: the median and the worst, then the same with GNOME's session
// manager hung (it takes the call and never answers), where the backend must fall back to the next
// service without keeping the caller waiting for long.

#include "DBusTestBus.h"

#include "core/PowerFailure.h"
#include "platform/linux/LinuxAssertionBackend.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace zorvik;
using zorvik::testing::DBusTestBus;

namespace {

constexpr int rounds = 50;
const QString mocks = QStringLiteral(ZORVIK_MOCKS_DIR);

struct Figures {
    double median = 0;
    double worst = 0;
    int failures = 0;
};

[[noreturn]] void fail(const QString& why) {
    std::fprintf(stderr, "bench/toggle: %s\n", qPrintable(why));
    std::exit(1);
}

Figures toggle(LinuxAssertionBackend& backend, PowerMode mode) {
    std::vector<double> times;
    Figures figures;
    for (int i = 0; i < rounds; ++i) {
        QElapsedTimer timer;
        timer.start();
        try {
            backend.release(backend.acquire(mode));
        } catch (const PowerFailure& failure) {
            if (figures.failures++ == 0)
                std::fprintf(stderr, "bench/toggle: a toggle failed: %s\n",
                             qPrintable(failure.description()));
        }
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
        // Between two clicks the event loop runs: watchers and late replies are handled there.
        QCoreApplication::processEvents();
    }
    std::sort(times.begin(), times.end());
    figures.median = times[times.size() / 2];
    figures.worst = times.back();
    return figures;
}

void print(const char* label, const Figures& figures) {
    std::printf("%-34s %9.2f ms %9.2f ms%s\n", label, figures.median, figures.worst,
                figures.failures ? qPrintable(QStringLiteral("   (%1 failed)").arg(figures.failures)) : "");
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    DBusTestBus session(DBusTestBus::Kind::session);
    DBusTestBus system(DBusTestBus::Kind::system);
    QString error;
    if (!session.start(&error) || !system.start(&error))
        fail(error);
    const struct {
        DBusTestBus* bus;
        QString mock;
        QString name;
    } services[] = {
        {&session, mocks + QStringLiteral("/gnome_session_inhibit.py"),
         QStringLiteral("org.gnome.SessionManager")},
        {&session, mocks + QStringLiteral("/screensaver.py"), QStringLiteral("org.freedesktop.ScreenSaver")},
        {&session, mocks + QStringLiteral("/kde_power_inhibit.py"),
         QStringLiteral("org.freedesktop.PowerManagement")},
        {&system, QStringLiteral("logind"), QStringLiteral("org.freedesktop.login1")},
    };
    for (const auto& service : services) {
        if (service.bus->startMock(service.mock, service.name, &error) == 0)
            fail(error);
    }
    if (!session.waitForMocks(&error) || !system.waitForMocks(&error))
        fail(error);

    // The default time limits, as in the application.
    LinuxAssertionOptions options;
    options.sandboxed = false;
    LinuxAssertionBackend backend(session.connection(), system.connection(), options);

    std::printf("bench/toggle: one switch on and off, %d times, against mock services\n", rounds);
    std::printf("%-34s %12s %12s\n", "", "median", "worst");
    print("keep the screen on", toggle(backend, PowerMode::keepScreenOn));
    print("keep working", toggle(backend, PowerMode::keepWorking));

    // GNOME's session manager now takes every Inhibit and answers an hour later.
    QDBusMessage hang = QDBusMessage::createMethodCall(
        QStringLiteral("org.gnome.SessionManager"), QStringLiteral("/org/gnome/SessionManager"),
        QStringLiteral("org.freedesktop.DBus.Mock"), QStringLiteral("SetDelay"));
    hang.setArguments({QStringLiteral("Inhibit"), 3600.0});
    const QDBusMessage reply = session.connection().call(hang, QDBus::Block, 5000);
    if (reply.type() != QDBusMessage::ReplyMessage)
        fail(reply.errorMessage());

    LinuxAssertionBackend hungBackend(session.connection(), system.connection(), options);
    print("keep the screen on, GNOME hung", toggle(hungBackend, PowerMode::keepScreenOn));
    print("keep working, GNOME hung", toggle(hungBackend, PowerMode::keepWorking));
    std::printf("target: no toggle keeps the main thread for more than 2000 ms\n");
    return 0;
}
