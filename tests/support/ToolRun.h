// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Runs a command-line tool to its end, for a test that checks from another process what the code
// under test left behind. A tool that is not installed comes back as an error to fail on, never a
// skip.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

namespace zorvik::testing {

struct ToolRun {
    bool ran = false;
    int exitCode = -1;
    QString output; // standard output, trimmed
    QString errors; // standard error, or why the tool did not run
};

inline ToolRun runTool(const QString& program, const QStringList& arguments,
                       const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment()) {
    ToolRun run;
    const QString executable =
        QDir::isAbsolutePath(program) ? program : QStandardPaths::findExecutable(program);
    if (executable.isEmpty() || !QFile::exists(executable)) {
        run.errors = QStringLiteral("%1 is not installed (scripts/bootstrap installs it)").arg(program);
        return run;
    }
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(executable, arguments);
    if (!process.waitForFinished(30000)) {
        run.errors = QStringLiteral("%1 did not finish: %2").arg(program, process.errorString());
        process.kill();
        process.waitForFinished(3000);
        return run;
    }
    run.ran = process.exitStatus() == QProcess::NormalExit;
    run.exitCode = process.exitCode();
    run.output = QString::fromUtf8(process.readAllStandardOutput()).trimmed();
    run.errors = QString::fromUtf8(process.readAllStandardError()).trimmed();
    return run;
}

} // namespace zorvik::testing
