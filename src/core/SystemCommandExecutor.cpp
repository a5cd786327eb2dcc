// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/SystemCommandExecutor.h"

#include "core/SystemStateFailure.h"
#include "core/Wakeup.h"

#include <QDeadlineTimer>
#include <QProcess>

#include <algorithm>
#include <functional>
#include <memory>

namespace zorvik {

namespace {

// The child's process, which remembers that it started and that it finished: a quick child may
// have done both before the task looks again.
class ChildProcess final : public QProcess {
public:
    ChildProcess() {
        QObject::connect(this, &QProcess::started, this, [this] { started_ = true; });
        QObject::connect(this, &QProcess::finished, this, [this] { finished_ = true; });
    }
    bool hasStarted() const { return started_; }
    bool hasFinished() const { return finished_; }

private:
    bool started_ = false;
    bool finished_ = false;
};

// QProcess's destructor would wait for a child still running (the task was given up before the
// child ended): such a child is killed and its QProcess goes once it has been reaped.
struct DeleteWhenEnded {
    void operator()(ChildProcess* process) const {
        if (process->state() == QProcess::NotRunning) {
            process->deleteLater();
            return;
        }
        QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
        process->kill();
    }
};

// Waits until `done()` holds or `deadline` has passed; true when it holds.
QCoro::Task<bool> until(Wakeup* wakeup, QDeadlineTimer deadline, std::function<bool()> done) {
    while (!done()) {
        if (deadline.hasExpired())
            co_return false;
        // An unlimited wait looks again now and then, which costs nothing while the child runs.
        const std::chrono::milliseconds next =
            deadline.isForever() ? std::chrono::minutes(1)
                                 : std::chrono::milliseconds(std::max<qint64>(deadline.remainingTime(), 0));
        co_await wakeup->next(next);
    }
    co_return true;
}

// After SIGKILL the kernel ends the child at once; reaping it is all that is left.
constexpr std::chrono::milliseconds reapLimit{5000};

} // namespace

QCoro::Task<CommandResult> runProgram(QString program, QStringList arguments,
                                      std::optional<std::chrono::milliseconds> limit) {
    const QDeadlineTimer deadline = limit ? QDeadlineTimer(*limit) : QDeadlineTimer(QDeadlineTimer::Forever);
    std::unique_ptr<ChildProcess, DeleteWhenEnded> process(new ChildProcess);
    process->setProgram(program);
    process->setArguments(arguments);
    process->setProcessChannelMode(QProcess::SeparateChannels);
    process->setInputChannelMode(QProcess::ManagedInputChannel);

    std::unique_ptr<Wakeup, DeleteLater> wakeup(new Wakeup);
    QObject::connect(process.get(), &QProcess::stateChanged, wakeup.get(), &Wakeup::wake);
    QObject::connect(process.get(), &QProcess::finished, wakeup.get(), &Wakeup::wake);
    QObject::connect(process.get(), &QProcess::errorOccurred, wakeup.get(), &Wakeup::wake);

    // Named first: GCC 12 destroys temporaries of a co_await expression twice.
    ChildProcess* const child = process.get();
    const std::function<bool()> startedOrFailed = [child] {
        return child->hasStarted() || child->state() == QProcess::NotRunning;
    };
    const std::function<bool()> finishedNow = [child] { return child->hasFinished(); };
    process->start(QIODevice::ReadOnly);
    co_await until(wakeup.get(), deadline, startedOrFailed);
    if (!process->hasStarted()) {
        const QString reason = process->errorString();
        throw SystemStateFailure(program, reason);
    }
    // QProcess reads both pipes into its buffers whenever they are readable, until the child has
    // exited and its output is drained.
    const bool finished = co_await until(wakeup.get(), deadline, finishedNow);
    if (!finished) {
        process->kill();
        const QDeadlineTimer reapDeadline(reapLimit);
        co_await until(wakeup.get(), reapDeadline, finishedNow);
        throw SystemStateFailure(
            program, QStringLiteral("did not finish within %1 ms and was stopped").arg(limit->count()));
    }

    CommandResult result;
    // A child killed by a signal has no exit code of its own; it must never look like success.
    result.status = process->exitStatus() == QProcess::NormalExit ? process->exitCode() : -1;
    result.output = QString::fromUtf8(process->readAllStandardOutput());
    result.error = QString::fromUtf8(process->readAllStandardError());
    co_return result;
}

QCoro::Task<CommandResult> SystemCommandExecutor::run(QString program, QStringList arguments) {
    return runProgram(std::move(program), std::move(arguments), std::nullopt);
}

} // namespace zorvik
