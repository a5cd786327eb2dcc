// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/CommandExecuting.h"

#include <chrono>

namespace zorvik {

// Starts the program at its absolute path with its arguments, without a shell and with the
// environment unchanged, and awaits it for at most `timeout` (runProgram): a hung tool must not keep
// a switch waiting. A program still running then is killed and reaped, and the run fails with the
// program's path as the operation. Both pipes are read while it runs.
class BoundedCommandExecutor final : public CommandExecuting {
public:
    explicit BoundedCommandExecutor(std::chrono::milliseconds timeout = std::chrono::seconds(10));

    QCoro::Task<CommandResult> run(QString program, QStringList arguments) override;

private:
    std::chrono::milliseconds timeout_;
};

} // namespace zorvik
