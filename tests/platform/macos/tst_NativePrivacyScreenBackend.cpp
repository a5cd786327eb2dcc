// SPDX-License-Identifier: GPL-3.0-or-later
// The shortcut lock request: finding the one lock shortcut in the tool's listing and running it,
// with a scripted runner, and once end to end through the real runner and a stand-in tool.

#include "FakeToolScript.h"
#include "TaskFailure.h"

#include "platform/macos/NativePrivacyScreenBackend.h"
#include "platform/macos/NativePrivacyShortcutCommands.h"

#include "core/Failure.h"
#include "core/PrivacyBreakFailure.h"

#include <QCoroTask>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <memory>
#include <optional>

using namespace zorvik;
using namespace std::chrono_literals;

namespace {

// Each expected failure text is compared exactly with the description the backend produces, so any
// change to the backend's wording must be copied here.
const QString systemTooOld =
    QStringLiteral("透過 Apple 捷徑鎖定螢幕需要 macOS 13.3 以上版本，請改用 Apple 選單的「鎖定螢幕」");
const QString listingFailed =
    QStringLiteral("無法讀取 Apple 捷徑，Zorvik 沒有送出鎖定要求，請改用 Apple 選單的「鎖定螢幕」");
const QString noUniqueShortcut =
    QStringLiteral("找不到唯一的 Zorvik Privacy Break Lock 捷徑，請確認只保留一個同名捷徑，而且裡面只有 "
                   "Apple 的「鎖定螢幕」動作");
const QString runnerTimedOut = QStringLiteral(
    "Apple 捷徑要求逾時，目前無法確認螢幕是否已鎖定，Zorvik 會還原自己的電源狀態，而且不會自動重試");

// The exit status fills %1, so the "run exits 1" and "run exits 255" rows each expect their own
// text.
QString runFailed(int status) {
    return QStringLiteral("Apple 捷徑鎖定要求失敗（結束碼 %1），目前無法確認螢幕是否已鎖定，Zorvik "
                          "會還原自己暫時變更的電源狀態")
        .arg(status);
}

// Two fixed identifiers in the form the listing parser accepts. `upper` is already upper case, so
// a row can list it in lower case and still expect this exact string to be run.
const QString upper = QStringLiteral("E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
const QString other = QStringLiteral("0B5C7A61-3F0C-4B8E-9D7A-2D0C4E9B1A77");

// A runner that answers the listing and the run from a script and records every call.
class ScriptedCommands final : public PrivacyShortcutCommandRunning {
public:
    PrivacyShortcutCommandResult listing{0, {}};
    int runStatus = 0;
    // When set, the runner itself throws on the listing instead of returning a result, as a
    // timed-out runner does.
    std::optional<QString> listingFailure; // thrown by the runner itself
    QStringList calls;                     // each call's arguments, joined by spaces

    // The call is recorded before any answer or throw, so a listing that throws still counts as
    // one call. Every command other than list answers with `runStatus` and empty output.
    QCoro::Task<PrivacyShortcutCommandResult> run(QStringList arguments) override {
        calls << arguments.join(QLatin1Char(' '));
        if (arguments.value(0) == QLatin1String("list")) {
            if (listingFailure)
                throw PrivacyBreakFailure(*listingFailure);
            co_return listing;
        }
        co_return PrivacyShortcutCommandResult{runStatus, {}};
    }
};

// The request's failure text, or an empty string when it completed.
QString request(NativePrivacyScreenBackend& backend) {
    // An empty string stands for a completed request, which lets rows with no failure compare
    // against QString().
    return testing::failureOf(backend.requestLock()).value_or(QString());
}

// Fixes the answer of the system check, so the "system too old" row runs on any machine.
std::function<bool()> canLock(bool value) {
    return [value] { return value; };
}

} // namespace

class NativePrivacyScreenBackendTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // A line matches only if it is exactly the name, one space, then a parenthesized bare UUID
    // ending the line. A lower-case UUID is run in upper case, and a non-UUID in parentheses is
    // skipped. Zero matches, or two, give noUniqueShortcut.
    void runsTheOneLockShortcutOfTheListing_data() {
        QTest::addColumn<QString>("listing");
        QTest::addColumn<QString>("runs"); // the identifier run, or empty
        QTest::addColumn<QString>("failure");

        const QString lock = QStringLiteral("Zorvik Privacy Break Lock (%1)\n");
        QTest::newRow("among others") << QStringLiteral("Morning (%1)\n").arg(other) + lock.arg(upper) +
                                             QStringLiteral("Lock screen (%1)\n").arg(other)
                                      << upper << QString();
        QTest::newRow("lower-case UUID, run in upper case")
            << lock.arg(upper.toLower()) << upper << QString();
        // chopped(1) drops the last line feed, so the lock line ends the output with no
        // terminator.
        QTest::newRow("no final line feed, blank lines")
            << QStringLiteral("\n\n") + lock.arg(upper).chopped(1) << upper << QString();
        QTest::newRow("a non-UUID in parentheses is ignored")
            << lock.arg(QStringLiteral("not-a-uuid")) + lock.arg(upper) << upper << QString();
        QTest::newRow("two with the name")
            << lock.arg(upper) + lock.arg(other) << QString() << noUniqueShortcut;
        QTest::newRow("the name with a suffix")
            << QStringLiteral("Zorvik Privacy Break Lock 2 (%1)\n").arg(upper) << QString()
            << noUniqueShortcut;
        QTest::newRow("the name without a space")
            << QStringLiteral("Zorvik Privacy Break Lock(%1)\n").arg(upper) << QString() << noUniqueShortcut;
        QTest::newRow("a braced UUID")
            << lock.arg(QLatin1Char('{') + upper + QLatin1Char('}')) << QString() << noUniqueShortcut;
        QTest::newRow("trailing text")
            << lock.arg(upper).chopped(1) + QStringLiteral(" \n") << QString() << noUniqueShortcut;
        QTest::newRow("no shortcuts") << QString() << QString() << noUniqueShortcut;
    }

    // The call list is compared exactly. The listing always comes first with --show-identifiers,
    // and a run follows only when one shortcut matched.
    void runsTheOneLockShortcutOfTheListing() {
        QFETCH(QString, listing);
        QFETCH(QString, runs);
        QFETCH(QString, failure);
        auto commands = std::make_shared<ScriptedCommands>();
        commands->listing.output = listing;
        NativePrivacyScreenBackend backend(commands, canLock(true));

        QCOMPARE(request(backend), failure);
        QStringList expected{QStringLiteral("list --show-identifiers")};
        if (!runs.isEmpty())
            expected << QStringLiteral("run ") + runs;
        QCOMPARE(commands->calls, expected);
    }

    // The calls column shows where the request stopped. 0 means the system check refused it. 1
    // means the listing failed, either by its status or by a runner throw. 2 means the run
    // happened and its exit code decided the failure.
    void failuresStopTheRequest_data() {
        QTest::addColumn<bool>("systemCanLock");
        QTest::addColumn<int>("listingStatus");
        QTest::addColumn<QString>("runnerFailure");
        QTest::addColumn<int>("runStatus");
        QTest::addColumn<int>("calls");
        QTest::addColumn<QString>("failure");
        QTest::newRow("system too old") << false << 0 << QString() << 0 << 0 << systemTooOld;
        QTest::newRow("listing fails") << true << 1 << QString() << 0 << 1 << listingFailed;
        QTest::newRow("runner fails") << true << 0 << runnerTimedOut << 0 << 1 << runnerTimedOut;
        QTest::newRow("run exits 1") << true << 0 << QString() << 1 << 2 << runFailed(1);
        QTest::newRow("run exits 255") << true << 0 << QString() << 255 << 2 << runFailed(255);
    }

    void failuresStopTheRequest() {
        QFETCH(bool, systemCanLock);
        QFETCH(int, listingStatus);
        QFETCH(QString, runnerFailure);
        QFETCH(int, runStatus);
        QFETCH(int, calls);
        QFETCH(QString, failure);
        auto commands = std::make_shared<ScriptedCommands>();
        // The listing always holds exactly one lock line, so only the row's injected failure can
        // stop the request.
        commands->listing = {listingStatus, QStringLiteral("Zorvik Privacy Break Lock (%1)\n").arg(upper)};
        if (!runnerFailure.isEmpty())
            commands->listingFailure = runnerFailure;
        commands->runStatus = runStatus;
        NativePrivacyScreenBackend backend(commands, canLock(systemCanLock));

        QCOMPARE(request(backend), failure);
        QCOMPARE(commands->calls.size(), calls);
    }

    // The main thread's event loop keeps running while the tool runs: a heartbeat every 10 ms goes
    // on through a listing that takes 300 ms.
    void theMainThreadRunsOnWhileTheToolRuns() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // The fake tool sleeps 300 ms on every call, listing and run alike. It prints the lock
        // line only for list and exits 0 either way.
        const QString tool = testing::writeFakeTool(
            QDir(dir.path()), QStringLiteral("shortcuts"),
            QStringLiteral("sleep 0.3; [ \"$1\" = list ] && echo 'Zorvik Privacy Break Lock (%1)'; exit 0")
                .arg(upper));
        QVERIFY(!tool.isEmpty());
        NativePrivacyScreenBackend backend(std::make_shared<NativePrivacyShortcutCommands>(tool),
                                           canLock(true));
        int beats = 0;
        QTimer heartbeat;
        QObject::connect(&heartbeat, &QTimer::timeout, [&beats] { ++beats; });
        // At one beat per 10 ms, the 300 ms listing alone allows about 30 beats. Reaching 30 shows
        // the timer kept firing while the request waited, which a blocking wait on the main thread
        // would not allow.
        heartbeat.start(10);

        QCOMPARE(request(backend), QString());
        QVERIFY2(beats >= 30, qPrintable(QString::number(beats)));
    }

    void locksEndToEndThroughTheTool_data() {
        QTest::addColumn<int>("runExit");
        QTest::addColumn<QString>("failure");
        QTest::newRow("run succeeds") << 0 << QString();
        QTest::newRow("run fails") << 1 << runFailed(1);
    }

    // Runs the real runner against a fake tool. The listing names the lock shortcut in lower case
    // among others. A run appends its arguments to the log and exits with the row's code.
    void locksEndToEndThroughTheTool() {
        QFETCH(int, runExit);
        QFETCH(QString, failure);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString log = dir.filePath(QStringLiteral("runs"));
        // The first `.arg` fills %1 to %3 with strings, and the second fills %4 with the exit
        // code.
        const QString tool = testing::writeFakeTool(
            QDir(dir.path()), QStringLiteral("shortcuts"),
            QStringLiteral("if [ \"$1\" = list ]; then\n"
                           "  printf 'Notes (%1)\\nZorvik Privacy Break Lock (%2)\\n'\n"
                           "  exit 0\n"
                           "fi\n"
                           "echo \"$@\" >> '%3'\n"
                           "exit %4")
                .arg(other, upper.toLower(), log)
                .arg(runExit));
        QVERIFY(!tool.isEmpty());
        NativePrivacyScreenBackend backend(std::make_shared<NativePrivacyShortcutCommands>(tool),
                                           canLock(true));

        QCOMPARE(request(backend), failure);
        QFile runs(log);
        QVERIFY(runs.open(QIODevice::ReadOnly));
        // Exactly one logged line in both rows shows that the identifier was run in upper case and
        // that a failing run is not retried.
        QCOMPARE(QString::fromUtf8(runs.readAll()), QStringLiteral("run ") + upper + QLatin1Char('\n'));
    }
};

QTEST_GUILESS_MAIN(NativePrivacyScreenBackendTest)
#include "tst_NativePrivacyScreenBackend.moc"
