// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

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

// Starts programs. run() throws SystemStateFailure only when the program cannot be started; a
// non-zero exit status is an ordinary result.
class CommandExecuting {
public:
    virtual ~CommandExecuting() = default;
    virtual CommandResult run(const QString& program, const QStringList& arguments) = 0;
};

} // namespace zorvik
