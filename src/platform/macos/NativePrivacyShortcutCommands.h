// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/PrivacyShortcutCommandRunning.h"

#include <QString>
#include <QStringView>
#include <QUuid>

#include <chrono>
#include <optional>

namespace zorvik {

// How long a run of the shortcuts tool may take: the tool gets SIGTERM after runLimit and SIGKILL
// terminationGrace later; after it ended, its output must be read to the end within drainLimit.
struct PrivacyShortcutTiming {
    std::chrono::milliseconds runLimit{8000};
    std::chrono::milliseconds terminationGrace{500};
    std::chrono::milliseconds drainLimit{500};
};

// Runs the shortcuts tool for the privacy break, and nothing else: the argument list must be
// "list --show-identifiers" or "run <identifier>" with a UUID identifier, checked before any
// process starts. The tool's standard output is read on the main thread as it arrives, in chunks of
// 4,096 bytes, and kept up to 1 MiB; anything beyond is read and dropped so the tool never blocks
// on a full pipe, and makes the run fail. Standard error and standard input are the null device.
//
// A run that gives no evidence of its outcome fails: no end within the time limit (the tool gets
// SIGTERM, then SIGKILL after the grace time), an end by a signal, output that was too large or
// not drained within the drain time after the tool ended.
//
// run() suspends its caller for up to about runLimit + 2 × terminationGrace (or runLimit +
// drainLimit) and never blocks the thread. The run copies what it needs, so the runner may go away
// while a run is under way. A tool that not even SIGKILL ended in time is left to end by itself;
// it is reaped then.
class NativePrivacyShortcutCommands final : public PrivacyShortcutCommandRunning {
public:
    using Timing = PrivacyShortcutTiming;

    static inline const QString defaultExecutable = QStringLiteral("/usr/bin/shortcuts");
    static constexpr qsizetype chunkSize = 4096;
    static constexpr qsizetype outputCap = 1024 * 1024;

    NativePrivacyShortcutCommands() : NativePrivacyShortcutCommands(defaultExecutable) {}
    explicit NativePrivacyShortcutCommands(QString executable, Timing timing = {});

    QCoro::Task<PrivacyShortcutCommandResult> run(QStringList arguments) override;

    static bool isAllowed(const QStringList& arguments);
    // A shortcut identifier: exactly the 36-character hyphenated UUID text, in either case.
    static std::optional<QUuid> parseIdentifier(QStringView text);

private:
    QString executable_;
    Timing timing_;
};

} // namespace zorvik
