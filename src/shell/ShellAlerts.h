// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/StateStore.h"
#include "shell/ShellPlatform.h"

#include <QCoroTask>
#include <QString>

#include <optional>

namespace zorvik {

// The one way failures reach the person at the screen: alerts in the user's words, with the
// service names, paths and diagnostics they leave out written to the log (see plainWords), each
// detail logged once. Main thread only.
class ShellAlerts {
public:
    ShellAlerts(ShellPlatform& platform, const StateStore& store) : platform_(platform), store_(store) {}

    // The acknowledging button.
    static QString okButton();

    // A failure's text as the banner and the alerts show it.
    QString forUser(const QString& detail) const;
    // Callers that only tell the user something let the task run on by itself; the alert stays up
    // while the shell goes on.
    QCoro::Task<int> run(Alert alert);
    // Brings Zorvik forward with an alert about a failure, its detail logged.
    void presentError(const QString& message, const QString& detail);
    // Logs a failure's details as "Zorvik operation error: %@", not twice in a row.
    void logError(const QString& detail);
    // Logs the store's failure when it is not `before` and the banner leaves part of it out.
    void logNewError(const std::optional<QString>& before);

private:
    ShellPlatform& platform_;
    const StateStore& store_;
    QString lastLoggedError_;
};

} // namespace zorvik
