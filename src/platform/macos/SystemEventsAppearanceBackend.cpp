// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/macos/SystemEventsAppearanceBackend.h"

#include "core/SystemStateFailure.h"

namespace zorvik {

namespace {
const QString operation = QStringLiteral("Change macOS appearance through System Events");
const QString unknownError = QStringLiteral("Unknown AppleScript error");
} // namespace

SystemEventsAppearanceBackend::SystemEventsAppearanceBackend(std::unique_ptr<CommandExecuting> commands)
    : commands_(std::move(commands)) {}

QString SystemEventsAppearanceBackend::runScript(const QString& source) {
    CommandResult result;
    try {
        result = commands_->run(QStringLiteral("/usr/bin/osascript"), {QStringLiteral("-e"), source});
    } catch (const SystemStateFailure&) {
        // The script could not even be started.
        throw SystemStateFailure(operation, unknownError);
    }
    if (result.status != 0) {
        const QString message = result.error.trimmed();
        throw SystemStateFailure(operation, message.isEmpty() ? unknownError : message);
    }
    return result.output;
}

AppearanceChoice SystemEventsAppearanceBackend::currentAppearance() {
    const QString answer =
        runScript(QStringLiteral(
                      "tell application \"System Events\" to tell appearance preferences to get dark mode"))
            .trimmed();
    if (answer == QLatin1String("true"))
        return AppearanceChoice::dark;
    if (answer == QLatin1String("false"))
        return AppearanceChoice::light;
    throw SystemStateFailure(operation, QStringLiteral("Unexpected dark mode value: ") + answer);
}

void SystemEventsAppearanceBackend::setAppearance(AppearanceChoice choice) {
    runScript(QStringLiteral(
                  "tell application \"System Events\" to tell appearance preferences to set dark mode to ") +
              (choice == AppearanceChoice::dark ? QStringLiteral("true") : QStringLiteral("false")));
}

} // namespace zorvik
