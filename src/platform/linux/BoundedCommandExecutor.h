// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/CommandExecuting.h"

#include <chrono>

namespace zorvik {

// Starts the program at its absolute path with its arguments, without a shell and with the
// environment unchanged, and waits for it at most `timeout`: the calls that use it block the main
// thread, so a hung tool must not freeze Zorvik. A program still running then is killed and reaped,
// and the call fails with the program's path as the operation. Both pipes are drained while it runs.
class BoundedCommandExecutor final : public CommandExecuting {
public:
    explicit BoundedCommandExecutor(std::chrono::milliseconds timeout = std::chrono::seconds(10));

    CommandResult run(const QString& program, const QStringList& arguments) override;

private:
    std::chrono::milliseconds timeout_;
};

} // namespace zorvik
