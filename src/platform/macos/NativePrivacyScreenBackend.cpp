// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/macos/NativePrivacyScreenBackend.h"

#include "platform/macos/NativePrivacyShortcutCommands.h"

#include "core/PrivacyBreakFailure.h"

#include <QOperatingSystemVersion>

namespace zorvik {

namespace {

// User-facing messages, one for each way requestLock() can fail before the lock is run.
const QString systemTooOld =
    QStringLiteral("透過 Apple 捷徑鎖定螢幕需要 macOS 13.3 以上版本，請改用 Apple 選單的「鎖定螢幕」");
const QString listingFailed =
    QStringLiteral("無法讀取 Apple 捷徑，Zorvik 沒有送出鎖定要求，請改用 Apple 選單的「鎖定螢幕」");
const QString noUniqueShortcut =
    QStringLiteral("找不到唯一的 Zorvik Privacy Break Lock 捷徑，請確認只保留一個同名捷徑，而且裡面只有 "
                   "Apple 的「鎖定螢幕」動作");

// The tool's exit code is inserted at %1 of the message.
QString runFailed(std::int32_t status) {
    return QStringLiteral("Apple 捷徑鎖定要求失敗（結束碼 %1），目前無法確認螢幕是否已鎖定，Zorvik "
                          "會還原自己暫時變更的電源狀態")
        .arg(status);
}

} // namespace

NativePrivacyScreenBackend::NativePrivacyScreenBackend(
    std::shared_ptr<PrivacyShortcutCommandRunning> commands, std::function<bool()> shortcutsCanLock)
    : commands_(std::move(commands)), shortcutsCanLock_(std::move(shortcutsCanLock)) {}

// The listing has one line per shortcut. Only lines naming this shortcut with a parenthesised
// identifier count, for example "Zorvik Privacy Break Lock (<UUID>)".
QStringList NativePrivacyScreenBackend::lockShortcutIdentifiers(const QString& listing) {
    const QString prefix = shortcutName + QStringLiteral(" (");
    QStringList identifiers;
    for (const QString& line : listing.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        // A shortcut such as "Zorvik Privacy Break Lock 2 (…)" fails this test, because the prefix
        // ends in " (" right after the name.
        if (!line.startsWith(prefix) || !line.endsWith(QLatin1Char(')')))
            continue;
        // This takes the text between the prefix and the closing parenthesis. With the
        // 27-character prefix and a 64-character line, that is sliced(27, 64 - 27 - 1 = 36),
        // exactly one UUID.
        const QStringView inner = QStringView(line).sliced(prefix.size(), line.size() - prefix.size() - 1);
        // parseIdentifier rejects anything other than the 36-character hyphenated form, so a line
        // with extra text inside the parentheses is skipped. Upper-casing gives one spelling for
        // any given UUID.
        if (const std::optional<QUuid> identifier = NativePrivacyShortcutCommands::parseIdentifier(inner))
            identifiers << identifier->toString(QUuid::WithoutBraces).toUpper();
    }
    return identifiers;
}

// Compares the running system's version with 13.3; this is the default check passed to the
// constructor.
bool NativePrivacyScreenBackend::systemShortcutsCanLock() {
    return QOperatingSystemVersion::current() >=
           QOperatingSystemVersion(QOperatingSystemVersion::MacOS, 13, 3);
}

QCoro::Task<> NativePrivacyScreenBackend::requestLock() {
    // Checked before any tool runs, so an old system gets its own message instead of a listing or
    // run failure.
    if (!shortcutsCanLock_())
        throw PrivacyBreakFailure(systemTooOld);
    // The request keeps its own reference to the runner: it touches nothing of the backend after it
    // first suspends, so the backend may go away meanwhile.
    const std::shared_ptr<PrivacyShortcutCommandRunning> commands = commands_;
    const QStringList listArguments{QStringLiteral("list"), QStringLiteral("--show-identifiers")};
    // The listing comes first; a nonzero status means no lock request was sent at all.
    const PrivacyShortcutCommandResult listing = co_await commands->run(listArguments);
    if (listing.status != 0)
        throw PrivacyBreakFailure(listingFailed);
    const QStringList identifiers = lockShortcutIdentifiers(listing.output);
    // Both no match and several matches refuse, so a lock never runs a shortcut picked among
    // several of the same name.
    if (identifiers.size() != 1)
        throw PrivacyBreakFailure(noUniqueShortcut);
    // Running by identifier rather than by name runs exactly the shortcut found in the listing.
    const QStringList runArguments{QStringLiteral("run"), identifiers.front()};
    const PrivacyShortcutCommandResult run = co_await commands->run(runArguments);
    // A nonzero status leaves it unknown whether the screen locked.
    if (run.status != 0)
        throw PrivacyBreakFailure(runFailed(run.status));
}

} // namespace zorvik
