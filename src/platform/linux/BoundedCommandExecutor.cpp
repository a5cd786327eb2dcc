// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/BoundedCommandExecutor.h"

#include "core/SystemCommandExecutor.h"

namespace zorvik {

BoundedCommandExecutor::BoundedCommandExecutor(std::chrono::milliseconds timeout) : timeout_(timeout) {}

QCoro::Task<CommandResult> BoundedCommandExecutor::run(QString program, QStringList arguments) {
    // Each run passes runProgram the same timeout given at construction, ten seconds by default,
    // and runProgram does the starting, bounding and killing.
    return runProgram(std::move(program), std::move(arguments), timeout_);
}

} // namespace zorvik
