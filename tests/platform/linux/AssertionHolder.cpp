// SPDX-License-Identifier: GPL-3.0-or-later
// Takes a keepScreenOn and a keepWorking hold through the default session and system buses, prints
// "held" and then waits until its standard input closes. tst_LinuxAssertionBackend kills it with
// SIGKILL to check that the services end the holds of a process that died without releasing them.
// Like Zorvik, it takes the portal first when FLATPAK_ID says it runs sandboxed.

#include "core/PowerFailure.h"
#include "platform/linux/LinuxAssertionBackend.h"

#include <QCoreApplication>

#include <cstdio>
#include <unistd.h>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    zorvik::LinuxAssertionBackend backend;
    try {
        backend.acquire(zorvik::PowerMode::keepScreenOn);
        backend.acquire(zorvik::PowerMode::keepWorking);
    } catch (const zorvik::PowerFailure& failure) {
        std::printf("failed: %s\n", qPrintable(failure.description()));
        return 1;
    }
    std::printf("held\n");
    std::fflush(stdout);

    // Stay until the test kills us; if the test itself goes away, its end of the pipe closes.
    char byte;
    while (::read(STDIN_FILENO, &byte, 1) > 0) {
    }
    return 0;
}
