// SPDX-License-Identifier: GPL-3.0-or-later
// One switch on and off of each keep-awake mode (acquire, then release) against the mock inhibit
// services on private buses, 50 times: the median and the worst, then the same with GNOME's session
// manager hung (it takes the call and never answers), where the backend must fall back to the next
// service without keeping the caller waiting for long. Beside each, the longest stall of the main
// thread: an event-loop heartbeat ticks every 4 ms, and the longest gap between two ticks is the
// longest time nothing else could run (a frame is 16 ms). Then the same stall during 20 panel
// opens, each reading the headphones as the panel does, with BlueZ hung (its process stopped). Last,
// hiding the desktop icons with GNOME Shell hung (its process stopped): each try fails at its bound.

#include "DBusTestBus.h"

#include "core/HeadphoneSwitchController.h"
#include "core/InMemoryUserDefaults.h"
#include "core/PowerFailure.h"
#include "core/SystemStateFailure.h"
#include "platform/linux/BluezHeadphoneBackend.h"
#include "platform/linux/LinuxAssertionBackend.h"
#include "platform/linux/LinuxDesktopIconsBackend.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonObject>
#include <QTimer>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <functional>
#include <vector>

using namespace zorvik;
using zorvik::testing::DBusTestBus;

namespace {

constexpr int rounds = 50;
constexpr int panelOpens = 20;
// Each try waits for the shell's answer for the call's whole bound (ten seconds).
constexpr int hungHides = 3;
const QString mocks = QStringLiteral(ZORVIK_MOCKS_DIR);

struct Figures {
    double median = 0;
    double worst = 0;
    double stall = 0; // the longest gap between two heartbeat ticks, in ms
    int failures = 0;
};

// Ticks every 4 ms from the event loop and keeps the longest gap between two ticks since reset().
class Heartbeat {
public:
    Heartbeat() {
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setInterval(4);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            const qint64 now = clock_.nsecsElapsed();
            longest_ = std::max(longest_, now - last_);
            last_ = now;
        });
        clock_.start();
        timer_.start();
    }
    void reset() {
        last_ = clock_.nsecsElapsed();
        longest_ = 0;
    }
    double longestMs() const { return double(longest_) / 1e6; }

private:
    QTimer timer_;
    QElapsedTimer clock_;
    qint64 last_ = 0;
    qint64 longest_ = 0;
};

// Lets the event loop run for `ms`, as it does between two clicks.
void runEventLoop(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

[[noreturn]] void fail(const QString& why) {
    std::fprintf(stderr, "bench/toggle: %s\n", qPrintable(why));
    std::exit(1);
}

// Runs `one` `count` times from the event loop, which runs between two rounds as it does between
// two clicks (watchers and late replies are handled there). A round's time is until its task
// ended; the event loop runs meanwhile, as it does in the application.
Figures measure(Heartbeat& heartbeat, int count, const std::function<QCoro::Task<>(Figures&)>& one) {
    std::vector<double> times;
    Figures figures;
    runEventLoop(20);
    heartbeat.reset();
    for (int i = 0; i < count; ++i) {
        QElapsedTimer timer;
        timer.start();
        QCoro::waitFor(one(figures));
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
        runEventLoop(10);
    }
    figures.stall = heartbeat.longestMs();
    std::sort(times.begin(), times.end());
    figures.median = times[times.size() / 2];
    figures.worst = times.back();
    return figures;
}

Figures toggle(Heartbeat& heartbeat, LinuxAssertionBackend& backend, PowerMode mode) {
    return measure(heartbeat, rounds, [&](Figures& figures) -> QCoro::Task<> {
        try {
            const AssertionId id = co_await backend.acquire(mode);
            co_await backend.release(id);
        } catch (const PowerFailure& failure) {
            if (figures.failures++ == 0)
                std::fprintf(stderr, "bench/toggle: a toggle failed: %s\n",
                             qPrintable(failure.description()));
        }
    });
}

void print(const char* label, const Figures& figures) {
    std::printf("%-34s %9.2f ms %9.2f ms %9.2f ms%s\n", label, figures.median, figures.worst, figures.stall,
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

    Heartbeat heartbeat;
    std::printf("bench/toggle: one switch on and off, %d times, against mock services\n", rounds);
    std::printf("%-34s %12s %12s %12s\n", "", "median", "worst", "stall");
    print("keep the screen on", toggle(heartbeat, backend, PowerMode::keepScreenOn));
    print("keep working", toggle(heartbeat, backend, PowerMode::keepWorking));

    // GNOME's session manager now takes every Inhibit and answers an hour later.
    QDBusMessage hang = QDBusMessage::createMethodCall(
        QStringLiteral("org.gnome.SessionManager"), QStringLiteral("/org/gnome/SessionManager"),
        QStringLiteral("org.freedesktop.DBus.Mock"), QStringLiteral("SetDelay"));
    hang.setArguments({QStringLiteral("Inhibit"), 3600.0});
    const QDBusMessage reply = session.connection().call(hang, QDBus::Block, 5000);
    if (reply.type() != QDBusMessage::ReplyMessage)
        fail(reply.errorMessage());

    LinuxAssertionBackend hungBackend(session.connection(), system.connection(), options);
    print("keep the screen on, GNOME hung", toggle(heartbeat, hungBackend, PowerMode::keepScreenOn));
    print("keep working, GNOME hung", toggle(heartbeat, hungBackend, PowerMode::keepWorking));

    // BlueZ takes every call and never answers: its process is stopped once it owns its name.
    const qint64 bluez = system.startMock(QStringLiteral("bluez5"), QStringLiteral("org.bluez"), &error);
    if (bluez == 0 || !system.waitForMocks(&error))
        fail(error);
    ::kill(pid_t(bluez), SIGSTOP);
    auto defaults = std::make_shared<InMemoryUserDefaults>();
    HeadphoneSelectionStore(defaults).save(QStringLiteral("00:11:22:33:44:55"));
    // What a panel open reads: the paired list and the chosen device's state, in a task that owns
    // its controller (as the shell's is); the open itself returns once the reads are under way.
    int readsRunning = 0;
    const auto panelOpen = [&]() -> QCoro::Task<> {
        ++readsRunning;
        HeadphoneSwitchController controller(std::make_unique<BluezHeadphoneBackend>(system.connection()),
                                             std::make_shared<HeadphoneSelectionStore>(defaults),
                                             SystemWords::freedesktop());
        try {
            co_await controller.pairedHeadphones();
        } catch (const Failure&) {
        }
        co_await controller.refresh();
        --readsRunning;
    };
    const Figures opens = measure(heartbeat, panelOpens, [&](Figures&) -> QCoro::Task<> {
        panelOpen();
        co_return;
    });
    // The reads end by themselves at their bound; the stall is what was measured above.
    while (readsRunning > 0)
        runEventLoop(50);
    ::kill(pid_t(bluez), SIGCONT);
    std::printf("bench/toggle: %d panel opens reading the headphones\n", panelOpens);
    print("panel open, BlueZ hung", opens);

    // GNOME Shell takes every call and never answers: its process is stopped once it owns its name.
    const qint64 shell = session.startMock(
        mocks + QStringLiteral("/gnome_shell_extensions.py"), QStringLiteral("org.gnome.Shell"), &error,
        QJsonObject{{QStringLiteral("extensions"), QJsonObject{{QStringLiteral("ding@rastersoft.com"), 1}}}});
    if (shell == 0 || !session.waitForMocks(&error))
        fail(error);
    ::kill(pid_t(shell), SIGSTOP);
    LinuxDesktopIconsBackend icons(RunningDesktop{LinuxDesktop::gnome, QStringLiteral("GNOME")},
                                   session.connection());
    const Figures hides = measure(heartbeat, hungHides, [&](Figures& figures) -> QCoro::Task<> {
        try {
            co_await icons.setDesktopIconsVisible(false);
        } catch (const SystemStateFailure&) {
            ++figures.failures;
        }
    });
    ::kill(pid_t(shell), SIGCONT);
    std::printf("bench/toggle: %d tries to hide the desktop icons\n", hungHides);
    print("hide desktop icons, GNOME Shell hung", hides);
    std::printf("target: no main-thread stall longer than 16 ms (one frame)\n");
    return 0;
}
