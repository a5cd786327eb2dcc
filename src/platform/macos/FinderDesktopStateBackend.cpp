// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/macos/FinderDesktopStateBackend.h"

#include "core/SystemStateFailure.h"

namespace zorvik {

namespace {

// Absolute paths, so running the tools does not depend on PATH.
const QString defaultsTool = QStringLiteral("/usr/bin/defaults");
const QString killallTool = QStringLiteral("/usr/bin/killall");
// The preference domain and key that decide whether Finder draws desktop icons.
const QString finderDomain = QStringLiteral("com.apple.finder");
const QString desktopKey = QStringLiteral("CreateDesktop");

// What a failed tool said: its standard error, or its standard output when that is all there is.
QString detailOf(const CommandResult& result) {
    // A tool that failed but wrote only to standard output still yields that text instead of an
    // empty detail.
    return result.error.isEmpty() ? result.output : result.error;
}

} // namespace

FinderDesktopStateBackend::FinderDesktopStateBackend(std::unique_ptr<CommandExecuting> commands)
    : commands_(std::move(commands)) {}

// Runs `defaults read com.apple.finder CreateDesktop` and maps the printed value to a bool.
QCoro::Task<bool> FinderDesktopStateBackend::desktopIconsAreVisible() {
    const QString operation = QStringLiteral("Read Finder desktop visibility");
    QStringList arguments{QStringLiteral("read"), finderDomain, desktopKey};
    const CommandResult result = co_await commands_->run(defaultsTool, std::move(arguments));
    if (result.status != 0) {
        // A key that was never written means Finder's default: icons shown.
        if (result.error.contains(QLatin1String("does not exist"), Qt::CaseInsensitive))
            co_return true;
        // Any other nonzero status fails with the tool's own text.
        throw SystemStateFailure(operation, detailOf(result));
    }
    // Trimming drops the trailing newline, and lowering lets "TRUE" or "False" match as well.
    const QString value = result.output.trimmed().toLower();
    if (value == QLatin1String("1") || value == QLatin1String("true"))
        co_return true;
    if (value == QLatin1String("0") || value == QLatin1String("false"))
        co_return false;
    // Any other value, such as "yes" or an empty line, is not guessed at and fails with the raw
    // output.
    throw SystemStateFailure(operation, QStringLiteral("Unexpected CreateDesktop value: ") + result.output);
}

// Writes the key as a real boolean, then restarts Finder so that it picks up the new value. The
// write comes first, so Finder always rereads the updated key.
QCoro::Task<> FinderDesktopStateBackend::setDesktopIconsVisible(bool visible) {
    QStringList writeArguments{QStringLiteral("write"), finderDomain, desktopKey, QStringLiteral("-bool"),
                               visible ? QStringLiteral("true") : QStringLiteral("false")};
    const CommandResult written = co_await commands_->run(defaultsTool, std::move(writeArguments));
    if (written.status != 0)
        throw SystemStateFailure(QStringLiteral("Set Finder desktop visibility"), detailOf(written));

    // Ending Finder makes it read the new value when it starts again.
    QStringList killArguments{QStringLiteral("Finder")};
    const CommandResult restarted = co_await commands_->run(killallTool, std::move(killArguments));
    if (restarted.status == 0)
        co_return;
    // Finder not running reads the preference when it next starts.
    if (restarted.error.contains(QLatin1String("no matching processes"), Qt::CaseInsensitive))
        co_return;
    // Any other killall failure means the value is stored but not yet applied.
    throw SystemStateFailure(QStringLiteral("Apply Finder desktop visibility"), detailOf(restarted));
}

} // namespace zorvik
