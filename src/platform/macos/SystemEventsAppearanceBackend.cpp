// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/macos/SystemEventsAppearanceBackend.h"

#include "core/SystemStateFailure.h"

namespace zorvik {

namespace {
// Every failure here carries this operation name; unknownError is used when there is no text from
// osascript to report.
const QString operation = QStringLiteral("Change macOS appearance through System Events");
const QString unknownError = QStringLiteral("Unknown AppleScript error");
} // namespace

SystemEventsAppearanceBackend::SystemEventsAppearanceBackend(std::unique_ptr<CommandExecuting> commands)
    : commands_(std::move(commands)) {}

// Runs one AppleScript line through `osascript -e` and returns its standard output for the caller
// to parse.
QCoro::Task<QString> SystemEventsAppearanceBackend::runScript(QString source) {
    CommandResult result;
    bool started = true;
    try {
        QStringList arguments{QStringLiteral("-e"), source};
        const QString tool = QStringLiteral("/usr/bin/osascript");
        result = co_await commands_->run(tool, std::move(arguments));
    } catch (const SystemStateFailure&) {
        started = false;
    }
    // The script could not even be started.
    if (!started)
        throw SystemStateFailure(operation, unknownError);
    // Errors come from standard error, trimmed; an empty one falls back to unknownError.
    if (result.status != 0) {
        const QString message = result.error.trimmed();
        throw SystemStateFailure(operation, message.isEmpty() ? unknownError : message);
    }
    co_return result.output;
}

// The script prints true or false followed by a newline, which is why the output is trimmed before
// comparing.
QCoro::Task<AppearanceChoice> SystemEventsAppearanceBackend::currentAppearance() {
    const QString script =
        QStringLiteral("tell application \"System Events\" to tell appearance preferences to get dark mode");
    const QString output = co_await runScript(script);
    const QString answer = output.trimmed();
    if (answer == QLatin1String("true"))
        co_return AppearanceChoice::dark;
    if (answer == QLatin1String("false"))
        co_return AppearanceChoice::light;
    // Any other answer fails, quoting the trimmed text.
    throw SystemStateFailure(operation, QStringLiteral("Unexpected dark mode value: ") + answer);
}

// Only the literal "true" or "false" is appended to the fixed script, so nothing else is ever
// passed to osascript.
QCoro::Task<> SystemEventsAppearanceBackend::setAppearance(AppearanceChoice choice) {
    const QString script =
        QStringLiteral(
            "tell application \"System Events\" to tell appearance preferences to set dark mode to ") +
        (choice == AppearanceChoice::dark ? QStringLiteral("true") : QStringLiteral("false"));
    // The output is ignored; success means only that osascript exited with status 0.
    co_await runScript(script);
}

} // namespace zorvik
