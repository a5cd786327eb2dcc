// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/CommandExecuting.h"

namespace zorvik {

// Starts the program at its absolute path with its arguments, without a shell and with the
// environment unchanged, and waits for it. Both pipes are drained while it runs, so a child that
// writes a lot to either never blocks.
class SystemCommandExecutor final : public CommandExecuting {
public:
    CommandResult run(const QString& program, const QStringList& arguments) override;
};

} // namespace zorvik
