// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <cstdint>

namespace zorvik {

// What one finished process returned. Output texts are UTF-8 with invalid sequences replaced.
struct CommandResult {
    std::int32_t status = 0;
    QString output;
    QString error;
    bool operator==(const CommandResult&) const = default;
};

// Starts programs. run() is a task that suspends its caller until the program has ended (the main
// thread keeps running meanwhile) and throws SystemStateFailure only when the program cannot be
// started or did not end in time; a non-zero exit status is an ordinary result. The run copies
// what it needs, so the executor may go away while a run is under way.
class CommandExecuting {
public:
    virtual ~CommandExecuting() = default;
    virtual QCoro::Task<CommandResult> run(QString program, QStringList arguments) = 0;
};

} // namespace zorvik
