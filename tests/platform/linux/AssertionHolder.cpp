// SPDX-License-Identifier: GPL-3.0-or-later
// Takes a keepScreenOn and a keepWorking hold through the default session and system buses, prints
// "held" and then waits until its standard input closes. tst_LinuxAssertionBackend kills it with
// SIGKILL to check that the services end the holds of a process that died without releasing them.
// Like Zorvik, it takes the portal first when FLATPAK_ID says it runs sandboxed.

#include "core/PowerFailure.h"
#include "platform/linux/LinuxAssertionBackend.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QTimer>

#include <cstdio>
#include <unistd.h>

namespace {

// Takes both holds; the result is 0 when they are held, 1 after printing why not.
QCoro::Task<int> takeHolds(zorvik::LinuxAssertionBackend& backend) {
    try {
        co_await backend.acquire(zorvik::PowerMode::keepScreenOn);
        co_await backend.acquire(zorvik::PowerMode::keepWorking);
    } catch (const zorvik::PowerFailure& failure) {
        std::printf("failed: %s\n", qPrintable(failure.description()));
        co_return 1;
    }
    co_return 0;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    zorvik::LinuxAssertionBackend backend;
    QTimer::singleShot(0, &app, [&backend] {
        [](zorvik::LinuxAssertionBackend& held) -> QCoro::Task<> {
            QCoreApplication::exit(co_await takeHolds(held));
        }(backend);
    });
    if (app.exec() != 0)
        return 1;
    std::printf("held\n");
    std::fflush(stdout);

    // Stay until the test kills us; if the test itself goes away, its end of the pipe closes.
    char byte;
    while (::read(STDIN_FILENO, &byte, 1) > 0) {
    }
    return 0;
}
