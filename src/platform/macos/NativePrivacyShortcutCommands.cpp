// SPDX-License-Identifier: GPL-3.0-or-later
#include "NativePrivacyShortcutCommands.h"

#include "core/PrivacyBreakFailure.h"

#include <QByteArray>
#include <QFile>

#include <memory>
#include <mutex>
#include <optional>
#include <semaphore>
#include <thread>
#include <utility>
#include <vector>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace zorvik {

namespace {

const QString refusedArguments = QStringLiteral("不支援的「暫時離開」捷徑指令");
const QString unreadableOutput = QStringLiteral("無法安全讀取 Apple 捷徑結果，目前無法確認螢幕是否已鎖定");
const QString interruptedRun = QStringLiteral("Apple 捷徑要求中斷，目前無法確認螢幕是否已鎖定");
const QString timedOutRun = QStringLiteral(
    "Apple 捷徑要求逾時，目前無法確認螢幕是否已鎖定，Zorvik 會還原自己的電源狀態，而且不會自動重試");

// One owned file descriptor.
class FileDescriptor {
public:
    FileDescriptor() = default;
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() { reset(); }
    FileDescriptor(FileDescriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    FileDescriptor& operator=(FileDescriptor&&) = delete;

    int get() const { return fd_; }
    void reset() {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
    }

private:
    int fd_ = -1;
};

// A pipe whose two ends are closed in every program this process starts (a child gets one only
// where it is placed on a standard descriptor on purpose), so that no unrelated child keeps the
// write end open and the reader never sees the end of the output.
struct Pipe {
    FileDescriptor readEnd;
    FileDescriptor writeEnd;
};

std::optional<Pipe> openPipe(int* error) {
    int fds[2] = {-1, -1};
#if defined(__APPLE__)
    if (::pipe(fds) != 0) {
        *error = errno;
        return std::nullopt;
    }
    ::fcntl(fds[0], F_SETFD, FD_CLOEXEC);
    ::fcntl(fds[1], F_SETFD, FD_CLOEXEC);
#else
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        *error = errno;
        return std::nullopt;
    }
#endif
    return Pipe{FileDescriptor(fds[0]), FileDescriptor(fds[1])};
}

PrivacyBreakFailure launchFailure(const QString& executable, int error) {
    return PrivacyBreakFailure(QStringLiteral("%1: %2").arg(executable, qt_error_string(error)));
}

// The captured standard output of one run, shared between the runner and its reader thread.
class PrivacyShortcutOutput {
public:
    void store(QByteArray buffer) {
        const std::lock_guard guard(lock_);
        data_ = std::move(buffer);
    }
    void markOverflow() {
        const std::lock_guard guard(lock_);
        overflow_ = true;
    }
    bool overflow() const {
        const std::lock_guard guard(lock_);
        return overflow_;
    }
    QString string() const {
        const std::lock_guard guard(lock_);
        return QString::fromUtf8(data_);
    }

private:
    mutable std::mutex lock_;
    QByteArray data_;
    bool overflow_ = false;
};

// Reads the tool's output until its end, or until the runner gives up and writes to the stop pipe.
// Keeps at most the cap; a chunk that would pass it is dropped and marks the overflow, and reading
// goes on so that the tool never blocks on a full pipe.
void readOutput(int output, int stop, PrivacyShortcutOutput& captured, std::binary_semaphore& drained) {
    QByteArray buffer;
    char chunk[NativePrivacyShortcutCommands::chunkSize];
    for (;;) {
        pollfd watched[2] = {{output, POLLIN, 0}, {stop, POLLIN, 0}};
        if (::poll(watched, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        if (watched[1].revents != 0)
            break;
        if (watched[0].revents == 0)
            continue;
        const ssize_t count = ::read(output, chunk, sizeof chunk);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            break;
        if (buffer.size() + count > NativePrivacyShortcutCommands::outputCap) {
            captured.markOverflow();
            continue;
        }
        buffer.append(chunk, count);
    }
    captured.store(std::move(buffer));
    drained.release();
}

// The started tool. Its end is noticed on a waiter thread without reaping it first, so that the
// pid keeps naming this child (as a zombie) for as long as the runner may still send it a signal;
// the waiter reaps it under the same lock that signal() takes.
class Child {
public:
    explicit Child(pid_t pid) : pid_(pid) {}

    void waitForEnd() {
        siginfo_t info{};
        while (::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOWAIT) != 0 && errno == EINTR) {
        }
        {
            const std::lock_guard guard(lock_);
            int status = 0;
            pid_t reaped = -1;
            do {
                reaped = ::waitpid(pid_, &status, 0);
            } while (reaped < 0 && errno == EINTR);
            // A status that could not be collected stays unknown and never reads as an exit.
            if (reaped == pid_)
                status_ = status;
            ended_ = true;
        }
        terminated.release();
    }

    void signal(int number) {
        const std::lock_guard guard(lock_);
        if (!ended_)
            ::kill(pid_, number);
    }

    std::optional<int> status() const {
        const std::lock_guard guard(lock_);
        return status_;
    }

    std::binary_semaphore terminated{0};

private:
    const pid_t pid_;
    mutable std::mutex lock_;
    bool ended_ = false;
    std::optional<int> status_;
};

} // namespace

NativePrivacyShortcutCommands::NativePrivacyShortcutCommands(QString executable, Timing timing)
    : executable_(std::move(executable)), timing_(timing) {}

std::optional<QUuid> NativePrivacyShortcutCommands::parseIdentifier(QStringView text) {
    if (text.size() != 36)
        return std::nullopt;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        const bool hyphenPlace = i == 8 || i == 13 || i == 18 || i == 23;
        const bool hex = (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
        if (hyphenPlace ? c != u'-' : !hex)
            return std::nullopt;
    }
    return QUuid::fromString(text);
}

bool NativePrivacyShortcutCommands::isAllowed(const QStringList& arguments) {
    if (arguments.size() != 2)
        return false;
    if (arguments[0] == QLatin1String("list"))
        return arguments[1] == QLatin1String("--show-identifiers");
    if (arguments[0] == QLatin1String("run"))
        return parseIdentifier(arguments[1]).has_value();
    return false;
}

PrivacyShortcutCommandResult NativePrivacyShortcutCommands::run(const QStringList& arguments) {
    if (!isAllowed(arguments))
        throw PrivacyBreakFailure(refusedArguments);

    int error = 0;
    std::optional<Pipe> output = openPipe(&error);
    std::optional<Pipe> stop = output ? openPipe(&error) : std::nullopt;
    if (!stop)
        throw launchFailure(executable_, error);

    const QByteArray program = QFile::encodeName(executable_);
    std::vector<QByteArray> encoded{program};
    for (const QString& argument : arguments)
        encoded.push_back(argument.toUtf8());
    std::vector<char*> argv;
    for (QByteArray& argument : encoded)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, output->writeEnd.get(), STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    // The tool starts with no signal blocked and every signal at its default, whatever this
    // process does with them, so that SIGTERM reaches it.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t noSignals;
    sigemptyset(&noSignals);
    posix_spawnattr_setsigmask(&attributes, &noSignals);
    sigset_t defaultSignals;
    sigfillset(&defaultSignals);
    sigdelset(&defaultSignals, SIGKILL);
    sigdelset(&defaultSignals, SIGSTOP);
    posix_spawnattr_setsigdefault(&attributes, &defaultSignals);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    pid_t pid = -1;
    error = ::posix_spawn(&pid, program.constData(), &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    // From here only the tool holds the write end, so its end (and its children's) ends the output.
    output->writeEnd.reset();
    if (error != 0)
        throw launchFailure(executable_, error);

    auto child = std::make_shared<Child>(pid);
    std::thread waiter([child] { child->waitForEnd(); });
    PrivacyShortcutOutput captured;
    std::binary_semaphore drained{0};
    std::thread reader(readOutput, output->readEnd.get(), stop->readEnd.get(), std::ref(captured),
                       std::ref(drained));

    bool endedInTime = child->terminated.try_acquire_for(timing_.runLimit);
    bool ended = endedInTime;
    bool drainedInTime = false;
    if (endedInTime) {
        drainedInTime = drained.try_acquire_for(timing_.drainLimit);
    } else {
        child->signal(SIGTERM);
        ended = child->terminated.try_acquire_for(timing_.terminationGrace);
        if (!ended) {
            child->signal(SIGKILL);
            ended = child->terminated.try_acquire_for(timing_.terminationGrace);
        }
    }

    // The reader stops at the end of the output or now; a child of the tool may still hold the
    // output open.
    const char stopByte = 0;
    [[maybe_unused]] const ssize_t written = ::write(stop->writeEnd.get(), &stopByte, 1);
    reader.join();
    if (ended) {
        waiter.join();
    } else {
        // Not even SIGKILL ended it yet (a process stuck in the kernel): the waiter reaps it later.
        waiter.detach();
    }

    if (!endedInTime)
        throw PrivacyBreakFailure(timedOutRun);
    if (!drainedInTime || captured.overflow())
        throw PrivacyBreakFailure(unreadableOutput);
    const std::optional<int> status = child->status();
    if (status && WIFEXITED(*status))
        return {WEXITSTATUS(*status), captured.string()};
    throw PrivacyBreakFailure(interruptedRun);
}

} // namespace zorvik
