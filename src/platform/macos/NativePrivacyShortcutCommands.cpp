// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/macos/NativePrivacyShortcutCommands.h"

#include "core/PrivacyBreakFailure.h"
#include "core/Wakeup.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QProcess>
#include <QSocketNotifier>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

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

// The tool's standard output as read so far.
struct CapturedOutput {
    QByteArray data;
    bool overflow = false;
    bool ended = false; // the last writer closed the pipe
};

// Reads what the pipe holds now, without waiting. Keeps at most the cap; a chunk that would pass it
// is dropped and marks the overflow, and reading goes on so that the tool never blocks on a full
// pipe.
void readAvailable(int output, CapturedOutput& captured) {
    char chunk[NativePrivacyShortcutCommands::chunkSize];
    for (;;) {
        const ssize_t count = ::read(output, chunk, sizeof chunk);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return;
        if (count <= 0) {
            captured.ended = true;
            return;
        }
        if (captured.data.size() + count > NativePrivacyShortcutCommands::outputCap) {
            captured.overflow = true;
            continue;
        }
        captured.data.append(chunk, count);
    }
}

// Runs in the started tool between fork and exec: its standard output becomes the pipe's write end,
// and it starts with no signal blocked and every signal at its default, whatever this process does
// with them, so that SIGTERM reaches it. Async-signal-safe calls only.
void prepareChild(int output) {
    ::dup2(output, STDOUT_FILENO);
    sigset_t noSignals;
    sigemptyset(&noSignals);
    ::sigprocmask(SIG_SETMASK, &noSignals, nullptr);
    struct sigaction byDefault {};
    byDefault.sa_handler = SIG_DFL;
    for (int number = 1; number < NSIG; ++number) {
        if (number != SIGKILL && number != SIGSTOP)
            ::sigaction(number, &byDefault, nullptr);
    }
}

// The tool's process, which knows when it has finished: its exit status is known only from then
// on, a little after its state turned NotRunning.
class ToolProcess final : public QProcess {
public:
    ToolProcess() {
        QObject::connect(this, &QProcess::finished, this, [this] { finished_ = true; });
    }
    bool hasFinished() const { return finished_; }

private:
    bool finished_ = false;
};

// Reads the tool's output whenever the pipe is readable, until its end.
class OutputReader final : public QSocketNotifier {
public:
    explicit OutputReader(int output) : QSocketNotifier(output, QSocketNotifier::Read), output_(output) {
        QObject::connect(this, &QSocketNotifier::activated, this, &OutputReader::readNow);
    }

    // Reads what is there now; true once the output has ended.
    bool readNow() {
        readAvailable(output_, captured_);
        if (captured_.ended)
            setEnabled(false);
        return captured_.ended;
    }
    const CapturedOutput& captured() const { return captured_; }

private:
    int output_;
    CapturedOutput captured_;
};

// The reader stops before the pipe closes (the run's end closes it), and goes with the event loop.
struct StopReading {
    void operator()(OutputReader* reader) const {
        reader->setEnabled(false);
        reader->deleteLater();
    }
};

std::function<bool()> hasStartedOrFailed(QProcess* process) {
    return [process] { return process->state() != QProcess::Starting; };
}

std::function<bool()> hasFinished(ToolProcess* process) {
    return [process] { return process->hasFinished(); };
}

std::function<bool()> hasEnded(OutputReader* reader) {
    return [reader] { return reader->readNow(); };
}

// A tool still running (not even SIGKILL ended it) deletes its QProcess when it ends at last:
// QProcess's own destructor would wait for it.
struct DeleteProcessWhenEnded {
    void operator()(ToolProcess* process) const {
        if (process->state() == QProcess::NotRunning) {
            process->deleteLater();
            return;
        }
        QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
    }
};

// Waits until `done()` holds or `limit` has passed; true when it holds.
QCoro::Task<bool> until(Wakeup* wakeup, std::chrono::milliseconds limit, std::function<bool()> done) {
    const QDeadlineTimer deadline(limit);
    while (!done()) {
        if (deadline.hasExpired())
            co_return false;
        co_await wakeup->next(std::chrono::milliseconds(deadline.remainingTime()));
    }
    co_return true;
}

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

QCoro::Task<PrivacyShortcutCommandResult> NativePrivacyShortcutCommands::run(QStringList arguments) {
    if (!isAllowed(arguments))
        throw PrivacyBreakFailure(refusedArguments);
    // The run keeps its own copies: it touches nothing of the runner after it first suspends.
    const QString executable = executable_;
    const Timing timing = timing_;

    int error = 0;
    std::optional<Pipe> output = openPipe(&error);
    if (!output)
        throw launchFailure(executable, error);
    const int readEnd = output->readEnd.get();
    ::fcntl(readEnd, F_SETFL, ::fcntl(readEnd, F_GETFL) | O_NONBLOCK);

    std::unique_ptr<ToolProcess, DeleteProcessWhenEnded> process(new ToolProcess);
    process->setProgram(executable);
    process->setArguments(arguments);
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    // Standard output goes to a pipe of its own rather than QProcess's: only there does the end of
    // the output show, also when a child of the tool still holds it after the tool ended.
    process->setProcessChannelMode(QProcess::ForwardedOutputChannel);
    const int writeEnd = output->writeEnd.get();
    process->setChildProcessModifier([writeEnd] { prepareChild(writeEnd); });

    std::unique_ptr<Wakeup, DeleteLater> wakeup(new Wakeup);
    QObject::connect(process.get(), &QProcess::stateChanged, wakeup.get(), &Wakeup::wake);
    QObject::connect(process.get(), &QProcess::finished, wakeup.get(), &Wakeup::wake);
    std::unique_ptr<OutputReader, StopReading> reader(new OutputReader(readEnd));
    QObject::connect(reader.get(), &QSocketNotifier::activated, wakeup.get(), &Wakeup::wake);

    process->start(QIODevice::ReadOnly);
    // The tool is forked now; from here only it holds the write end, so its end (and its
    // children's) ends the output.
    output->writeEnd.reset();
    const bool started = co_await until(wakeup.get(), timing.runLimit, hasStartedOrFailed(process.get()));
    if (!started || process->state() != QProcess::Running) {
        throw PrivacyBreakFailure(QStringLiteral("%1: %2").arg(executable, process->errorString()));
    }

    const bool endedInTime = co_await until(wakeup.get(), timing.runLimit, hasFinished(process.get()));
    bool drainedInTime = false;
    if (endedInTime) {
        drainedInTime = co_await until(wakeup.get(), timing.drainLimit, hasEnded(reader.get()));
    } else {
        process->terminate();
        const bool ended = co_await until(wakeup.get(), timing.terminationGrace, hasFinished(process.get()));
        if (!ended) {
            process->kill();
            co_await until(wakeup.get(), timing.terminationGrace, hasFinished(process.get()));
        }
    }
    // A child of the tool may still hold the output open; the reading stops here.
    reader->setEnabled(false);

    if (!endedInTime)
        throw PrivacyBreakFailure(timedOutRun);
    if (!drainedInTime || reader->captured().overflow)
        throw PrivacyBreakFailure(unreadableOutput);
    if (process->exitStatus() == QProcess::NormalExit)
        co_return PrivacyShortcutCommandResult{process->exitCode(),
                                               QString::fromUtf8(reader->captured().data)};
    throw PrivacyBreakFailure(interruptedRun);
}

} // namespace zorvik
