// SPDX-License-Identifier: GPL-3.0-or-later
// The command executor behind the Linux tools that block the main thread: real child processes,
// their output and status, and a tool that hangs being stopped rather than freezing Zorvik.

#include "AwaitTask.h"
#include "platform/linux/BoundedCommandExecutor.h"

#include "core/SystemStateFailure.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <csignal>

using namespace zorvik;
using zorvik::testing::awaited;

class TestBoundedCommandExecutor : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void returnsWhatTheProgramDid_data() {
        QTest::addColumn<QString>("script");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("output");
        QTest::addColumn<QString>("error");
        // Output is kept exactly, including the trailing newline.
        QTest::newRow("success") << "printf 'BreezeDark\\n'" << 0 << "BreezeDark\n"
                                 << "";
        // A non-zero exit comes back as a result, not a SystemStateFailure, with stdout and stderr
        // kept apart.
        QTest::newRow("failure is a result") << "printf out; printf err >&2; exit 3" << 3 << "out"
                                             << "err";
        // The shell kills itself with SIGKILL. A death by signal reports status -1, and the output
        // written before it is kept.
        QTest::newRow("killed by a signal") << "printf partial; kill -9 $$" << -1 << "partial"
                                            << "";
        // The byte written between a and b is not valid UTF-8, so the decoded output holds U+FFFD
        // in its place.
        QTest::newRow("invalid UTF-8 replaced")
            << "printf 'a\\377b'" << 0 << QStringLiteral("a\uFFFDb") << "";
    }

    void returnsWhatTheProgramDid() {
        QFETCH(QString, script);
        QFETCH(int, status);
        QFETCH(QString, output);
        QFETCH(QString, error);

        const CommandResult result =
            awaited(BoundedCommandExecutor().run(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), script}));

        QCOMPARE(result.status, status);
        QCOMPARE(result.output, output);
        QCOMPARE(result.error, error);
    }

    void missingProgramFailsWithItsPath() {
        try {
            // Only a SystemStateFailure ends the test through the return below. Reaching QFAIL
            // means run completed without throwing.
            awaited(BoundedCommandExecutor().run(QStringLiteral("/nowhere/plasma-apply-colorscheme"), {}));
        } catch (const SystemStateFailure& failure) {
            QCOMPARE(failure.operation, QStringLiteral("/nowhere/plasma-apply-colorscheme"));
            QVERIFY2(!failure.detail.isEmpty(), "no reason given");
            return;
        }
        QFAIL("no failure");
    }

    // A tool that never ends is stopped at the bound, and is gone afterwards.
    void hungProgramIsStopped() {
        QTemporaryDir directory;
        QVERIFY(directory.isValid());
        const QString pidFile = directory.filePath(QStringLiteral("pid"));
        QString description;
        try {
            // The shell writes its own pid and then execs sleep, so the recorded pid is the
            // sleeping process that the 1000 ms bound must stop.
            awaited(BoundedCommandExecutor(std::chrono::milliseconds(1000))
                        .run(QStringLiteral("/bin/sh"),
                             {QStringLiteral("-c"),
                              QStringLiteral("echo $$ > '%1'; exec sleep 600").arg(pidFile)}));
        } catch (const SystemStateFailure& failure) {
            description = failure.description();
        }
        QCOMPARE(description,
                 QStringLiteral("/bin/sh failed: did not finish within 1000 ms and was stopped"));
        QFile file(pidFile);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const pid_t pid = pid_t(file.readAll().trimmed().toLongLong());
        QVERIFY(pid > 0);
        // Signal 0 only checks whether the process exists. ESRCH means it is gone, and also that
        // it was reaped, since a zombie would still accept the check.
        QCOMPARE(::kill(pid, 0), -1);
        QCOMPARE(errno, ESRCH);
    }
};

QTEST_GUILESS_MAIN(TestBoundedCommandExecutor)
#include "tst_BoundedCommandExecutor.moc"
