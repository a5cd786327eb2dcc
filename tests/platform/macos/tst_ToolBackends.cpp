// SPDX-License-Identifier: GPL-3.0-or-later
#include "AwaitTask.h"
#include "FakeSystemStateBackends.h"
#include "core/LowPowerFailure.h"
#include "platform/macos/FinderDesktopStateBackend.h"
#include "platform/macos/NativeLowPowerReadOnlyBackend.h"
#include "platform/macos/SystemEventsAppearanceBackend.h"

#include <QTest>

using namespace zorvik;
using namespace zorvik::testing;

namespace {
// Backends are checked only through these exact command lines: the fake executor answers a call by
// looking up its whole command line in Script::results, and records it in Script::calls.
const QString readLine = QStringLiteral("/usr/bin/defaults read com.apple.finder CreateDesktop");
const QString writeFalse =
    QStringLiteral("/usr/bin/defaults write com.apple.finder CreateDesktop -bool false");
const QString writeTrue = QStringLiteral("/usr/bin/defaults write com.apple.finder CreateDesktop -bool true");
// The backend runs this only after a successful write, so that Finder restarts and applies the new
// CreateDesktop value.
const QString killLine = QStringLiteral("/usr/bin/killall Finder");
const QString getDark = QStringLiteral("/usr/bin/osascript -e tell application \"System Events\" to tell "
                                       "appearance preferences to get dark mode");
// The setter appends "true" or "false" to this prefix, so the test builds both full lines from it.
const QString setDarkPrefix = QStringLiteral("/usr/bin/osascript -e tell application \"System Events\" to "
                                             "tell appearance preferences to set dark mode to ");
const QString pmsetLine = QStringLiteral("/usr/bin/pmset -g batt");
} // namespace

// Each test hands a Script to a FakeCommandExecutor inside a backend, then reads script.calls and
// changes script.results or script.unstartable afterwards. It relies on the backend seeing those
// later changes and on calls listing the command lines in the order they were run.
class TestToolBackends : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void readFinderVisibility_data() {
        // CommandResult is built here as {exit status, stdout, stderr}: compare the stderr and
        // stdout rows below.
        QTest::addColumn<CommandResult>("result");
        QTest::addColumn<QString>("expected"); // "1", "0", or the failure's text form

        QTest::newRow("1") << CommandResult{0, QStringLiteral("1\n"), {}} << "1";
        QTest::newRow("0") << CommandResult{0, QStringLiteral("0\n"), {}} << "0";
        // The value is trimmed and matched without regard to case, so "  TRUE \n" reads as
        // visible.
        QTest::newRow("TRUE") << CommandResult{0, QStringLiteral("  TRUE \n"), {}} << "1";
        QTest::newRow("false") << CommandResult{0, QStringLiteral("false"), {}} << "0";
        // An unknown value fails, and the description keeps the raw stdout, trailing newline
        // included.
        QTest::newRow("yes is not a value")
            << CommandResult{0, QStringLiteral("yes\n"), {}}
            << "Read Finder desktop visibility failed: Unexpected CreateDesktop value: yes\n";
        // An exit status of 1 with this "Does Not Exist" stderr means the key was never written,
        // which counts as the default of icons shown rather than as a failure.
        QTest::newRow("never written means shown")
            << CommandResult{1,
                             {},
                             QStringLiteral("The domain/default pair of (com.apple.finder, CreateDesktop) "
                                            "Does Not Exist\n")}
            << "1";
        // On failure stderr is reported, not stdout; the next row shows stdout is used only when
        // stderr is empty.
        QTest::newRow("other failure reports stderr")
            << CommandResult{1, QStringLiteral("out"), QStringLiteral("permission denied")}
            << "Read Finder desktop visibility failed: permission denied";
        QTest::newRow("empty stderr reports stdout") << CommandResult{1, QStringLiteral("out text"), {}}
                                                     << "Read Finder desktop visibility failed: out text";
    }

    // A bool result becomes "1" or "0" and a failure becomes its description, so one expected
    // column covers both outcomes.
    void readFinderVisibility() {
        QFETCH(CommandResult, result);
        QFETCH(QString, expected);
        FakeCommandExecutor::Script script;
        script.results[readLine] = result;
        FinderDesktopStateBackend backend(std::make_unique<FakeCommandExecutor>(script));
        QString actual;
        try {
            actual = awaited(backend.desktopIconsAreVisible()) ? QStringLiteral("1") : QStringLiteral("0");
        } catch (const SystemStateFailure& failure) {
            actual = failure.description();
        }
        QCOMPARE(actual, expected);
        // Exactly one read is issued in every row, failing ones included.
        QCOMPARE(script.calls, QStringList{readLine});
    }

    void writeFinderVisibility_data() {
        QTest::addColumn<CommandResult>("write");
        QTest::addColumn<CommandResult>("kill");
        QTest::addColumn<QString>("failure");
        // killed says whether killall was run after the write.
        QTest::addColumn<bool>("killed");

        QTest::newRow("written and applied") << CommandResult{} << CommandResult{} << "" << true;
        // killall exiting 1 with "No matching processes" is not a failure, since there is no
        // Finder to restart.
        QTest::newRow("Finder not running")
            << CommandResult{}
            << CommandResult{1, {}, QStringLiteral("No matching processes belonging to you were found\n")}
            << "" << true;
        // A failed write stops the sequence, so Finder is not restarted.
        QTest::newRow("write fails, no restart")
            << CommandResult{1, {}, QStringLiteral("Could not write domain")} << CommandResult{}
            << "Set Finder desktop visibility failed: Could not write domain" << false;
        // The write stands but applying it failed; the description uses stdout because stderr is
        // empty.
        QTest::newRow("restart fails")
            << CommandResult{} << CommandResult{1, QStringLiteral("kill: denied"), {}}
            << "Apply Finder desktop visibility failed: kill: denied" << true;
    }

    void writeFinderVisibility() {
        QFETCH(CommandResult, write);
        QFETCH(CommandResult, kill);
        QFETCH(QString, failure);
        QFETCH(bool, killed);
        FakeCommandExecutor::Script script;
        script.results[writeFalse] = write;
        script.results[killLine] = kill;
        FinderDesktopStateBackend backend(std::make_unique<FakeCommandExecutor>(script));
        QString actual;
        try {
            awaited(backend.setDesktopIconsVisible(false));
        } catch (const SystemStateFailure& thrown) {
            actual = thrown.description();
        }
        QCOMPARE(actual, failure);
        QCOMPARE(script.calls, killed ? (QStringList{writeFalse, killLine}) : QStringList{writeFalse});

        script.calls.clear();
        script.results[writeTrue] = CommandResult{};
        script.results[killLine] = CommandResult{};
        // The same backend must still work after a failed first call, issuing the write and then
        // killall.
        awaited(backend.setDesktopIconsVisible(true));
        QCOMPARE(script.calls, (QStringList{writeTrue, killLine}));
    }

    // When the tool cannot start at all, the failure's operation field is the tool's path rather
    // than the full command line.
    void unstartableToolFailsWithItsPath() {
        FakeCommandExecutor::Script script;
        script.unstartable << QStringLiteral("/usr/bin/defaults");
        FinderDesktopStateBackend backend(std::make_unique<FakeCommandExecutor>(script));
        try {
            awaited(backend.desktopIconsAreVisible());
            QFAIL("expected a failure");
        } catch (const SystemStateFailure& failure) {
            QCOMPARE(failure.operation, QStringLiteral("/usr/bin/defaults"));
        }
    }

    void appearanceScripts_data() {
        QTest::addColumn<CommandResult>("result");
        QTest::addColumn<QString>("expected");
        // The stdout "true\n" maps to dark and "false\n" to light.
        QTest::newRow("dark") << CommandResult{0, QStringLiteral("true\n"), {}} << "dark";
        QTest::newRow("light") << CommandResult{0, QStringLiteral("false\n"), {}} << "light";
        // The stderr text is reported with its trailing newline trimmed.
        QTest::newRow("osascript error")
            << CommandResult{1,
                             {},
                             QStringLiteral("execution error: Not authorized to send Apple events to System "
                                            "Events. (-1743)\n")}
            << "Change macOS appearance through System Events failed: execution error: Not authorized to "
               "send "
               "Apple events to System Events. (-1743)";
        // With an exit status of 1 and both outputs empty, a fixed "Unknown AppleScript error"
        // text stands in.
        QTest::newRow("silent failure") << CommandResult{1, {}, {}}
                                        << "Change macOS appearance through System Events failed: Unknown "
                                           "AppleScript error";
    }

    void appearanceScripts() {
        QFETCH(CommandResult, result);
        QFETCH(QString, expected);
        FakeCommandExecutor::Script script;
        script.results[getDark] = result;
        SystemEventsAppearanceBackend backend(std::make_unique<FakeCommandExecutor>(script));
        QString actual;
        try {
            actual = rawValue(awaited(backend.currentAppearance()));
        } catch (const SystemStateFailure& failure) {
            actual = failure.description();
        }
        QCOMPARE(actual, expected);
    }

    // No results are scripted, so both set calls get the fake's default result, and these awaits
    // must treat it as success.
    void settingAppearanceRunsTheSetScript() {
        FakeCommandExecutor::Script script;
        SystemEventsAppearanceBackend backend(std::make_unique<FakeCommandExecutor>(script));
        awaited(backend.setAppearance(AppearanceChoice::dark));
        awaited(backend.setAppearance(AppearanceChoice::light));
        QCOMPARE(script.calls, (QStringList{setDarkPrefix + QStringLiteral("true"),
                                            setDarkPrefix + QStringLiteral("false")}));
        // Once osascript is unstartable, the same backend throws instead of returning.
        script.unstartable << QStringLiteral("/usr/bin/osascript");
        QVERIFY_THROWS_EXCEPTION(SystemStateFailure, awaited(backend.setAppearance(AppearanceChoice::dark)));
    }

    void pmsetParsing_data() {
        QTest::addColumn<CommandResult>("result");
        // The enabled flag comes from the callable given to the backend, not from the pmset
        // output.
        QTest::addColumn<bool>("lowPowerFlag");
        QTest::addColumn<QString>("expected");

        // Only the power source is parsed from the text; the battery percentage after it is
        // ignored.
        QTest::newRow("battery")
            << CommandResult{0,
                             QStringLiteral(
                                 "Now drawing from 'Battery Power'\n -InternalBattery-0 (id=1)\t80%;"),
                             {}}
            << true << "battery,1";
        QTest::newRow("charger") << CommandResult{0, QStringLiteral("Now drawing from 'AC Power'\n"), {}}
                                 << false << "charger,0";
        // Any source other than battery or AC power fails with a description rather than giving a
        // guess.
        QTest::newRow("neither") << CommandResult{0, QStringLiteral("Now drawing from 'UPS Power'\n"), {}}
                                 << false << "目前電源來源不明";
        // Matching is case-sensitive, so lowercase output is treated like an unknown source.
        QTest::newRow("case matters")
            << CommandResult{0, QStringLiteral("now drawing from 'battery power'"), {}} << false
            << "目前電源來源不明";
        // A nonzero exit status fails even when stdout names a valid source.
        QTest::newRow("exit status") << CommandResult{1, QStringLiteral("Now drawing from 'AC Power'"), {}}
                                     << false << "無法讀取目前電源來源";
        // Output containing U+FFFD, which a lossy UTF-8 decode leaves in place of bad bytes, is
        // rejected like a failed read.
        QTest::newRow("invalid UTF-8")
            << CommandResult{0, QStringLiteral("Now drawing from 'AC Power' \uFFFD"), {}} << false
            << "無法讀取目前電源來源";
    }

    void pmsetParsing() {
        QFETCH(CommandResult, result);
        QFETCH(bool, lowPowerFlag);
        QFETCH(QString, expected);
        FakeCommandExecutor::Script script;
        script.results[pmsetLine] = result;
        // The callable captures the row's lowPowerFlag by reference and supplies the snapshot's
        // enabled value.
        NativeLowPowerReadOnlyBackend backend(std::make_unique<FakeCommandExecutor>(script),
                                              [&] { return lowPowerFlag; });
        QString actual;
        try {
            const LowPowerSnapshot snapshot = zorvik::testing::awaited(backend.read());
            actual = rawValue(snapshot.source) + QLatin1Char(',') + QString::number(int(snapshot.enabled));
        } catch (const Failure& failure) {
            actual = failure.description();
        }
        QCOMPARE(actual, expected);
    }

    // Switching always throws LowPowerFailure and never runs a command; script.calls stays empty.
    void pmsetSwitchingAlwaysFails() {
        FakeCommandExecutor::Script script;
        NativeLowPowerReadOnlyBackend backend(std::make_unique<FakeCommandExecutor>(script),
                                              [] { return false; });
        try {
            zorvik::testing::awaited(backend.set(true, LowPowerSource::battery));
            QFAIL("expected a failure");
        } catch (const LowPowerFailure& failure) {
            QCOMPARE(failure.description(), QStringLiteral("切換需要管理員授權；目前尚未安裝或核准權限元件"));
        }
        QVERIFY(script.calls.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestToolBackends)
#include "tst_ToolBackends.moc"
