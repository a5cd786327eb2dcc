// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/TerminationSignals.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace zorvik {

namespace {

// Global because a signal handler receives only the signal number. Index 0 is the write end the
// handler uses and index 1 is the read end the event loop watches; both stay -1 until a
// TerminationSignals is built.
int signalSockets[2] = {-1, -1};

extern "C" void forwardSignal(int signalNumber) {
    // The handler can run between any two instructions of the interrupted code, so an errno set by
    // write must not reach that code.
    const int savedErrno = errno;
    const unsigned char byte = static_cast<unsigned char>(signalNumber);
    // Nothing useful can be done about a full socket: a signal is already on its way.
    [[maybe_unused]] const ssize_t written = ::write(signalSockets[0], &byte, 1);
    errno = savedErrno;
}

} // namespace

TerminationSignals::TerminationSignals(std::initializer_list<int> signalNumbers, QObject* parent)
    : QObject(parent), signals_(signalNumbers) {
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalSockets) != 0)
        qFatal("Zorvik: cannot create the signal socket pair: %s", strerror(errno));
    ::fcntl(signalSockets[0], F_SETFL, O_NONBLOCK);
    ::fcntl(signalSockets[1], F_SETFL, O_NONBLOCK);

    // The read end wakes the event loop, so drain and the received signal run on the main thread,
    // outside signal context.
    notifier_ = new QSocketNotifier(signalSockets[1], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &TerminationSignals::drain);

    for (int signalNumber : signals_) {
        struct sigaction action {};
        action.sa_handler = forwardSignal;
        sigemptyset(&action.sa_mask);
        // SA_RESTART makes system calls interrupted by these signals resume instead of failing
        // with EINTR.
        action.sa_flags = SA_RESTART;
        ::sigaction(signalNumber, &action, nullptr);
    }
}

TerminationSignals::~TerminationSignals() {
    // Handlers go back to the default before the sockets close, so a late signal never writes to a
    // closed descriptor.
    for (int signalNumber : signals_)
        ::signal(signalNumber, SIG_DFL);
    delete notifier_;
    ::close(signalSockets[0]);
    ::close(signalSockets[1]);
    signalSockets[0] = signalSockets[1] = -1;
}

void TerminationSignals::drain() {
    unsigned char byte = 0;
    // The read end is non-blocking, so the loop stops when read fails once every pending byte is
    // consumed. SIGTERM and SIGINT arriving together leave two bytes, which give two emissions (15
    // and 2 on Linux).
    while (::read(signalSockets[1], &byte, 1) == 1)
        Q_EMIT received(byte);
}

} // namespace zorvik
