// SPDX-License-Identifier: GPL-3.0-or-later
// The shortcuts tool runner against small shell scripts standing in for the tool.

#include "FakeToolScript.h"

#include "platform/macos/NativePrivacyShortcutCommands.h"

#include "core/Failure.h"

#include <QCoroTask>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <optional>

#include <cerrno>
#include <csignal>
#include <sys/types.h>

using namespace zorvik;
using namespace std::chrono_literals;

namespace {

// Compared exactly with the descriptions the runner throws, so they must track its wording.
const QString refused = QStringLiteral("不支援的「暫時離開」捷徑指令");
const QString unreadable = QStringLiteral("無法安全讀取 Apple 捷徑結果，目前無法確認螢幕是否已鎖定");
const QString interrupted = QStringLiteral("Apple 捷徑要求中斷，目前無法確認螢幕是否已鎖定");
const QString timedOut = QStringLiteral(
    "Apple 捷徑要求逾時，目前無法確認螢幕是否已鎖定，Zorvik 會還原自己的電源狀態，而且不會自動重試");

const QString identifier = QStringLiteral("E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
// The only accepted listing arguments. refusedArgumentListsStartNoProcess shows that anything
// added or changed is refused.
const QStringList listing{QStringLiteral("list"), QStringLiteral("--show-identifiers")};

// Short limits, so that a test of the sequence does not wait eight seconds.
const PrivacyShortcutTiming quick{300ms, 300ms, 500ms};

// The result of one run, or the failure's text.
struct Outcome {
    // Set only when the run completed. `failure` then stays empty.
    std::optional<PrivacyShortcutCommandResult> result;
    QString failure;
};

// Catches inside the task: QCoro::waitFor never returns when the awaited task throws.
QCoro::Task<Outcome> outcomeOf(QCoro::Task<PrivacyShortcutCommandResult> run) {
    // Catching the Failure base turns any failure the runner throws into its text, while other
    // exception types still escape.
    Outcome outcome;
    try {
        outcome.result = co_await run;
    } catch (const Failure& failure) {
        outcome.failure = failure.description();
    }
    co_return outcome;
}

// Blocks until the task ends. Because outcomeOf never throws, waitFor always returns.
Outcome runTool(NativePrivacyShortcutCommands& commands, const QStringList& arguments) {
    return QCoro::waitFor(outcomeOf(commands.run(arguments)));
}

// True when no process with this pid exists any more (neither running nor left as a zombie).
bool isGone(qint64 pid) {
    // Signal 0 only checks the pid. ESRCH means nothing has it, while a zombie still counts as
    // present, so a gone pid also shows the runner reaped its child.
    return ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

} // namespace

class PrivacyShortcutCommandsTest : public QObject {
    Q_OBJECT

private:
    // One folder serves every test and holds the fake tool and the marker files that scripts
    // write. init empties it before each test.
    QTemporaryDir dir_;
    // Killed in cleanup, so a background sleep cannot outlive its test.
    QList<qint64> strays_; // processes a script left behind on purpose

    // qFatal ends the whole run, since no test can go on without its tool.
    QString tool(const QString& body) {
        const QString path = testing::writeFakeTool(QDir(dir_.path()), QStringLiteral("shortcuts"), body);
        if (path.isEmpty())
            qFatal("cannot write the fake tool into %s", qPrintable(dir_.path()));
        return path;
    }
    QString file(const QString& name) const { return dir_.filePath(name); }
    QString read(const QString& name) const {
        QFile f(file(name));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
    // Scripts write `$$` with a line feed, which trimmed removes. A missing file reads as 0, which
    // the `pid > 0` check catches.
    qint64 pidIn(const QString& name) const { return read(name).trimmed().toLongLong(); }

private Q_SLOTS:
    // Removes only files, so the "started", "pid" and "log" markers of an earlier test cannot make
    // a check pass.
    void init() {
        QVERIFY(dir_.isValid());
        for (const QString& name : QDir(dir_.path()).entryList(QDir::Files))
            QFile::remove(file(name));
    }

    void cleanup() {
        for (qint64 pid : std::as_const(strays_))
            ::kill(static_cast<pid_t>(pid), SIGKILL);
        strays_.clear();
    }

    // Only "list --show-identifiers" exactly, or "run" followed by one bare UUID, is allowed. Each
    // row here differs from those by one word, option, brace or extra text.
    void refusedArgumentListsStartNoProcess_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("run with a word") << QStringList{QStringLiteral("run"), QStringLiteral("Lock")};
        QTest::newRow("run with an option") << QStringList{QStringLiteral("run"), QStringLiteral("--help")};
        QTest::newRow("run with a braced UUID")
            << QStringList{QStringLiteral("run"), QLatin1Char('{') + identifier + QLatin1Char('}')};
        QTest::newRow("run with a UUID and more")
            << QStringList{QStringLiteral("run"), identifier + QStringLiteral(" ; true")};
        QTest::newRow("run without identifier") << QStringList{QStringLiteral("run")};
        QTest::newRow("list without identifiers") << QStringList{QStringLiteral("list")};
        QTest::newRow("list with another option")
            << QStringList{QStringLiteral("list"), QStringLiteral("--folder-name")};
        QTest::newRow("list and more") << (listing + QStringList{QStringLiteral("extra")});
        QTest::newRow("another command") << QStringList{QStringLiteral("sign"), identifier};
        QTest::newRow("nothing") << QStringList{};
    }

    // The tool leaves a "started" file whenever it runs, so an absent file proves the refused list
    // started no process.
    void refusedArgumentListsStartNoProcess() {
        QFETCH(QStringList, arguments);
        NativePrivacyShortcutCommands commands(
            tool(QStringLiteral("echo started > '%1'").arg(file("started"))));
        QCOMPARE(runTool(commands, arguments).failure, refused);
        QVERIFY(!QFile::exists(file("started")));
        // The same tool does start for an allowed list, so the check above can see a start.
        QVERIFY(runTool(commands, listing).result);
        QVERIFY(QFile::exists(file("started")));
    }

    // printf '%s|' echoes each argument, showing they arrive split as given. Exit 3 with output is
    // a result, not a failure. Standard error is dropped, a bad byte becomes U+FFFD, and exactly
    // 1048576 bytes still pass, while 2 MiB fails in the next test. `cat` ends at once, showing
    // standard input is empty.
    void returnsTheExitStatusAndStandardOutput_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("body");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("output");
        QTest::newRow("listing") << listing << QStringLiteral("printf '%s|' \"$@\"") << 0
                                 << QStringLiteral("list|--show-identifiers|");
        QTest::newRow("run, lower-case identifier")
            << QStringList{QStringLiteral("run"), identifier.toLower()}
            << QStringLiteral("printf '%s|' \"$@\"") << 0
            << QStringLiteral("run|") + identifier.toLower() + QLatin1Char('|');
        QTest::newRow("non-zero status")
            << listing << QStringLiteral("echo partial; exit 3") << 3 << QStringLiteral("partial\n");
        // A status that a shell would print for a signal is still an exit, not an interruption.
        QTest::newRow("status 143 is an exit") << listing << QStringLiteral("exit 143") << 143 << QString();
        QTest::newRow("standard error is not output")
            << listing << QStringLiteral("echo out; echo noise >&2") << 0 << QStringLiteral("out\n");
        QTest::newRow("invalid UTF-8 is replaced")
            << listing << QStringLiteral("printf '\\377ok'") << 0 << QStringLiteral("\uFFFDok");
        QTest::newRow("exactly the cap") << listing << QStringLiteral("exec head -c 1048576 /dev/zero") << 0
                                         << QString::fromUtf8(QByteArray(1048576, '\0'));
        QTest::newRow("standard input is empty")
            << listing << QStringLiteral("cat; echo end") << 0 << QStringLiteral("end\n");
    }

    void returnsTheExitStatusAndStandardOutput() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, body);
        QFETCH(int, status);
        QFETCH(QString, output);
        // The quick limits keep any row that misbehaves from waiting out the default limits.
        NativePrivacyShortcutCommands commands(tool(body), quick);
        const Outcome outcome = runTool(commands, arguments);
        QCOMPARE(outcome.failure, QString());
        QCOMPARE(outcome.result->status, status);
        QCOMPARE(outcome.result->output, output);
    }

    // Every run that gives no evidence of its outcome fails, and no tool is left running.
    void runsWithoutEvidenceFail_data() {
        // Only rows with ignoresTerm set also check the log, which the trap writes when SIGTERM
        // arrives.
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("failure");
        QTest::addColumn<bool>("ignoresTerm");
        QTest::newRow("killed by a signal")
            << QStringLiteral("echo $$ > '%pid'; kill -KILL $$") << interrupted << false;
        QTest::newRow("terminated by a signal after output")
            << QStringLiteral("echo $$ > '%pid'; echo done; kill -TERM $$") << interrupted << false;
        // Twice the 1048576-byte limit that the output test accepts, so it fails as unreadable
        // even with exit status 0.
        QTest::newRow("2 MiB of output, then exit 0")
            << QStringLiteral("echo $$ > '%pid'; exec head -c 2097152 /dev/zero") << unreadable << false;
        // `exec sleep` in the subshell makes `$!` the sleep itself. It inherits standard output
        // and keeps it open after the script exits, and its pid goes to "stray" for cleanup.
        QTest::newRow("output held open after the exit")
            << QStringLiteral("echo $$ > '%pid'; (exec sleep 60) & echo $! > '%stray'; exit 0") << unreadable
            << false;
        QTest::newRow("sleeps forever")
            << QStringLiteral("echo $$ > '%pid'; exec sleep 1000") << timedOut << false;
        // The trap logs SIGTERM and keeps looping, so only the runner's kill after the grace
        // period ends it.
        QTest::newRow("ignores SIGTERM")
            << QStringLiteral(
                   "trap 'echo TERM >> \"%log\"' TERM; echo $$ > '%pid'; while :; do sleep 0.05; done")
            << timedOut << true;
    }

    void runsWithoutEvidenceFail() {
        QFETCH(QString, body);
        QFETCH(QString, failure);
        QFETCH(bool, ignoresTerm);
        // Replaces each placeholder with an absolute path in this test's folder before the script
        // is written.
        body.replace(QStringLiteral("%pid"), file("pid"))
            .replace(QStringLiteral("%stray"), file("stray"))
            .replace(QStringLiteral("%log"), file("log"));
        NativePrivacyShortcutCommands commands(tool(body), quick);
        const Outcome outcome = runTool(commands, listing);
        // Recorded before any comparison, because a failing QCOMPARE returns at once and the stray
        // must still reach cleanup.
        if (QFile::exists(file("stray")))
            strays_ << pidIn("stray");
        QCOMPARE(outcome.failure, failure);
        const qint64 pid = pidIn("pid");
        QVERIFY(pid > 0);
        // The pid the script wrote must be gone, so every failing path above must also kill and
        // reap the tool.
        QVERIFY2(isGone(pid), "the tool is still there");
        if (ignoresTerm)
            QCOMPARE(read("log"), QStringLiteral("TERM\n"));
    }

    void aToolThatCannotStartIsTheLaunchError() {
        const QString missing = file("missing-shortcuts");
        NativePrivacyShortcutCommands commands(missing);
        const Outcome outcome = runTool(commands, listing);
        QVERIFY(!outcome.result);
        // Only the prefix is checked: the path of the tool that could not start, then ": ".
        QVERIFY2(outcome.failure.startsWith(missing + QStringLiteral(": ")), qPrintable(outcome.failure));
    }

    // The one run with the real limits: a tool that ignores SIGTERM gets it after eight seconds and
    // is killed half a second later.
    void theDefaultLimitsAreEightSecondsThenHalfASecond() {
        const QString body =
            QStringLiteral("trap 'echo TERM >> \"%1\"' TERM; echo $$ > '%2'; while :; do sleep 0.05; done")
                .arg(file("log"), file("pid"));
        NativePrivacyShortcutCommands commands(tool(body));
        QElapsedTimer elapsed;
        elapsed.start();
        const Outcome outcome = runTool(commands, listing);
        QCOMPARE(outcome.failure, timedOut);
        // The lower bound is 8000 ms until SIGTERM plus 500 ms until the kill.
        QVERIFY2(elapsed.elapsed() >= 8500, qPrintable(QString::number(elapsed.elapsed())));
        // A single TERM line shows that SIGTERM was sent once before the kill.
        QCOMPARE(read("log"), QStringLiteral("TERM\n"));
        QVERIFY(isGone(pidIn("pid")));
    }
};

QTEST_GUILESS_MAIN(PrivacyShortcutCommandsTest)
#include "tst_PrivacyShortcutCommands.moc"
