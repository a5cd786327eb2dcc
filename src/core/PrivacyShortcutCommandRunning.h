// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <cstdint>

namespace zorvik {

// What one finished run of the shortcuts tool returned: its exit status and its standard output,
// decoded as UTF-8 with invalid sequences replaced.
struct PrivacyShortcutCommandResult {
    std::int32_t status = 0;
    QString output;
    bool operator==(const PrivacyShortcutCommandResult&) const = default;
};

// Runs the shortcuts tool. run() suspends the caller until the tool ended or was stopped; the
// main thread keeps running meanwhile. It throws a Failure when the argument list is not an allowed
// one, when the tool cannot be started, and whenever the run gives no evidence of its outcome
// (time-out, interruption, unreadable output).
class PrivacyShortcutCommandRunning {
public:
    virtual ~PrivacyShortcutCommandRunning() = default;
    virtual QCoro::Task<PrivacyShortcutCommandResult> run(QStringList arguments) = 0;
};

} // namespace zorvik
