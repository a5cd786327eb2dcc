// SPDX-License-Identifier: GPL-3.0-or-later
#include "AwaitTask.h"
#include "core/SystemCommandExecutor.h"
#include "core/SystemStateFailure.h"

#include <QTest>

using namespace zorvik;
using zorvik::testing::awaited;

// Runs real programs through SystemCommandExecutor and checks the CommandResult it gives back:
// exit status, standard output and standard error as text. A program that cannot start should
// instead throw SystemStateFailure. Each test uses a fresh executor and blocks on its task through
// awaited.
class TestSystemCommandExecutor : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // A reader that drained only one pipe would leave the child blocked writing the other, so a
    // fault shows up as a hang here rather than a failed comparison.
    void chattyChildOnBothPipesNeverBlocks() {
        // 8 MB to each pipe, interleaved, far beyond what a pipe buffers.
        const QString script = QStringLiteral("i=0; while [ $i -lt 128 ]; do head -c 65536 /dev/zero | tr "
                                              "'\\0' o; head -c 65536 /dev/zero | tr '\\0' e >&2; "
                                              "i=$((i+1)); done; exit 3");
        const CommandResult result =
            awaited(SystemCommandExecutor().run(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), script}));
        QCOMPARE(result.status, 3);
        // 128 rounds of 65536 bytes give 8388608 characters on each stream, and exit 3 shows the
        // status is kept apart from the output.
        QCOMPARE(result.output.size(), 128 * 65536);
        QCOMPARE(result.error.size(), 128 * 65536);
        // Checks that the two streams were not swapped.
        QVERIFY(result.output.startsWith(QLatin1Char('o')) && result.error.endsWith(QLatin1Char('e')));
    }

    void argumentsReachTheProgramUnchanged() {
        // No shell in between: quotes, spaces and $ arrive as they are.
        const CommandResult result = awaited(SystemCommandExecutor().run(
            QStringLiteral("/usr/bin/printf"),
            {QStringLiteral("%s|%s"), QStringLiteral("a b"), QStringLiteral("$HOME '\"")}));
        // Compares status 0, printf's text and an empty error as one CommandResult.
        QCOMPARE(result, (CommandResult{0, QStringLiteral("a b|$HOME '\""), QString()}));
    }

    void invalidUtf8IsReplaced() {
        const CommandResult result = awaited(
            SystemCommandExecutor().run(QStringLiteral("/usr/bin/printf"), {QStringLiteral("ok\\377")}));
        // printf turns the octal escape \377 into the byte 0xFF, which is not valid UTF-8 and must
        // come back as U+FFFD after "ok".
        QCOMPARE(result.output, QStringLiteral("ok\uFFFD"));
    }

    void signalledChildIsNotSuccess() {
        const CommandResult result = awaited(SystemCommandExecutor().run(
            QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("kill -9 $$")}));
        // The shell sends SIGKILL to itself and has no exit code, so only a nonzero status is
        // required.
        QVERIFY(result.status != 0);
    }

    void missingProgramFailsWithItsPath() {
        const QString path = QStringLiteral("/nonexistent/zorvik-tool");
        try {
            // This call must throw; reaching QFAIL means it returned normally.
            awaited(SystemCommandExecutor().run(path, {}));
            QFAIL("expected a failure");
        } catch (const SystemStateFailure& failure) {
            QCOMPARE(failure.operation, path);
            QVERIFY(!failure.detail.isEmpty());
        }
    }
};

QTEST_GUILESS_MAIN(TestSystemCommandExecutor)
#include "tst_SystemCommandExecutor.moc"
