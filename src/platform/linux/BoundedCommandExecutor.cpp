// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/BoundedCommandExecutor.h"

#include "core/SystemStateFailure.h"

#include <QDeadlineTimer>
#include <QProcess>

namespace zorvik {

BoundedCommandExecutor::BoundedCommandExecutor(std::chrono::milliseconds timeout) : timeout_(timeout) {}

CommandResult BoundedCommandExecutor::run(const QString& program, const QStringList& arguments) {
    const QDeadlineTimer deadline(timeout_);
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.setInputChannelMode(QProcess::ManagedInputChannel);
    process.start(QIODevice::ReadOnly);
    if (!process.waitForStarted(int(deadline.remainingTime())))
        throw SystemStateFailure(program, process.errorString());
    // waitForFinished services both pipes until the child has exited.
    if (!process.waitForFinished(int(deadline.remainingTime()))) {
        process.kill();
        process.waitForFinished(-1);
        throw SystemStateFailure(
            program, QStringLiteral("did not finish within %1 ms and was stopped").arg(timeout_.count()));
    }

    CommandResult result;
    // A child killed by a signal has no exit code of its own; it must never look like success.
    result.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.output = QString::fromUtf8(process.readAllStandardOutput());
    result.error = QString::fromUtf8(process.readAllStandardError());
    return result;
}

} // namespace zorvik
