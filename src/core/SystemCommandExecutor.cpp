// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/SystemCommandExecutor.h"

#include "core/SystemStateFailure.h"

#include <QProcess>

namespace zorvik {

CommandResult SystemCommandExecutor::run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.setInputChannelMode(QProcess::ManagedInputChannel);
    process.start(QIODevice::ReadOnly);
    if (!process.waitForStarted(-1))
        throw SystemStateFailure(program, process.errorString());
    // waitForFinished services both pipes until the child has exited.
    process.waitForFinished(-1);

    CommandResult result;
    // A child killed by a signal has no exit code of its own; it must never look like success.
    result.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.output = QString::fromUtf8(process.readAllStandardOutput());
    result.error = QString::fromUtf8(process.readAllStandardError());
    return result;
}

} // namespace zorvik
