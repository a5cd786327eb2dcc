// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/CommandExecuting.h"

#include <chrono>
#include <optional>

namespace zorvik {

// Starts the program at its absolute path with its arguments, without a shell and with the
// environment unchanged, and suspends the caller until it has ended; the main thread keeps running
// meanwhile and both pipes are read as the output arrives, so a child that writes a lot to either
// never blocks. With a `limit`, a program still running then is killed and reaped, and the run fails
// with the program's path as the operation. A program that cannot be started fails the same way,
// with the system's reason.
QCoro::Task<CommandResult> runProgram(QString program, QStringList arguments,
                                      std::optional<std::chrono::milliseconds> limit);

// runProgram() without a limit: the program takes as long as it takes.
class SystemCommandExecutor final : public CommandExecuting {
public:
    QCoro::Task<CommandResult> run(QString program, QStringList arguments) override;
};

} // namespace zorvik
